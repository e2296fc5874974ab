import { describe, expect, test, vi } from 'vitest';
import { addFolder, freshHostPerTest, type Entry, type FakeHost } from './fake-host';

const fake = vi.hoisted(() => ({ host: undefined as unknown as FakeHost }));

vi.mock('$lib/host-bridge', () => ({
	joinPath: (...parts: string[]) => fake.host.joinPath(...parts),
	exists: (path: string) => fake.host.exists(path),
	readTextFile: (path: string) => fake.host.readTextFile(path)
}));

import { detectPackageManager, projectName, scanProject, scanWorkspace } from './scanner';

const manifest = JSON.stringify({ name: 'app', scripts: { dev: 'vite', build: 'vite build' } });
const folder = { folder: true } as const;

const spies = freshHostPerTest(fake);

describe('projectName', () => {
	test.each([
		['/home/ann/work/app', 'app'],
		['/home/ann/work/app/', 'app'],
		['C:\\Users\\ann\\app', 'app'],
		['C:\\Users\\ann\\app\\', 'app'],
		['C:\\', 'C:'],
		['mixed/path\\name', 'name'],
		['/', 'unnamed'],
		['\\\\//', 'unnamed'],
		['', 'unnamed']
	])('%j is named %j', (path, name) => {
		expect(projectName(path)).toBe(name);
	});
});

describe('scanProject', () => {
	const p = '/w/app';
	// Each file looked for costs a join and then an exists.
	const probes = (...files: string[]) => files.flatMap((file) => [`join ${p}/${file}`, `exists ${p}/${file}`]);
	const manifestRead = [...probes('package.json'), `read ${p}/package.json`];
	test.each<[string, Record<string, Entry>, string[], Partial<Record<string, unknown>>]>([
		[
			'no package.json',
			{ 'pnpm-lock.yaml': '', 'src-tauri': folder },
			probes('package.json', 'src-tauri'),
			{ packageManager: 'npm', scripts: {}, isTauri: true }
		],
		[
			'pnpm wins over yarn',
			{ 'package.json': manifest, 'pnpm-lock.yaml': '', 'yarn.lock': '' },
			[...manifestRead, ...probes('pnpm-lock.yaml', 'src-tauri')],
			{ packageManager: 'pnpm', scripts: { dev: 'vite', build: 'vite build' }, isTauri: false }
		],
		[
			'yarn',
			{ 'package.json': manifest, 'yarn.lock': '', 'bun.lockb': '' },
			[...manifestRead, ...probes('pnpm-lock.yaml', 'yarn.lock', 'src-tauri')],
			{ packageManager: 'yarn' }
		],
		[
			'bun, with a src-tauri file',
			{ 'package.json': manifest, 'bun.lockb': '', 'src-tauri': 'a file' },
			[...manifestRead, ...probes('pnpm-lock.yaml', 'yarn.lock', 'bun.lockb', 'src-tauri')],
			{ packageManager: 'bun', isTauri: true }
		],
		[
			"bun's text lock file",
			{ 'package.json': manifest, 'bun.lock': '' },
			[...manifestRead, ...probes('pnpm-lock.yaml', 'yarn.lock', 'bun.lockb', 'bun.lock', 'src-tauri')],
			{ packageManager: 'bun' }
		],
		[
			'yarn wins over bun.lock',
			{ 'package.json': manifest, 'yarn.lock': '', 'bun.lock': '' },
			[...manifestRead, ...probes('pnpm-lock.yaml', 'yarn.lock', 'src-tauri')],
			{ packageManager: 'yarn' }
		],
		[
			'npm, other lock files ignored',
			{ 'package.json': JSON.stringify({ packageManager: 'yarn@4', scripts: { a: 'b' } }), 'package-lock.json': '' },
			[...manifestRead, ...probes('pnpm-lock.yaml', 'yarn.lock', 'bun.lockb', 'bun.lock', 'src-tauri')],
			{ packageManager: 'npm', scripts: { a: 'b' } }
		]
	])('%s: calls the host in order, each awaited', async (_, entries, calls, expected) => {
		addFolder(fake.host, p, entries);
		const project = await scanProject(p);
		expect(fake.host.calls).toEqual(calls);
		expect(project).toMatchObject({ id: p, path: p, name: 'app', ...expected });
		expect(Object.keys(project)).toEqual(['id', 'name', 'path', 'packageManager', 'scripts', 'isTauri']);
		expect(spies.errors).not.toHaveBeenCalled();
	});

	test.each<[string, Record<string, Entry>, [string, string] | null, Record<string, unknown>]>([
		['join of package.json refused', {}, ['join /w/app/package.json', 'forbidden path: /w/app/package.json'], { scripts: {}, packageManager: 'npm', isTauri: false }],
		['exists of package.json fails', { 'src-tauri': folder }, ['exists /w/app/package.json', 'forbidden path: /w/app/package.json'], { scripts: {}, isTauri: false }],
		['package.json is a folder', { 'package.json': folder, 'src-tauri': folder }, null, { scripts: {}, packageManager: 'npm', isTauri: false }],
		['package.json is not JSON', { 'package.json': '{ nope', 'yarn.lock': '', 'src-tauri': folder }, null, { scripts: {}, packageManager: 'npm', isTauri: false }],
		['package.json is null', { 'package.json': 'null', 'src-tauri': folder }, null, { scripts: {}, isTauri: false }],
		['a lock-file test fails', { 'package.json': manifest, 'bun.lockb': '', 'src-tauri': folder }, ['exists /w/app/yarn.lock', 'denied'], { scripts: { dev: 'vite', build: 'vite build' }, packageManager: 'npm', isTauri: false }],
		['the src-tauri test fails', { 'package.json': manifest, 'yarn.lock': '', 'src-tauri': folder }, ['join /w/app/src-tauri', 'denied'], { scripts: { dev: 'vite', build: 'vite build' }, packageManager: 'yarn', isTauri: false }]
	])('%s: logs the failure and keeps what was reached', async (_, entries, failure, expected) => {
		addFolder(fake.host, p, entries);
		if (failure) fake.host.failures.set(failure[0], failure[1]);
		const project = await scanProject(p);
		expect(project).toMatchObject(expected);
		expect(spies.errors).toHaveBeenCalledOnce();
		expect(spies.errors.mock.calls[0][0]).toBe('Error processing project at /w/app:');
		if (failure) expect(spies.errors.mock.calls[0][1]).toBe(failure[1]);
	});

	test.each([
		['no scripts member', { name: 'x' }],
		['null', { scripts: null }],
		['false', { scripts: false }],
		['0', { scripts: 0 }],
		['empty text', { scripts: '' }],
		['a text', { scripts: 'vite' }],
		['a list', { scripts: ['dev'] }]
	])('scripts given as %s give an empty map', async (_, content) => {
		addFolder(fake.host, p, { 'package.json': JSON.stringify(content), 'src-tauri': folder });
		const project = await scanProject(p);
		expect(project.scripts).toEqual({});
		expect(project.isTauri).toBe(true);
		expect(spies.log).toHaveBeenCalledWith('- package manager: npm, scripts count: 0');
	});

	test.each([['a number', '42'], ['a text', '"hello"'], ['a list', '[1,2]']])(
		'a top level that is %s gives no scripts and the scan goes on',
		async (_, text) => {
			addFolder(fake.host, p, { 'package.json': text, 'pnpm-lock.yaml': '', 'src-tauri': folder });
			expect(await scanProject(p)).toMatchObject({ scripts: {}, packageManager: 'pnpm', isTauri: true });
			expect(spies.errors).not.toHaveBeenCalled();
		}
	);

	test('a byte-order mark before the JSON parses like none', async () => {
		addFolder(fake.host, p, { 'package.json': `\uFEFF${manifest}` });
		expect((await scanProject(p)).scripts).toEqual({ dev: 'vite', build: 'vite build' });
	});

	test('writes its diagnostics in English, in order', async () => {
		addFolder(fake.host, p, { 'package.json': manifest, 'yarn.lock': '' });
		await scanProject(p);
		expect(spies.log.mock.calls).toEqual([
			['Scanning project path: /w/app'],
			['- has package.json: true'],
			['- package manager: yarn, scripts count: 2']
		]);
	});

	test('a folder deleted after it was added yields a project with the defaults', async () => {
		expect(await scanProject('/w/gone')).toEqual({
			id: '/w/gone',
			name: 'gone',
			path: '/w/gone',
			packageManager: 'npm',
			scripts: {},
			isTauri: false
		});
		expect(spies.log).toHaveBeenCalledWith('- has package.json: false');
		expect(spies.errors).not.toHaveBeenCalled();
	});
});

describe('detectPackageManager', () => {
	test('fails only when a host command fails', async () => {
		addFolder(fake.host, '/w/a', { 'pnpm-lock.yaml': '' });
		expect(await detectPackageManager('/w/a')).toBe('pnpm');
		fake.host.failures.set('exists /w/a/pnpm-lock.yaml', 'denied');
		await expect(detectPackageManager('/w/a')).rejects.toBe('denied');
	});
});

describe('scanWorkspace', () => {
	test('gives the folder as one project, never its sub-folders', async () => {
		addFolder(fake.host, '/w', { 'package.json': manifest });
		addFolder(fake.host, '/w/inner', { 'package.json': manifest });
		const projects = await scanWorkspace('/w');
		expect(projects.map((project) => project.id)).toEqual(['/w']);
		expect(fake.host.calls.some((call) => call.includes('inner'))).toBe(false);
	});

	test.each([[42], [null], [{ path: '/w' }]])('an entry that is not text (%j) gives no record', async (entry) => {
		expect(await scanWorkspace(entry)).toEqual([]);
		expect(spies.errors).toHaveBeenCalledOnce();
		expect(spies.errors.mock.calls[0][0]).toBe(`Failed to scan workspace ${String(entry)}`);
		expect(fake.host.calls).toEqual([]);
	});
});
