import { fireEvent, render, screen, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { tick } from 'svelte';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { ChildHandle } from '$lib/host-bridge';
import { revealItemInDir } from '$lib/host-bridge';
import { runCommand, runningSlots, runShellCommand, stopProcess } from '$lib/process-runner';
import type { PackageManager } from '$lib/project-catalogue';
import { busyRepositories } from './git';
import ProjectPanel from './ProjectPanel.svelte';
import type { PanelProject } from './project';

vi.mock('$lib/host-bridge', async (importOriginal) => ({
	...(await importOriginal<typeof import('$lib/host-bridge')>()),
	revealItemInDir: vi.fn(async () => {})
}));

vi.mock('$lib/process-runner', async (importOriginal) => ({
	...(await importOriginal<typeof import('$lib/process-runner')>()),
	runCommand: vi.fn(async () => {}),
	runShellCommand: vi.fn(async () => {}),
	stopProcess: vi.fn(async () => {}),
	appendLog: vi.fn()
}));

vi.mock('$lib/page-frame', async (importOriginal) => {
	const english: Record<string, string> = {
		install: 'Install',
		running: 'Running...',
		stop: 'Stop',
		gitClone: 'Clone',
		gitPush: 'Push',
		openFolder: 'Open in File Explorer',
		openVSCode: 'Open in VS Code',
		customCommand: 'Run Custom Command',
		run: 'Run'
	};
	return {
		...(await importOriginal<typeof import('$lib/page-frame')>()),
		translate: (key: string) => english[key] ?? key
	};
});

// jsdom has no element scrolling; the console view scrolls to its newest line.
Element.prototype.scrollTo ??= function scrollTo() {};

function makeProject(overrides: Partial<PanelProject> = {}): PanelProject {
	return {
		id: '/work/app',
		name: 'app',
		path: '/work/app',
		packageManager: 'npm',
		scripts: {},
		isTauri: false,
		...overrides
	};
}

function setRunning(projectId: string, commandLine = 'npm run dev') {
	runningSlots.set(projectId, { child: { pid: 7 } as unknown as ChildHandle, commandLine });
}

function button(name: string) {
	return screen.getByRole('button', { name });
}

// Accessible names collapse blanks, so script keys are matched on their exact text.
function control(name: string) {
	const found = screen.getAllByRole('button').filter((b) => b.textContent === name || b.getAttribute('title') === name);
	expect(found).toHaveLength(1);
	return found[0];
}

beforeEach(() => {
	localStorage.clear();
	vi.mocked(runCommand).mockClear();
	vi.mocked(runShellCommand).mockClear();
	vi.mocked(stopProcess).mockClear();
	vi.mocked(revealItemInDir).mockClear();
});

afterEach(() => {
	runningSlots.clear();
});

describe('toolbar actions', () => {
	test.each<{ name: string; pm: PackageManager; program: string; args: string[] }>([
		{ name: 'Install', pm: 'npm', program: 'npm', args: ['install'] },
		{ name: 'Install', pm: 'pnpm', program: 'pnpm', args: ['install'] },
		{ name: 'Install', pm: 'bun', program: 'bun', args: ['install'] },
		{ name: 'Install', pm: 'yarn', program: 'yarn', args: [] },
		{ name: 'tauri dev', pm: 'pnpm', program: 'pnpm', args: ['run', 'tauri', 'dev'] },
		{ name: 'tauri build', pm: 'bun', program: 'bun', args: ['run', 'tauri', 'build'] },
		{ name: 'dev', pm: 'yarn', program: 'yarn', args: ['run', 'dev'] },
		{ name: 'test unit', pm: 'npm', program: 'npm', args: ['run', 'test', 'unit'] },
		{ name: 'lint  fix', pm: 'npm', program: 'npm', args: ['run', 'lint', '', 'fix'] },
		{ name: 'Audit', pm: 'npm', program: 'npm', args: ['audit', 'fix'] },
		{ name: 'Audit', pm: 'pnpm', program: 'pnpm', args: ['audit'] },
		{ name: 'Audit', pm: 'yarn', program: 'yarn', args: ['audit'] },
		{ name: 'Audit', pm: 'bun', program: 'bun', args: ['audit'] },
		{ name: 'Updates', pm: 'bun', program: 'bun', args: ['outdated'] },
		{ name: 'Updates', pm: 'yarn', program: 'yarn', args: ['outdated'] },
		{ name: 'Preview', pm: 'yarn', program: 'npx', args: ['serve', 'build', '-p', '5000'] },
		{ name: 'Preview', pm: 'bun', program: 'npx', args: ['serve', 'build', '-p', '5000'] },
		{ name: 'Open in VS Code', pm: 'pnpm', program: 'code', args: ['.'] }
	])('$name in a $pm project starts $program $args', async ({ name, pm, program, args }) => {
		const project = makeProject({
			packageManager: pm,
			isTauri: true,
			scripts: { dev: 'vite', 'test unit': 'vitest', 'lint  fix': 'eslint --fix' }
		});
		render(ProjectPanel, { project });

		await userEvent.click(control(name));

		expect(runCommand).toHaveBeenCalledTimes(1);
		expect(runCommand).toHaveBeenCalledWith('/work/app', '/work/app', program, args);
	});

	test('a script key with a blank at its end passes an empty last argument', async () => {
		render(ProjectPanel, { project: makeProject({ scripts: { 'dev ': 'vite' } }) });
		await userEvent.click(control('dev '));
		expect(runCommand).toHaveBeenCalledWith('/work/app', '/work/app', 'npm', ['run', 'dev', '']);
	});

	test.each<{ isTauri: boolean; scripts: Record<string, string>; expected: string[] }>([
		{ isTauri: false, scripts: { tauri: 'tauri', dev: 'vite' }, expected: ['dev'] },
		{ isTauri: true, scripts: { tauri: 'tauri', dev: 'vite' }, expected: ['tauri dev', 'tauri build', 'dev'] },
		{ isTauri: true, scripts: {}, expected: ['tauri dev', 'tauri build'] },
		{ isTauri: false, scripts: {}, expected: [] }
	])('isTauri $isTauri with scripts $scripts shows $expected in group 2', ({ isTauri, scripts, expected }) => {
		render(ProjectPanel, { project: makeProject({ isTauri, scripts }) });
		const fixed = ['Install', 'Clone', 'Push', 'Audit', 'Updates', 'Preview', 'Run', 'Open in VS Code', 'Open in File Explorer'];
		const group2 = screen
			.getAllByRole('button')
			.map((b) => b.getAttribute('title') ?? b.textContent!.trim())
			.filter((name) => !fixed.includes(name));
		expect(group2).toEqual(expected);
		expect(screen.queryByRole('button', { name: 'tauri' })).toBeNull();
	});

	test('the TAURI badge and the package manager show in the header', () => {
		render(ProjectPanel, { project: makeProject({ packageManager: 'pnpm', isTauri: true }) });
		expect(screen.getByRole('heading', { name: 'app' })).toBeInTheDocument();
		expect(screen.getByText('pnpm')).toHaveClass('font-mono', 'uppercase');
		expect(screen.getByText('TAURI')).toBeInTheDocument();
		expect(screen.getByText('/work/app')).toHaveClass('font-mono');
	});

	test.each([
		{ gitServerUrl: '', cloneEnabled: false },
		{ gitServerUrl: ' ', cloneEnabled: true },
		{ gitServerUrl: 'https://git.example/org', cloneEnabled: true }
	])('Clone with server "$gitServerUrl" enabled: $cloneEnabled; Push always', ({ gitServerUrl, cloneEnabled }) => {
		render(ProjectPanel, { project: makeProject(), gitServerUrl });
		expect(button('Clone').hasAttribute('disabled')).toBe(!cloneEnabled);
		expect(button('Push')).toBeEnabled();
	});
});

describe('while the project runs', () => {
	const startsPrograms = ['Install', 'tauri dev', 'tauri build', 'dev', 'Clone', 'Push', 'Audit', 'Updates', 'Preview', 'Run'];
	const alwaysEnabled = ['Open in VS Code', 'Open in File Explorer', 'Stop', 'ls'];

	test.each([...startsPrograms.map((name) => ({ name, enabled: false })), ...alwaysEnabled.map((name) => ({ name, enabled: true }))])(
		'$name enabled: $enabled',
		async ({ name, enabled }) => {
			localStorage.setItem('recent_/work/app', JSON.stringify(['ls']));
			render(ProjectPanel, {
				project: makeProject({ isTauri: true, scripts: { dev: 'vite' } }),
				gitServerUrl: 'https://git.example/org'
			});
			await userEvent.type(screen.getByPlaceholderText('e.g. npm install -D tauri-icon'), 'echo hi');
			setRunning('/work/app');
			await tick();
			expect(button(name).hasAttribute('disabled')).toBe(!enabled);
		}
	);

	test('the overlay shows the running command line and Stop asks the runner to stop this project', async () => {
		render(ProjectPanel, { project: makeProject() });
		expect(screen.queryByTestId('running-overlay')).toBeNull();

		setRunning('/work/app', 'git fetch origin');
		await tick();
		const overlay = screen.getByTestId('running-overlay');
		expect(within(overlay).getByText('Running...')).toBeInTheDocument();
		expect(within(overlay).getByText('git fetch origin')).toHaveClass('truncate');

		await userEvent.click(button('Stop'));
		await userEvent.click(button('Stop'));
		expect(stopProcess).toHaveBeenCalledTimes(2);
		expect(stopProcess).toHaveBeenCalledWith('/work/app');
		// Stop changes nothing itself: the slot's end removes the overlay.
		expect(screen.getByTestId('running-overlay')).toBeInTheDocument();

		runningSlots.delete('/work/app');
		await tick();
		expect(screen.queryByTestId('running-overlay')).toBeNull();
	});

	test('a refused stop leaves the panel usable and reports only to the developer console', async () => {
		const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
		vi.mocked(stopProcess).mockRejectedValueOnce('kill failed');
		render(ProjectPanel, { project: makeProject() });
		setRunning('/work/app');
		await tick();
		await userEvent.click(button('Stop'));
		await vi.waitFor(() => expect(consoleError).toHaveBeenCalled());
		expect(button('Stop')).toBeEnabled();
		consoleError.mockRestore();
	});

	test('the editor button starts code even while another program runs', async () => {
		render(ProjectPanel, { project: makeProject() });
		setRunning('/work/app');
		await tick();
		await userEvent.click(button('Open in VS Code'));
		expect(runCommand).toHaveBeenCalledWith('/work/app', '/work/app', 'code', ['.']);
	});
});

describe('between two steps of a Git run', () => {
	test('the slot is empty, yet Clone and Push stay disabled for that repository only', async () => {
		const { rerender } = render(ProjectPanel, { project: makeProject(), gitServerUrl: 'https://git.example/org' });
		busyRepositories.add('/work/app');
		await tick();
		expect(button('Clone')).toBeDisabled();
		expect(button('Push')).toBeDisabled();
		expect(button('Install')).toBeEnabled();

		await rerender({ project: makeProject({ id: '/work/web', name: 'web', path: '/work/web' }) });
		expect(button('Clone')).toBeEnabled();
		expect(button('Push')).toBeEnabled();

		busyRepositories.delete('/work/app');
		await rerender({ project: makeProject() });
		expect(button('Push')).toBeEnabled();
	});
});

describe('file manager', () => {
	test('reveals the project folder and starts no program; a failure shows nothing', async () => {
		const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
		vi.mocked(revealItemInDir).mockRejectedValueOnce('forbidden path: /work/app');
		render(ProjectPanel, { project: makeProject() });

		await userEvent.click(button('Open in File Explorer'));
		expect(revealItemInDir).toHaveBeenCalledWith('/work/app');
		expect(runCommand).not.toHaveBeenCalled();
		await vi.waitFor(() => expect(consoleError).toHaveBeenCalled());
		expect(button('Open in File Explorer')).toBeEnabled();
		consoleError.mockRestore();
	});
});

describe('custom command', () => {
	const input = () => screen.getByPlaceholderText('e.g. npm install -D tauri-icon') as HTMLInputElement;
	const recentEntries = () => {
		const box = screen.queryByTestId('recent-commands');
		return box ? within(box).getAllByRole('button').map((b) => b.textContent) : [];
	};

	test('Run starts the line untrimmed through the shell runner, records it and empties the input', async () => {
		render(ProjectPanel, { project: makeProject() });
		await userEvent.type(input(), ' npm test ');
		await userEvent.click(button('Run'));

		expect(runShellCommand).toHaveBeenCalledWith('/work/app', '/work/app', ' npm test ');
		expect(input().value).toBe('');
		expect(JSON.parse(localStorage.getItem('recent_/work/app')!)).toEqual([' npm test ']);
		expect(recentEntries()).toEqual([' npm test ']);
	});

	test('Enter runs like Run; blank input or a running project does nothing and keeps the text', async () => {
		render(ProjectPanel, { project: makeProject() });
		await userEvent.type(input(), '   {Enter}');
		expect(button('Run')).toBeDisabled();
		expect(input().value).toBe('   ');

		await userEvent.clear(input());
		await userEvent.type(input(), 'ls');
		setRunning('/work/app');
		await tick();
		await userEvent.type(input(), '{Enter}');
		expect(input().value).toBe('ls');
		expect(runShellCommand).not.toHaveBeenCalled();

		runningSlots.delete('/work/app');
		await tick();
		await userEvent.type(input(), '{Enter}');
		expect(runShellCommand).toHaveBeenCalledWith('/work/app', '/work/app', 'ls');
	});

	test('Enter that confirms an input-method composition runs nothing', async () => {
		render(ProjectPanel, { project: makeProject() });
		await userEvent.type(input(), 'ls');
		await fireEvent.keyDown(input(), { key: 'Enter', isComposing: true });
		expect(runShellCommand).not.toHaveBeenCalled();
	});

	test.each([
		{ stored: ['A', 'B'], run: 'B', expected: ['B', 'A'] },
		{ stored: ['e', 'd', 'c', 'b', 'a'], run: 'f', expected: ['f', 'e', 'd', 'c', 'b'] },
		{ stored: ['ls'], run: 'ls ', expected: ['ls ', 'ls'] },
		{ stored: ['LS'], run: 'ls', expected: ['ls', 'LS'] }
	])('with $stored, running "$run" gives $expected', async ({ stored, run, expected }) => {
		localStorage.setItem('recent_/work/app', JSON.stringify(stored));
		render(ProjectPanel, { project: makeProject() });
		await userEvent.type(input(), run);
		await userEvent.click(button('Run'));
		expect(recentEntries()).toEqual(expected);
		expect(JSON.parse(localStorage.getItem('recent_/work/app')!)).toEqual(expected);
	});

	test.each(['not json', '{"a":1}', '["ok", 3]', 'null', '"text"'])('a stored value %s gives an empty list', async (raw) => {
		localStorage.setItem('recent_/work/app', raw);
		render(ProjectPanel, { project: makeProject() });
		expect(recentEntries()).toEqual([]);
		await userEvent.type(input(), 'ls{Enter}');
		expect(JSON.parse(localStorage.getItem('recent_/work/app')!)).toEqual(['ls']);
	});

	test('a recent entry fills the input, replacing the typed text, and runs nothing', async () => {
		localStorage.setItem('recent_/work/app', JSON.stringify(['npm ci', 'ls']));
		render(ProjectPanel, { project: makeProject() });
		await userEvent.type(input(), 'typed');
		await userEvent.click(button('ls'));
		expect(input().value).toBe('ls');
		expect(runShellCommand).not.toHaveBeenCalled();
		expect(recentEntries()).toEqual(['npm ci', 'ls']);
	});

	test('another project keeps the typed text, shows its own list and runs there', async () => {
		localStorage.setItem('recent_/work/app', JSON.stringify(['in app']));
		localStorage.setItem('recent_/work/web', JSON.stringify(['in web']));
		const { rerender } = render(ProjectPanel, { project: makeProject() });
		setRunning('/work/app');
		await userEvent.type(input(), 'pwd');

		await rerender({ project: makeProject({ id: '/work/web', name: 'web', path: '/work/web' }) });
		expect(input().value).toBe('pwd');
		expect(recentEntries()).toEqual(['in web']);
		expect(screen.queryByTestId('running-overlay')).toBeNull();

		await userEvent.click(button('Run'));
		expect(runShellCommand).toHaveBeenCalledWith('/work/web', '/work/web', 'pwd');
		expect(JSON.parse(localStorage.getItem('recent_/work/web')!)).toEqual(['pwd', 'in web']);
		expect(JSON.parse(localStorage.getItem('recent_/work/app')!)).toEqual(['in app']);

		await rerender({ project: makeProject() });
		expect(screen.getByTestId('running-overlay')).toBeInTheDocument();
		expect(recentEntries()).toEqual(['in app']);
	});

	test('a new record of the same project reloads the stored list', async () => {
		const { rerender } = render(ProjectPanel, { project: makeProject() });
		expect(recentEntries()).toEqual([]);
		localStorage.setItem('recent_/work/app', JSON.stringify(['written elsewhere']));
		await rerender({ project: makeProject() });
		expect(recentEntries()).toEqual(['written elsewhere']);
	});
});
