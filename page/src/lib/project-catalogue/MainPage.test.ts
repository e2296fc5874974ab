import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest';
import { cleanup, render, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { addFolder, createFakeHost, gate, type FakeHost } from './fake-host';

const fake = vi.hoisted(() => ({
	host: undefined as unknown as FakeHost,
	// Answers of the folder picker, one deferred per opening, in order.
	pickers: [] as { resolve: (answer: unknown) => void; reject: (error: unknown) => void }[]
}));

vi.mock('$lib/host-bridge', async (importOriginal) => ({
	...(await importOriginal<typeof import('$lib/host-bridge')>()),
	joinPath: (...parts: string[]) => fake.host.joinPath(...parts),
	exists: (path: string) => fake.host.exists(path),
	readTextFile: (path: string) => fake.host.readTextFile(path),
	openFolderDialog: () =>
		new Promise((resolve, reject) => {
			fake.pickers.push({ resolve, reject });
		}),
	readGitToken: async () => null,
	writeGitToken: async () => {},
	syncWorkspaceRoots: async () => {}
}));

import { initLocalisation, isLoading } from '$lib/page-frame';
import MainPage from './MainPage.svelte';

let log: ReturnType<typeof vi.spyOn>;

const manifest = JSON.stringify({ scripts: { dev: 'vite' } });

function scanLogs(): number {
	return log.mock.calls.filter((call) => call[0] === 'Starting workspace scan...').length;
}

function sidebarButton(name: string): HTMLElement {
	return screen.getByText(name, { selector: 'span.truncate' }).closest('button') as HTMLElement;
}

async function renderPage() {
	initLocalisation();
	await waitFor(() => expect(isLoading.current).toBe(false));
	return render(MainPage);
}

async function answerPicker(index: number, answer: unknown) {
	await waitFor(() => expect(fake.pickers.length).toBeGreaterThan(index));
	fake.pickers[index].resolve(answer);
}

beforeAll(() => {
	localStorage.clear();
	window.__QUILL_OS__ = { os_type: 'linux' } as Window['__QUILL_OS__'];
});

beforeEach(() => {
	localStorage.clear();
	fake.host = createFakeHost();
	fake.pickers = [];
	log = vi.spyOn(console, 'log').mockImplementation(() => {});
	vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
	cleanup();
	vi.restoreAllMocks();
});

describe('MainPage', () => {
	test('shows the spinner until the language is loaded, then the welcome screen of a first start', async () => {
		// The first test of the file sees the page before the first catalogue has loaded.
		initLocalisation();
		render(MainPage);
		expect(screen.getByTestId('loading-screen')).toHaveClass('loading', 'loading-spinner', 'loading-lg', 'text-primary');
		await waitFor(() => expect(isLoading.current).toBe(false));

		expect(await screen.findByRole('heading', { name: 'Quillmere' })).toHaveClass('text-5xl', 'font-black');
		expect(screen.getByText('Manage your projects and workspaces from a single desktop GUI.')).toBeInTheDocument();
		expect(screen.getByRole('button', { name: 'Add Workspace' })).toHaveClass('btn', 'btn-primary', 'btn-lg', 'shadow-xl');
		expect(screen.queryByText('Projects')).toBeNull();
		expect(screen.queryByText('Settings')).toBeNull();
		expect(log.mock.calls.slice(0, 2)).toEqual([
			['App mounted. Triggering initial scan.'],
			['Starting workspace scan...', { roots: [] }]
		]);
		expect(fake.host.calls).toEqual([]);
		expect(localStorage.getItem('workspaceRoots')).toBe('[]');
	});

	test.each([
		['cancelled', (index: number) => fake.pickers[index].resolve(null)],
		['answered with no text', (index: number) => fake.pickers[index].resolve(['/w/a'])],
		['failed', (index: number) => fake.pickers[index].reject('dialog failed')]
	])('a picker that is %s changes nothing', async (_, settle) => {
		await renderPage();
		await userEvent.click(await screen.findByRole('button', { name: 'Add Workspace' }));
		await waitFor(() => expect(fake.pickers).toHaveLength(1));
		settle(0);
		await new Promise((resolve) => setTimeout(resolve, 20));
		expect(screen.getByRole('button', { name: 'Add Workspace' })).toBeInTheDocument();
		expect(scanLogs()).toBe(1);
		expect(localStorage.getItem('workspaceRoots')).toBe('[]');
	});

	test('adding a folder saves the list, then scans it with the dots showing, then selects its project', async () => {
		addFolder(fake.host, '/w/app', { 'package.json': manifest, 'yarn.lock': '' });
		const release = gate(fake.host, 'exists /w/app/package.json');
		await renderPage();
		await userEvent.click(await screen.findByRole('button', { name: 'Add Workspace' }));
		await answerPicker(0, '/w/app');

		await waitFor(() => expect(fake.host.calls).toContain('exists /w/app/package.json'));
		expect(log).toHaveBeenCalledWith('Workspace roots changed. Re-scanning.');
		expect(localStorage.getItem('workspaceRoots')).toBe('["/w/app"]');
		expect(await screen.findByTestId('scanning-dots')).toHaveClass('loading', 'loading-dots', 'loading-lg');
		expect(screen.getByText('Projects')).toBeInTheDocument();

		release();
		await waitFor(() => expect(localStorage.getItem('selectedProjectId')).toBe('/w/app'));
		expect(sidebarButton('app')).toHaveClass('bg-accent', 'text-accent-foreground');
		expect(await screen.findByRole('heading', { name: 'app' })).toBeInTheDocument();
		expect(screen.getByText('yarn')).toBeInTheDocument();
		expect(screen.queryByTestId('scanning-dots')).toBeNull();
		expect(scanLogs()).toBe(2);
	});

	test('the duplicate test is made when the picker answers', async () => {
		addFolder(fake.host, '/w/a');
		await renderPage();
		const add = await screen.findByRole('button', { name: 'Add Workspace' });
		await userEvent.click(add);
		await userEvent.click(add);
		await userEvent.click(add);
		await answerPicker(2, '/w/a');
		await waitFor(() => expect(localStorage.getItem('workspaceRoots')).toBe('["/w/a"]'));
		await answerPicker(0, '/w/a');
		await answerPicker(1, '/W/A');
		await waitFor(() => expect(localStorage.getItem('workspaceRoots')).toBe('["/w/a","/W/A"]'));
		await waitFor(() => expect(screen.getAllByText(/^(a|A)$/, { selector: 'span.truncate' })).toHaveLength(2));
		expect(scanLogs()).toBe(3);
	});

	test('a restart keeps the folders and the selection, with exactly one scan at start', async () => {
		addFolder(fake.host, '/w/a', { 'package.json': manifest });
		addFolder(fake.host, '/w/b', { 'package.json': manifest, 'pnpm-lock.yaml': '', 'src-tauri': { folder: true } });
		localStorage.setItem('workspaceRoots', '["/w/a","/w/b"]');
		localStorage.setItem('selectedProjectId', '/w/b');
		await renderPage();
		expect(await screen.findByRole('heading', { name: 'b' })).toBeInTheDocument();
		expect(screen.getByText('pnpm')).toBeInTheDocument();
		expect(screen.getByText('TAURI')).toBeInTheDocument();
		expect(sidebarButton('b')).toHaveClass('bg-accent');
		expect(sidebarButton('a')).not.toHaveClass('bg-accent');
		for (const name of ['a', 'b']) {
			const icon = sidebarButton(name).querySelector('svg');
			expect(icon).toHaveClass('lucide-folder', 'h-4', 'w-4', 'text-muted-foreground');
			expect(icon).toHaveAttribute('aria-hidden', 'true');
			expect(icon?.nextElementSibling).toHaveClass('truncate');
		}
		expect(scanLogs()).toBe(1);
		expect(log).not.toHaveBeenCalledWith('Workspace roots changed. Re-scanning.');
		expect(localStorage.getItem('selectedProjectId')).toBe('/w/b');
	});

	test('a selection that matches no project shows the placeholder and marks no button until one is picked', async () => {
		addFolder(fake.host, '/w/a');
		localStorage.setItem('workspaceRoots', '["/w/a"]');
		localStorage.setItem('selectedProjectId', '/w/removed');
		await renderPage();
		expect(await screen.findByText('Select a project.')).toHaveClass('italic');
		expect(sidebarButton('a')).not.toHaveClass('bg-accent');
		await userEvent.click(sidebarButton('a'));
		expect(await screen.findByRole('heading', { name: 'a' })).toBeInTheDocument();
		expect(localStorage.getItem('selectedProjectId')).toBe('/w/a');
	});

	test('the refresh button is disabled and spinning while a scan runs, and re-scans when pressed', async () => {
		addFolder(fake.host, '/w/a');
		localStorage.setItem('workspaceRoots', '["/w/a"]');
		const release = gate(fake.host, 'exists /w/a/package.json');
		await renderPage();
		const refresh = (await screen.findByText('Projects')).parentElement!.querySelector('button') as HTMLButtonElement;
		expect(refresh).toBeDisabled();
		expect(refresh.querySelector('svg')).toHaveClass('animate-spin');
		release();
		await waitFor(() => expect(refresh).toBeEnabled());
		expect(refresh.querySelector('svg')).not.toHaveClass('animate-spin');
		await userEvent.click(refresh);
		expect(scanLogs()).toBe(2);
	});

	test('the settings overlay opens over the page; removing the last folder shows the welcome screen beneath it', async () => {
		addFolder(fake.host, '/w/a');
		localStorage.setItem('workspaceRoots', '["/w/a"]');
		await renderPage();
		await userEvent.click(await screen.findByRole('button', { name: 'Settings' }));
		const backdrop = await screen.findByTestId('settings-backdrop');
		const overlay = backdrop.parentElement as HTMLElement;
		await userEvent.click(within(overlay).getByRole('button', { name: 'Remove' }));
		expect(await screen.findByRole('heading', { name: 'Quillmere' })).toBeInTheDocument();
		expect(screen.getByTestId('settings-backdrop')).toBeInTheDocument();
		expect(localStorage.getItem('workspaceRoots')).toBe('[]');
		expect(scanLogs()).toBe(1);
		await userEvent.click(within(overlay).getByRole('button', { name: 'Close' }));
		expect(screen.queryByTestId('settings-backdrop')).toBeNull();
	});
});
