import { flushSync } from 'svelte';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';

vi.mock('$lib/host-bridge', () => ({ readGitToken: vi.fn(), writeGitToken: vi.fn(), syncWorkspaceRoots: vi.fn() }));

import { loadSettings, SettingsPersistence, type PersistedSettings } from './settings';

// The page saves from an effect over its state, as here; the credential store is a stand-in
// (jsdom has none), answering every read with "old" and every write at once.
function mountPage() {
	const store = {
		readGitToken: vi.fn(async () => 'old'),
		writeGitToken: vi.fn(async () => {}),
		syncWorkspaceRoots: vi.fn(async () => {}),
		probeStorage: vi.fn(async () => {})
	};
	const persistence = new SettingsPersistence(store);
	const settings: PersistedSettings = $state(loadSettings());
	let saves = 0;
	const countSave = () => saves++;
	window.addEventListener('theme-change', countSave);
	const stopEffects = $effect.root(() => {
		$effect(() => persistence.persistSettings(settings));
	});
	flushSync();
	const tokenLoad = persistence.loadGitToken({
		getToken: () => settings.gitToken,
		onGitTokenChange: (token) => (settings.gitToken = token),
		save: () => persistence.persistSettings(settings)
	});
	return {
		settings,
		store,
		tokenLoad,
		saves: () => saves,
		stop() {
			stopEffects();
			window.removeEventListener('theme-change', countSave);
		}
	};
}

let page: ReturnType<typeof mountPage> | undefined;

beforeEach(() => localStorage.clear());

afterEach(() => {
	page?.stop();
	page = undefined;
});

test('the end of the token load is followed by a save', async () => {
	page = mountPage();
	expect(page.saves()).toBe(1);
	await page.tokenLoad;
	flushSync();
	expect(page.settings.gitToken).toBe('old');
	expect(page.saves()).toBe(2);
	expect(page.store.writeGitToken).not.toHaveBeenCalled();
});

test.each<[keyof PersistedSettings, unknown]>([
	['gitToken', 'new'],
	['gitToken', ''],
	['gitServerUrl', 'https://git.example'],
	['gitUsername', 'alice'],
	['theme', 'dracula'],
	['selectedProjectId', '/w/app'],
	['workspaceRoots', ['/w/app']]
])('a change of %s alone, the first of the run, saves once', async (field, value) => {
	page = mountPage();
	await page.tokenLoad;
	flushSync();
	const before = page.saves();
	(page.settings as unknown as Record<string, unknown>)[field] = value;
	flushSync();
	expect(page.saves()).toBe(before + 1);
	// Writes go out one after the other, each after the previous answer.
	await new Promise((resolve) => setTimeout(resolve, 0));
	if (field === 'gitToken') expect(page.store.writeGitToken.mock.calls).toEqual([[value]]);
	else expect(page.store.writeGitToken).not.toHaveBeenCalled();
});
