import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { initialLanguage, Localisation, lookupChain, type Catalogue } from './localisation.svelte';
import en from './locales/en.json';
import ja from './locales/ja.json';

/** A catalogue load the test finishes by hand. */
function deferred() {
	let resolve!: (catalogue: Catalogue) => void;
	let reject!: (error: Error) => void;
	const promise = new Promise<Catalogue>((res, rej) => {
		resolve = res;
		reject = rej;
	});
	return { promise, resolve, reject };
}

function controlledLoaders() {
	const loads: Record<string, ReturnType<typeof deferred>[]> = { en: [], ja: [] };
	const loaders = {
		en: () => {
			const d = deferred();
			loads.en.push(d);
			return d.promise;
		},
		ja: () => {
			const d = deferred();
			loads.ja.push(d);
			return d.promise;
		}
	};
	return { loads, loaders };
}

const flush = () => vi.advanceTimersByTimeAsync(0);

async function startedIn(tag: 'en' | 'ja') {
	const { loads, loaders } = controlledLoaders();
	const l10n = new Localisation(loaders);
	const done = l10n.request(tag);
	loads.en[0].resolve(en);
	if (tag === 'ja') loads.ja[0].resolve(ja);
	await done;
	return { l10n, loads };
}


beforeEach(() => {
	vi.useFakeTimers();
	localStorage.clear();
	document.documentElement.setAttribute('lang', 'en');
});

afterEach(() => {
	vi.useRealTimers();
	vi.restoreAllMocks();
});

describe('lookup chain', () => {
	test.each([
		['ja-JP', ['ja-JP', 'ja', 'en']],
		['en-US', ['en-US', 'en']],
		['fr', ['fr', 'en']],
		['en', ['en']],
		['zh-Hant-TW', ['zh-Hant-TW', 'zh-Hant', 'zh', 'en']]
	])('%s', (tag, chain) => {
		expect(lookupChain(tag)).toEqual(chain);
	});
});

describe('catalogues', () => {
	test('both catalogues hold the same 26 keys in the same order', () => {
		expect(Object.keys(en)).toHaveLength(26);
		expect(Object.keys(ja)).toEqual(Object.keys(en));
	});

	test('the server hint is composed around one example address', () => {
		const url = en.gitServerExample.split(' ')[1];
		expect(en.gitServerExample).toBe(`Example: ${url} (Use PAT for GitHub)`);
		expect(ja.gitServerExample).toBe(`例: ${url} (GitHubの場合はPATを使用)`);
	});
});

describe('initial tag', () => {
	const setNavigator = (language: string, languages: string[]) => {
		vi.spyOn(navigator, 'language', 'get').mockReturnValue(language);
		vi.spyOn(navigator, 'languages', 'get').mockReturnValue(languages);
	};

	test.each([
		['ja', 'en-US', ['en-US'], 'ja'],
		['', 'ja-JP', ['ja-JP'], 'ja-JP'],
		[null, 'en-US', [], 'en-US'],
		[null, '', ['ja-JP', 'en'], 'ja-JP'],
		[null, '', [], 'en'],
		[null, 'de-DE', [], 'de-DE']
	])('stored %s, web view %s / %j gives %s', (stored, language, languages, expected) => {
		if (stored !== null) localStorage.setItem('language', stored);
		setNavigator(language, languages);
		expect(initialLanguage()).toBe(expected);
	});

	test('a malformed stored tag warns and gives en', () => {
		localStorage.setItem('language', 'not a tag!');
		const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
		expect(initialLanguage()).toBe('en');
		expect(warn).toHaveBeenCalledWith(expect.stringContaining('not a tag!'));
	});
});

describe('requesting a language', () => {
	test('the first request loads the whole chain, spins at once and sets lang before the flag clears', async () => {
		const { loads, loaders } = controlledLoaders();
		const l10n = new Localisation(loaders);
		const flagWhenLangSet: boolean[] = [];
		const root = document.documentElement;
		const setAttribute = root.setAttribute.bind(root);
		vi.spyOn(root, 'setAttribute').mockImplementation((name, value) => {
			if (name === 'lang') flagWhenLangSet.push(l10n.isLoading);
			setAttribute(name, value);
		});
		const done = l10n.request('ja-JP');
		expect(l10n.isLoading).toBe(true);
		expect(loads.ja).toHaveLength(1);
		expect(loads.en).toHaveLength(1);
		loads.ja[0].resolve(ja);
		await flush();
		expect(l10n.locale).toBeNull();
		loads.en[0].resolve(en);
		await done;
		expect([l10n.locale, l10n.isLoading]).toEqual(['ja-JP', false]);
		expect(flagWhenLangSet).toEqual([true]);
		expect(document.documentElement.getAttribute('lang')).toBe('ja-JP');
		expect(l10n.translate('projects')).toBe('プロジェクト');
	});

	test('a well-formed tag without a catalogue is kept and reads English', async () => {
		const { loads, loaders } = controlledLoaders();
		const l10n = new Localisation(loaders);
		const done = l10n.request('de-DE');
		expect(loads.ja).toHaveLength(0);
		loads.en[0].resolve(en);
		await done;
		expect(l10n.locale).toBe('de-DE');
		expect(document.documentElement.getAttribute('lang')).toBe('de-DE');
		expect(l10n.translate('run')).toBe('Run');
	});

	test('a load under 200 ms never shows the spinner', async () => {
		const { l10n, loads } = await startedIn('en');
		const done = l10n.request('ja');
		await vi.advanceTimersByTimeAsync(199);
		expect(l10n.isLoading).toBe(false);
		expect(l10n.locale).toBe('en');
		loads.ja[0].resolve(ja);
		await done;
		await vi.advanceTimersByTimeAsync(500);
		expect(l10n.isLoading).toBe(false);
		expect(l10n.locale).toBe('ja');
	});

	test('a load still running after 200 ms shows the spinner for the rest of it', async () => {
		const { l10n, loads } = await startedIn('en');
		const done = l10n.request('ja');
		await vi.advanceTimersByTimeAsync(200);
		expect(l10n.isLoading).toBe(true);
		expect(l10n.translate('stop')).toBe('Stop');
		loads.ja[0].resolve(ja);
		await done;
		expect([l10n.locale, l10n.isLoading]).toEqual(['ja', false]);
	});

	test('switching to a loaded language is immediate', async () => {
		const { l10n, loads } = await startedIn('ja');
		void l10n.request('en');
		expect([l10n.locale, l10n.isLoading]).toEqual(['en', false]);
		expect(loads.en).toHaveLength(1);
	});

	test('the last request wins over a load that finishes later', async () => {
		const { l10n, loads } = await startedIn('en');
		const toJapanese = l10n.request('ja');
		void l10n.request('en');
		await vi.advanceTimersByTimeAsync(300);
		expect(l10n.isLoading).toBe(false);
		loads.ja[0].resolve(ja);
		await toJapanese;
		expect(l10n.locale).toBe('en');
		expect(document.documentElement.getAttribute('lang')).toBe('en');
		// The catalogue stays: a later switch needs no load.
		void l10n.request('ja');
		expect(l10n.locale).toBe('ja');
		expect(loads.ja).toHaveLength(1);
	});

	test('overlapping requests for one catalogue share its load', async () => {
		const { l10n, loads } = await startedIn('en');
		const first = l10n.request('ja');
		const second = l10n.request('ja-JP');
		expect(loads.ja).toHaveLength(1);
		loads.ja[0].resolve(ja);
		await Promise.all([first, second]);
		expect(l10n.locale).toBe('ja-JP');
	});

	test('a failed load keeps the language and clears the flag; the next request tries again', async () => {
		const { l10n, loads } = await startedIn('en');
		vi.spyOn(console, 'error').mockImplementation(() => {});
		const done = l10n.request('ja');
		await vi.advanceTimersByTimeAsync(250);
		expect(l10n.isLoading).toBe(true);
		loads.ja[0].reject(new Error('gone'));
		await done;
		expect([l10n.locale, l10n.isLoading]).toEqual(['en', false]);
		void l10n.request('ja');
		expect(loads.ja).toHaveLength(2);
	});
});

describe('translate', () => {
	test('falls back to English, then to the key with a warning naming key and chain', async () => {
		const { loads, loaders } = controlledLoaders();
		const l10n = new Localisation(loaders);
		const done = l10n.request('ja');
		loads.en[0].resolve({ ...en, onlyEnglish: 'Only English' });
		loads.ja[0].resolve(ja);
		await done;
		expect(l10n.translate('onlyEnglish')).toBe('Only English');
		const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
		expect(l10n.translate('noSuchKey')).toBe('noSuchKey');
		expect(warn).toHaveBeenCalledWith(expect.stringMatching(/noSuchKey.*ja, en/));
	});

	test('resolves the language at each call', async () => {
		const { l10n } = await startedIn('ja');
		const keep = (key: string) => l10n.translate(key);
		void l10n.request('en');
		expect(keep('exitCode')).toBe('Exited with code');
	});
});
