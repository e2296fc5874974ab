import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

vi.mock('$lib/host-bridge', () => ({ readGitToken: vi.fn(), writeGitToken: vi.fn(), syncWorkspaceRoots: vi.fn() }));

import { SettingsNotices } from './notices.svelte';
import { loadSettings, SettingsPersistence, type PersistedSettings } from './settings';

/** A credential store whose answers the test gives by hand. */
class FakeCredentialStore {
	stored: string | null = null;
	reads: Array<{ answer(value: string | null): void; fail(): void }> = [];
	writes: Array<{ token: string; succeed(): void; fail(): void }> = [];
	autoAnswer = false;
	syncResults: Array<'ok' | 'fail'> = [];

	syncWorkspaceRoots = vi.fn(async (_roots: string[]) => {
		if (this.syncResults.shift() === 'fail') throw 'cannot save the folder list: No space left on device';
	});

	/** The disk's answers to the storage probe, in order; an empty list takes every write. */
	probeResults: Array<'ok' | 'fail'> = [];
	probeStorage = vi.fn(async (_record: string) => {
		if (this.probeResults.shift() === 'fail') throw new Error('Unable to open database file on disk');
	});

	readGitToken = vi.fn(
		() =>
			new Promise<string | null>((resolve, reject) => {
				this.reads.push({ answer: resolve, fail: () => reject(new Error('no keyring')) });
			})
	);

	writeGitToken = vi.fn(
		(token: string) =>
			new Promise<void>((resolve, reject) => {
				const write = {
					token,
					succeed: () => {
						this.stored = token;
						resolve();
					},
					fail: () => reject(new Error('locked'))
				};
				this.writes.push(write);
				if (this.autoAnswer) write.succeed();
			})
	);
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

/** Plays the main page: owns the record, saves after each change, loads the token after mount. */
function mountPage(store: FakeCredentialStore, notices = new SettingsNotices()) {
	const persistence = new SettingsPersistence(store, notices);
	const events: string[] = [];
	const onTheme = (event: Event) => events.push((event as CustomEvent<{ theme: string }>).detail.theme);
	window.addEventListener('theme-change', onTheme);
	const state: PersistedSettings = loadSettings();
	const save = () => persistence.persistSettings({ ...state, workspaceRoots: [...state.workspaceRoots] });
	const change = (fields: Partial<PersistedSettings>) => {
		Object.assign(state, fields);
		save();
	};
	save();
	const tokenLoad = persistence.loadGitToken({
		getToken: () => state.gitToken,
		onGitTokenChange: (token) => change({ gitToken: token }),
		save
	});
	return { state, change, events, tokenLoad, stop: () => window.removeEventListener('theme-change', onTheme) };
}

let page: ReturnType<typeof mountPage> | undefined;

beforeEach(() => {
	localStorage.clear();
	vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
	page?.stop();
	page = undefined;
	vi.restoreAllMocks();
});

describe('loading and saving the record', () => {
	test('a first start writes the defaults back and dispatches the theme', async () => {
		const store = new FakeCredentialStore();
		page = mountPage(store);
		expect(localStorage.getItem('workspaceRoots')).toBe('[]');
		expect(localStorage.getItem('gitServerUrl')).toBe('');
		expect(localStorage.getItem('gitUsername')).toBe('');
		expect(localStorage.getItem('theme')).toBe('night');
		expect(localStorage.getItem('selectedProjectId')).toBeNull();
		expect(localStorage.getItem('gitToken')).toBeNull();
		expect(page.events).toEqual(['night']);
		store.reads[0].answer(null);
		await page.tokenLoad;
		expect(store.writeGitToken).not.toHaveBeenCalled();
		expect(page.state.gitToken).toBe('');
	});

	test.each(['not json', '{"a":1}', '"text"', ''])('an unreadable workspaceRoots %j starts empty and is rewritten', (text) => {
		localStorage.setItem('workspaceRoots', text);
		expect(loadSettings().workspaceRoots).toEqual([]);
		page = mountPage(new FakeCredentialStore());
		expect(localStorage.getItem('workspaceRoots')).toBe('[]');
	});

	test('entries that are not text stay in the list and in storage', () => {
		localStorage.setItem('workspaceRoots', '[5,"/w/a",null,{"path":"/w/b"}]');
		expect(loadSettings().workspaceRoots).toEqual([5, '/w/a', null, { path: '/w/b' }]);
		page = mountPage(new FakeCredentialStore());
		expect(localStorage.getItem('workspaceRoots')).toBe('[5,"/w/a",null,{"path":"/w/b"}]');
	});

	test('stored fields come back as they were, folders in order, written without white space', () => {
		localStorage.setItem('workspaceRoots', '["/b", "/a"]');
		localStorage.setItem('gitServerUrl', ' https://git.example ');
		localStorage.setItem('theme', 'dracula');
		localStorage.setItem('selectedProjectId', '/a/p');
		expect(loadSettings()).toEqual({
			workspaceRoots: ['/b', '/a'],
			gitServerUrl: ' https://git.example ',
			gitUsername: '',
			gitToken: '',
			theme: 'dracula',
			selectedProjectId: '/a/p'
		});
		page = mountPage(new FakeCredentialStore());
		page.change({ workspaceRoots: [...page.state.workspaceRoots, '/c'] });
		expect(localStorage.getItem('workspaceRoots')).toBe('["/b","/a","/c"]');
	});

	test('an empty stored theme gives night; an unknown one stays', () => {
		localStorage.setItem('theme', '');
		expect(loadSettings().theme).toBe('night');
		localStorage.setItem('theme', 'foo');
		expect(loadSettings().theme).toBe('foo');
	});

	test('three keystrokes give three saves that rewrite every key and name the unchanged theme', () => {
		page = mountPage(new FakeCredentialStore());
		const setItem = vi.spyOn(Storage.prototype, 'setItem');
		page.change({ gitServerUrl: 'h' });
		page.change({ gitServerUrl: 'ht' });
		page.change({ gitServerUrl: 'htt' });
		const keys = setItem.mock.calls.map(([key]) => key);
		expect(keys).toEqual(Array(3).fill(['workspaceRoots', 'gitServerUrl', 'gitUsername', 'theme']).flat());
		expect(page.events).toEqual(['night', 'night', 'night', 'night']);
		expect(localStorage.getItem('gitServerUrl')).toBe('htt');
	});

	test('a selected id stays in storage when the record has none', () => {
		page = mountPage(new FakeCredentialStore());
		page.change({ selectedProjectId: '/w/app' });
		page.change({ workspaceRoots: [], selectedProjectId: null });
		expect(localStorage.getItem('selectedProjectId')).toBe('/w/app');
	});
});

describe('the Git token', () => {
	test('a token in the store arrives after mount; the first save sends nothing', async () => {
		const store = new FakeCredentialStore();
		page = mountPage(store);
		expect(page.state.gitToken).toBe('');
		expect(store.readGitToken).toHaveBeenCalledTimes(1);
		store.reads[0].answer('s3cret');
		await page.tokenLoad;
		expect(page.state.gitToken).toBe('s3cret');
		expect(store.writeGitToken).not.toHaveBeenCalled();
		expect(localStorage.getItem('gitToken')).toBeNull();
	});

	test('an old key moves to the store and is removed once the write succeeds', async () => {
		localStorage.setItem('gitToken', 'old-token');
		const store = new FakeCredentialStore();
		page = mountPage(store);
		await page.tokenLoad;
		expect(store.readGitToken).not.toHaveBeenCalled();
		expect(store.writes.map((w) => w.token)).toEqual(['old-token']);
		expect(page.state.gitToken).toBe('old-token');
		expect(localStorage.getItem('gitToken')).toBe('old-token');
		store.writes[0].succeed();
		await tick();
		expect(localStorage.getItem('gitToken')).toBeNull();
		expect(store.stored).toBe('old-token');
		expect(store.writes).toHaveLength(1);
	});

	test('a failed move keeps the old key and the token serves this run', async () => {
		localStorage.setItem('gitToken', 'old-token');
		const store = new FakeCredentialStore();
		page = mountPage(store);
		await page.tokenLoad;
		store.writes[0].fail();
		await tick();
		expect(localStorage.getItem('gitToken')).toBe('old-token');
		expect(page.state.gitToken).toBe('old-token');
		// A later successful write removes the key, so it can't be moved over the newer token.
		page.change({ gitToken: 'newer' });
		await tick();
		store.writes[1].succeed();
		await tick();
		expect(localStorage.getItem('gitToken')).toBeNull();
	});

	test('an empty old key is removed and the store is read', async () => {
		localStorage.setItem('gitToken', '');
		const store = new FakeCredentialStore();
		page = mountPage(store);
		expect(localStorage.getItem('gitToken')).toBeNull();
		store.reads[0].answer('from-store');
		await page.tokenLoad;
		expect(page.state.gitToken).toBe('from-store');
	});

	test.each([
		['typed and kept', ['x'], 'x'],
		['typed then cleared', ['x', ''], '']
	])('a value %s during the load wins and is written after it', async (_, keystrokes, expected) => {
		const store = new FakeCredentialStore();
		page = mountPage(store);
		for (const value of keystrokes) page.change({ gitToken: value });
		expect(store.writeGitToken).not.toHaveBeenCalled();
		store.reads[0].answer('stored');
		await page.tokenLoad;
		expect(page.state.gitToken).toBe(expected);
		expect(store.writes.map((w) => w.token)).toEqual([expected]);
	});

	test('a failed read keeps the field as it is and no later save writes the token', async () => {
		const store = new FakeCredentialStore();
		page = mountPage(store);
		page.change({ gitToken: 'typed' });
		store.reads[0].fail();
		await page.tokenLoad;
		expect(page.state.gitToken).toBe('typed');
		page.change({ gitToken: 'typed more' });
		page.change({ gitUsername: 'me' });
		await tick();
		expect(store.writeGitToken).not.toHaveBeenCalled();
		expect(store.readGitToken).toHaveBeenCalledTimes(1);
	});

	test('writes go out one at a time in order; clearing sends the empty text', async () => {
		const store = new FakeCredentialStore();
		page = mountPage(store);
		store.reads[0].answer('abc');
		await page.tokenLoad;
		page.change({ gitToken: 'ab' });
		page.change({ gitToken: 'a' });
		page.change({ gitToken: '' });
		await tick();
		expect(store.writes.map((w) => w.token)).toEqual(['ab']);
		store.writes[0].fail();
		await tick();
		expect(store.writes.map((w) => w.token)).toEqual(['ab', 'a']);
		store.writes[1].succeed();
		await tick();
		store.writes[2].succeed();
		await tick();
		expect(store.writes.map((w) => w.token)).toEqual(['ab', 'a', '']);
		expect(store.stored).toBe('');
		// Saves of other fields don't repeat the token write.
		page.change({ gitUsername: 'me' });
		await tick();
		expect(store.writes).toHaveLength(3);
	});
});

describe('the workspace folders told to the host', () => {
	let page: ReturnType<typeof mountPage>;
	afterEach(() => page.stop());

	test('the first save sends the loaded list, later saves only a changed one', async () => {
		localStorage.setItem('workspaceRoots', JSON.stringify(['/w/a', '/w/b']));
		const store = new FakeCredentialStore();
		page = mountPage(store);
		page.change({ gitServerUrl: 'https://git.example' });
		page.change({ theme: 'dark' });
		page.change({ workspaceRoots: ['/w/b'] });
		page.change({ gitUsername: 'me' });
		page.change({ workspaceRoots: [] });
		expect(store.syncWorkspaceRoots.mock.calls).toEqual([[['/w/a', '/w/b']], [['/w/b']], [[]]]);
	});

	test('entries that are not text are not sent', () => {
		localStorage.setItem('workspaceRoots', JSON.stringify(['/w/a', 7, null, '/w/b']));
		const store = new FakeCredentialStore();
		page = mountPage(store);
		expect(store.syncWorkspaceRoots.mock.calls).toEqual([[['/w/a', '/w/b']]]);
	});

	test('a failed send is repeated at the next save', async () => {
		localStorage.setItem('workspaceRoots', JSON.stringify(['/w/a']));
		const store = new FakeCredentialStore();
		store.syncResults = ['fail'];
		const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
		page = mountPage(store);
		await tick();
		page.change({ gitUsername: 'me' });
		page.change({ gitUsername: 'me2' });
		expect(store.syncWorkspaceRoots.mock.calls).toEqual([[['/w/a']], [['/w/a']]]);
		expect(warn).toHaveBeenCalledTimes(1);
		warn.mockRestore();
	});
});

describe('what the user is told', () => {
	const notices = new SettingsNotices();
	let page: ReturnType<typeof mountPage>;
	beforeEach(() => {
		notices.save = null;
		notices.token = null;
		vi.spyOn(console, 'error').mockImplementation(() => {});
	});
	afterEach(() => page.stop());

	test('a folder list the host refuses shows its text until the host has saved it', async () => {
		const store = new FakeCredentialStore();
		store.syncResults = ['ok', 'fail'];
		page = mountPage(store, notices);
		await tick();
		expect(notices.save).toBeNull();
		page.change({ workspaceRoots: ['/w/a'] });
		await tick();
		expect(notices.save).toEqual({ key: 'saveFailed', detail: 'cannot save the folder list: No space left on device' });
		// The list is sent again at the next save; the host's ok means its file holds it now.
		page.change({ gitUsername: 'me' });
		await tick();
		expect(store.syncWorkspaceRoots).toHaveBeenCalledTimes(3);
		expect(notices.save).toBeNull();
	});

	test('a disk that refuses the probe of a save is told until a save gets through', async () => {
		const store = new FakeCredentialStore();
		store.probeResults = ['ok', 'fail', 'fail', 'fail'];
		page = mountPage(store, notices);
		await tick();
		expect(notices.save).toBeNull();
		page.change({ gitServerUrl: 'https://git.example' });
		await tick();
		expect(notices.save).toEqual({ key: 'saveFailed', detail: 'Error: Unable to open database file on disk' });
		// Saves while a probe runs are covered by one more probe, with the newest record.
		page.change({ gitServerUrl: 'https://git.example/a' });
		page.change({ gitServerUrl: 'https://git.example/b' });
		page.change({ gitServerUrl: 'https://git.example/c' });
		await tick();
		expect(store.probeStorage).toHaveBeenCalledTimes(4);
		expect(JSON.parse(store.probeStorage.mock.calls[3][0])).toMatchObject({ gitServerUrl: 'https://git.example/c' });
		expect(notices.save).not.toBeNull();
		page.change({ gitUsername: 'me' });
		await tick();
		expect(store.probeStorage).toHaveBeenCalledTimes(5);
		expect(notices.save).toBeNull();
	});

	test('a store that cannot be read is told with its text', async () => {
		const store = new FakeCredentialStore();
		page = mountPage(store, notices);
		store.reads[0].fail();
		await page.tokenLoad;
		expect(notices.token).toEqual({ key: 'tokenUnreadable', detail: 'Error: no keyring' });
	});

	test('a token that cannot be written is told until a write succeeds', async () => {
		const store = new FakeCredentialStore();
		page = mountPage(store, notices);
		store.reads[0].answer(null);
		await page.tokenLoad;
		page.change({ gitToken: 'a' });
		await tick();
		store.writes[0].fail();
		await tick();
		expect(notices.token).toEqual({ key: 'tokenNotSaved', detail: 'Error: locked' });
		page.change({ gitToken: 'ab' });
		await tick();
		store.writes[1].succeed();
		await tick();
		expect(notices.token).toBeNull();
	});
});
