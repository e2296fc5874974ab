import { toStore, type Readable } from 'svelte/store';

export type Catalogue = Record<string, string>;
export type CatalogueLoaders = Record<string, () => Promise<Catalogue>>;

export const fallbackLanguage = 'en';
const loadingDelayMs = 200;

/** ja-JP gives ja-JP, ja, en: the tag, each shorter tag, then the fallback's own chain. */
export function lookupChain(tag: string): string[] {
	const chain: string[] = [];
	for (const source of [tag, fallbackLanguage]) {
		const parts = source.split('-');
		for (let length = parts.length; length > 0; length--) {
			const candidate = parts.slice(0, length).join('-');
			if (!chain.includes(candidate)) chain.push(candidate);
		}
	}
	return chain;
}

function isWellFormed(tag: string): boolean {
	try {
		return Intl.getCanonicalLocales(tag).length === 1;
	} catch {
		return false;
	}
}

function readStoredLanguage(): string | null {
	try {
		return localStorage.getItem('language');
	} catch {
		return null;
	}
}

/** The tag the page starts in: the saved choice, else the web view's language. */
export function initialLanguage(): string {
	const stored = readStoredLanguage();
	const tag = stored ? stored : navigator.language || navigator.languages?.[0] || '';
	if (!tag) return fallbackLanguage;
	if (!isWellFormed(tag)) {
		console.warn(`Ignoring malformed language tag "${tag}"; using "${fallbackLanguage}".`);
		return fallbackLanguage;
	}
	return tag;
}

export class Localisation {
	/** The tag last made current, as it was requested; null until the first catalogue has loaded. */
	locale = $state<string | null>(null);
	isLoading = $state(false);

	#loaders: CatalogueLoaders;
	#catalogues = $state.raw<Record<string, Catalogue>>({});
	#pending = new Map<string, Promise<void>>();
	#generation = 0;
	#delayTimer: ReturnType<typeof setTimeout> | undefined;

	constructor(loaders: CatalogueLoaders) {
		this.#loaders = loaders;
	}

	translate(key: string): string {
		const chain = lookupChain(this.locale ?? fallbackLanguage);
		const catalogues = this.#catalogues;
		for (const tag of chain) {
			const catalogue = catalogues[tag];
			if (catalogue && Object.hasOwn(catalogue, key)) return catalogue[key];
		}
		console.warn(`Missing message "${key}" in ${chain.join(', ')}.`);
		return key;
	}

	/** Makes `tag` current once its catalogues are in; a later request overrides an earlier one. */
	async request(tag: string): Promise<void> {
		const generation = ++this.#generation;
		clearTimeout(this.#delayTimer);
		this.#delayTimer = undefined;

		const missing = lookupChain(tag).filter((t) => Object.hasOwn(this.#loaders, t) && !(t in this.#catalogues));
		if (missing.length === 0) {
			this.#makeCurrent(tag);
			this.isLoading = false;
			return;
		}

		if (this.locale === null) {
			this.isLoading = true;
		} else {
			this.#delayTimer = setTimeout(() => {
				if (generation === this.#generation) this.isLoading = true;
			}, loadingDelayMs);
		}

		try {
			await Promise.all(missing.map((t) => this.#load(t)));
			if (generation === this.#generation) this.#makeCurrent(tag);
		} catch (error) {
			console.error(`Could not load the messages for "${tag}":`, error);
		} finally {
			if (generation === this.#generation) {
				clearTimeout(this.#delayTimer);
				this.#delayTimer = undefined;
				this.isLoading = false;
			}
		}
	}

	#load(tag: string): Promise<void> {
		let pending = this.#pending.get(tag);
		if (!pending) {
			pending = this.#loaders[tag]()
				.then((catalogue) => {
					this.#catalogues = { ...this.#catalogues, [tag]: catalogue };
				})
				.finally(() => this.#pending.delete(tag));
			this.#pending.set(tag, pending);
		}
		return pending;
	}

	#makeCurrent(tag: string): void {
		this.locale = tag;
		document.documentElement.setAttribute('lang', tag);
	}
}

const localisation = new Localisation({
	en: () => import('./locales/en.json').then((module) => module.default),
	ja: () => import('./locales/ja.json').then((module) => module.default)
});

let started = false;

/** Starts the page in its initial language; runs once, before the main page is created. */
export function initLocalisation(): void {
	if (started) return;
	started = true;
	void localisation.request(initialLanguage());
}

/** Switches the language and saves the choice at once, before its catalogue has loaded. */
export function setLanguage(tag: string): void {
	try {
		localStorage.setItem('language', tag);
	} catch {
		// The switch still applies for this run.
	}
	void localisation.request(tag);
}

type Translate = ((key: string) => string) & Readable<(key: string) => string>;

/**
 * Looks a message up in the current language at the moment of the call. Reactive when called in
 * markup or a $derived; also a store, so `$translate(key)` works too.
 */
export const translate: Translate = Object.assign((key: string) => localisation.translate(key), {
	subscribe: toStore(() => {
		void localisation.locale;
		return (key: string) => localisation.translate(key);
	}).subscribe
});

function observable<T>(read: () => T): Readable<T> & { readonly current: T } {
	return {
		get current() {
			return read();
		},
		subscribe: toStore(read).subscribe
	};
}

/** The current language tag, or null before the first catalogue has loaded. */
export const locale = observable(() => localisation.locale);

/** True while a requested language waits for its catalogues (see the 200 ms rule in request). */
export const isLoading = observable(() => localisation.isLoading);
