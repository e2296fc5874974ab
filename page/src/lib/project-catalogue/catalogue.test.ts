import { describe, expect, test, vi } from 'vitest';
import { addFolder, freshHostPerTest, gate, type FakeHost } from './fake-host';

const fake = vi.hoisted(() => ({ host: undefined as unknown as FakeHost }));

vi.mock('$lib/host-bridge', () => ({
	joinPath: (...parts: string[]) => fake.host.joinPath(...parts),
	exists: (path: string) => fake.host.exists(path),
	readTextFile: (path: string) => fake.host.readTextFile(path)
}));

import { Catalogue, type CatalogueSettings } from './catalogue.svelte';

const spies = freshHostPerTest(fake);

function settingsWith(roots: unknown[], selectedProjectId: string | null = null): CatalogueSettings & { workspaceRoots: unknown[] } {
	return { workspaceRoots: roots, selectedProjectId };
}

const ids = (catalogue: Catalogue) => catalogue.projects.map((project) => project.id);

describe('scanWorkspaces', () => {
	test('an empty list empties the projects without a host call and leaves flag and selection', async () => {
		const settings = settingsWith([], '/old');
		const catalogue = new Catalogue(settings);
		await catalogue.scanWorkspaces();
		expect(catalogue.projects).toEqual([]);
		expect(catalogue.isScanning).toBe(false);
		expect(settings.selectedProjectId).toBe('/old');
		expect(fake.host.calls).toEqual([]);
		expect(spies.log.mock.calls).toEqual([['Starting workspace scan...', { roots: [] }]]);
	});

	test('scans folder after folder, keeps the first of each id, then selects the first project', async () => {
		addFolder(fake.host, '/w/a', { 'package.json': '{"scripts":{"x":"y"}}' });
		addFolder(fake.host, '/w/b');
		const settings = settingsWith(['/w/a', 7, '/w/b', '/w/a', '/w/A', '/w/b/']);
		const catalogue = new Catalogue(settings);
		await catalogue.scanWorkspaces();
		expect(ids(catalogue)).toEqual(['/w/a', '/w/b', '/w/A', '/w/b/']);
		expect(settings.selectedProjectId).toBe('/w/a');
		expect(spies.errors).toHaveBeenCalledWith('Failed to scan workspace 7', expect.any(TypeError));
		// Each folder's calls come as one block: the next folder starts after the previous record.
		const folderOfCall = fake.host.calls.map((call) => call.split(' ')[1].split('/').slice(0, 3).join('/'));
		expect(folderOfCall.slice(0, 7).every((f) => f === '/w/a')).toBe(true);
		expect(spies.log).toHaveBeenCalledWith('Scan complete. Detected projects:', [
			{ name: 'a', hasScripts: true },
			{ name: 'b', hasScripts: false },
			{ name: 'A', hasScripts: false },
			{ name: 'b', hasScripts: false }
		]);
	});

	test.each([['/w/gone'], ['/w/b']])('a selection (%s) is never replaced by the scan', async (selected) => {
		addFolder(fake.host, '/w/a');
		addFolder(fake.host, '/w/b');
		const settings = settingsWith(['/w/a', '/w/b'], selected);
		const catalogue = new Catalogue(settings);
		await catalogue.scanWorkspaces();
		expect(settings.selectedProjectId).toBe(selected);
	});

	test('keeps the previous list until the scan ends, with the flag set meanwhile', async () => {
		addFolder(fake.host, '/w/a');
		addFolder(fake.host, '/w/b');
		const settings = settingsWith(['/w/a']);
		const catalogue = new Catalogue(settings);
		await catalogue.scanWorkspaces();
		const before = catalogue.projects;

		settings.workspaceRoots = ['/w/a', '/w/b'];
		const release = gate(fake.host, 'exists /w/b/package.json');
		const scan = catalogue.scanWorkspaces();
		// A change made while the scan runs does not alter the list it works through.
		settings.workspaceRoots = ['/w/a', '/w/b', '/w/c'];
		await vi.waitFor(() => expect(fake.host.calls).toContain('exists /w/b/package.json'));
		expect(catalogue.isScanning).toBe(true);
		expect(catalogue.projects).toBe(before);
		release();
		await scan;
		expect(catalogue.isScanning).toBe(false);
		expect(ids(catalogue)).toEqual(['/w/a', '/w/b']);
	});

	test('of two overlapping scans the newer one wins, even when the older ends later', async () => {
		addFolder(fake.host, '/w/slow');
		addFolder(fake.host, '/w/b');
		const settings = settingsWith(['/w/slow']);
		const catalogue = new Catalogue(settings);
		const release = gate(fake.host, 'exists /w/slow/package.json');
		const older = catalogue.scanWorkspaces();

		settings.workspaceRoots = ['/w/b'];
		const newer = catalogue.scanWorkspaces();
		await newer;
		expect(ids(catalogue)).toEqual(['/w/b']);
		expect(settings.selectedProjectId).toBe('/w/b');
		expect(catalogue.isScanning).toBe(true); // the older one still runs

		release();
		await older;
		expect(ids(catalogue)).toEqual(['/w/b']);
		expect(catalogue.isScanning).toBe(false);
	});

	test('an older scan that ends first does not replace the list either', async () => {
		addFolder(fake.host, '/w/a');
		addFolder(fake.host, '/w/slow');
		const settings = settingsWith(['/w/a']);
		const catalogue = new Catalogue(settings);
		const releaseOlder = gate(fake.host, 'exists /w/a/package.json');
		const older = catalogue.scanWorkspaces();
		settings.workspaceRoots = ['/w/slow'];
		const releaseNewer = gate(fake.host, 'exists /w/slow/package.json');
		const newer = catalogue.scanWorkspaces();
		releaseOlder();
		await older;
		expect(catalogue.projects).toEqual([]);
		expect(catalogue.isScanning).toBe(true);
		releaseNewer();
		await newer;
		expect(ids(catalogue)).toEqual(['/w/slow']);
	});

	test('a failure after the scan of the folders leaves the flag cleared and logs it', async () => {
		addFolder(fake.host, '/w/a');
		const settings = settingsWith(['/w/a']);
		Object.defineProperty(settings, 'selectedProjectId', {
			get: () => null,
			set: () => {
				throw new Error('read-only');
			}
		});
		const catalogue = new Catalogue(settings);
		await catalogue.scanWorkspaces();
		expect(catalogue.isScanning).toBe(false);
		expect(spies.errors).toHaveBeenCalledWith('Failed to scan workspaces', expect.any(Error));
	});
});
