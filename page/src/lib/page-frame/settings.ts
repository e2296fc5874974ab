/*
 * The settings record: one local-storage key a field, except the Git token, which lives in the
 * user's credential store and travels only through the host's credential commands.
 *
 * The main page owns the record as its state and drives these functions:
 *   let settings = $state(loadSettings());                    // at creation, before the first render
 *   $effect(() => persistSettings(settings));               // after mount, then once per update
 *   onMount(() => { loadGitToken({ getToken: () => settings.gitToken,
 *       onGitTokenChange: (t) => (settings.gitToken = t), save: () => persistSettings(settings) }); });
 */
import { readGitToken, syncWorkspaceRoots, writeGitToken } from '$lib/host-bridge';
import { errorText } from '$lib/host-bridge/error-text';
import { settingsNotices, type SettingsNotices } from './notices.svelte';
import { probeStorage } from './storage-probe';
import { defaultTheme } from './themes';

export interface PersistedSettings {
	/** The stored array as it is: folder paths, and whatever else an older or edited store holds. */
	workspaceRoots: unknown[];
	gitServerUrl: string;
	gitUsername: string;
	gitToken: string;
	theme: string;
	selectedProjectId: string | null;
}

export interface TokenField {
	/** The token field's value right now. */
	getToken(): string;
	/** Hands the loaded token to the page state; the page saves that change as it saves any other. */
	onGitTokenChange(token: string): void;
	/** Saves the record; called when the load ends without changing the field. */
	save(): void;
}

const oldTokenKey = 'gitToken';

function read(key: string): string | null {
	try {
		return localStorage.getItem(key);
	} catch {
		return null;
	}
}

function remove(key: string): void {
	try {
		localStorage.removeItem(key);
	} catch (error) {
		console.error(`Could not remove "${key}":`, error);
	}
}

// Entries that are not text stay: the scan reports and skips them, and the next save keeps them.
function readWorkspaceRoots(): unknown[] {
	const text = read('workspaceRoots');
	if (!text) return [];
	try {
		const parsed: unknown = JSON.parse(text);
		return Array.isArray(parsed) ? parsed : [];
	} catch {
		return [];
	}
}

/** Fills the record from local storage; the token starts empty and comes in later. */
export function loadSettings(): PersistedSettings {
	const workspaceRoots = readWorkspaceRoots();
	const gitServerUrl = read('gitServerUrl') ?? '';
	const gitUsername = read('gitUsername') ?? '';
	const theme = read('theme') || defaultTheme;
	const selectedProjectId = read('selectedProjectId') || null;
	return { workspaceRoots, gitServerUrl, gitUsername, gitToken: '', theme, selectedProjectId };
}

export interface CredentialCommands {
	readGitToken(): Promise<string | null>;
	writeGitToken(token: string): Promise<void>;
}

export interface HostCommands extends CredentialCommands {
	syncWorkspaceRoots(workspaceRoots: string[]): Promise<void>;
	/** Rejects when the disk under the web view's storage refuses a write of the record. */
	probeStorage(record: string): Promise<void>;
}

/** Saving and token loading share what the credential store is known to hold. */
export class SettingsPersistence {
	#commands: HostCommands;
	#notices: SettingsNotices;
	/** What the store holds as far as we know; undefined until the load has finished, and for the
	 * whole run after a failed read. */
	#knownToken: string | undefined;
	#loading = false;
	#loaded = false;
	#tokenAtLoadStart = '';
	#editedDuringLoad = false;
	#writes: Promise<void> = Promise.resolve();

	/** The workspace list as last told to the host. */
	#sentRoots: string | undefined;

	// Why saves may not last: the host's refusal of the folder list, a write that threw, or a disk
	// that refused the probe's write.
	#syncFailure: string | null = null;
	#writeFailure: string | null = null;
	#probeFailure: string | null = null;
	/** The record to probe with next; saves while a probe runs are covered by one more probe. */
	#nextProbe: string | null = null;
	#probing = false;

	constructor(commands: HostCommands, notices: SettingsNotices = settingsNotices) {
		this.#commands = commands;
		this.#notices = notices;
	}

	persistSettings(settings: PersistedSettings): void {
		// Every field is read on every save, whatever the branches below need: the page saves from
		// an effect, which follows only the fields that its last run read.
		const { workspaceRoots, gitServerUrl, gitUsername, gitToken, theme, selectedProjectId } = settings;
		const roots = JSON.stringify(workspaceRoots);
		this.#writeFailure = null;
		this.#write('workspaceRoots', roots);
		if (roots !== this.#sentRoots) {
			// The host keeps for later runs only the picked folders still listed here.
			this.#sentRoots = roots;
			// Entries that are not text name no folder the host could keep.
			const folders = workspaceRoots.filter((entry): entry is string => typeof entry === 'string');
			this.#commands.syncWorkspaceRoots(folders).then(
				() => {
					// The host answers ok only once its file holds the list.
					if (this.#sentRoots !== roots || this.#syncFailure === null) return;
					this.#syncFailure = null;
					this.#report();
				},
				(error) => {
					// Told again at the next save.
					if (this.#sentRoots === roots) this.#sentRoots = undefined;
					console.warn('Could not tell the host the workspace folders:', error);
					this.#syncFailure = errorText(error);
					this.#report();
				}
			);
		}
		this.#write('gitServerUrl', gitServerUrl);
		this.#write('gitUsername', gitUsername);
		if (this.#loading && gitToken !== this.#tokenAtLoadStart) this.#editedDuringLoad = true;
		if (this.#knownToken !== undefined && gitToken !== this.#knownToken) this.#writeToken(gitToken);
		this.#write('theme', theme);
		if (selectedProjectId !== null) this.#write('selectedProjectId', selectedProjectId);
		this.#probe(JSON.stringify({ workspaceRoots, gitServerUrl, gitUsername, theme, selectedProjectId }));
		this.#report();
		window.dispatchEvent(new CustomEvent('theme-change', { detail: { theme } }));
	}

	#write(key: string, value: string): void {
		try {
			localStorage.setItem(key, value);
		} catch (error) {
			console.error(`Could not save "${key}":`, error);
			this.#writeFailure = errorText(error);
		}
	}

	// Local storage takes every write in memory and says nothing when its later write to disk fails
	// (a full disk): a write of the same record that reports its fate stands in for it.
	#probe(record: string): void {
		this.#nextProbe = record;
		if (this.#probing) return;
		this.#probing = true;
		void (async () => {
			while (this.#nextProbe !== null) {
				const next = this.#nextProbe;
				this.#nextProbe = null;
				try {
					await this.#commands.probeStorage(next);
					this.#probeFailure = null;
				} catch (error) {
					if (this.#probeFailure === null) console.error('The disk refused a write of the settings:', error);
					this.#probeFailure = errorText(error);
				}
				this.#report();
			}
			this.#probing = false;
		})();
	}

	#report(): void {
		const detail = this.#syncFailure ?? this.#writeFailure ?? this.#probeFailure;
		const shown = this.#notices.save;
		if (detail === null) {
			if (shown !== null) this.#notices.save = null;
		} else if (shown?.detail !== detail) {
			this.#notices.save = { key: 'saveFailed', detail };
		}
	}

	async loadGitToken(field: TokenField): Promise<void> {
		if (this.#loading || this.#loaded) return;
		this.#loaded = true;
		this.#loading = true;
		this.#tokenAtLoadStart = field.getToken();
		this.#editedDuringLoad = false;

		let loaded: string | null = null;
		const oldToken = read(oldTokenKey);
		if (oldToken) {
			// The write removes the old key once it has succeeded; a failed move is tried again next start.
			this.#writeToken(oldToken);
			loaded = oldToken;
		} else {
			if (oldToken === '') remove(oldTokenKey);
			try {
				loaded = await this.#commands.readGitToken();
				this.#knownToken = loaded ?? '';
			} catch (error) {
				// What the store holds is unknown (a locked keyring): the field keeps what it has and
				// no save writes the token this run, so a stored token is never overwritten unseen.
				console.warn('Could not read the Git token from the credential store:', error);
				this.#notices.token = { key: 'tokenUnreadable', detail: errorText(error) };
			}
		}

		const edited = this.#editedDuringLoad || field.getToken() !== this.#tokenAtLoadStart;
		this.#loading = false;
		if (loaded !== null && !edited && loaded !== field.getToken()) {
			field.onGitTokenChange(loaded);
		} else {
			field.save();
		}
	}

	/** Token writes go out one at a time, in order, so the store ends with the last value. */
	#writeToken(token: string): void {
		this.#knownToken = token;
		this.#writes = this.#writes.then(async () => {
			try {
				await this.#commands.writeGitToken(token);
				// An old key left behind must never be moved over a newer token later.
				if (read(oldTokenKey) !== null) remove(oldTokenKey);
				if (this.#notices.token?.key === 'tokenNotSaved') this.#notices.token = null;
			} catch (error) {
				console.warn('Could not write the Git token to the credential store:', error);
				this.#notices.token = { key: 'tokenNotSaved', detail: errorText(error) };
			}
		});
	}
}

const persistence = new SettingsPersistence({ readGitToken, writeGitToken, syncWorkspaceRoots, probeStorage });

/** Writes every key of the record and hands the theme to the layout; run after every change. */
export function persistSettings(settings: PersistedSettings): void {
	persistence.persistSettings(settings);
}

/** Brings the token in from the credential store once after mount, moving an old key first. */
export function loadGitToken(field: TokenField): Promise<void> {
	return persistence.loadGitToken(field);
}
