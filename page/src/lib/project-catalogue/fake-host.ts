// A stand-in for the host's path and file commands over an in-memory folder tree,
// recording every call in order. Tests replace `$lib/host-bridge` with it.
import { afterEach, beforeEach, vi, type MockInstance } from 'vitest';

export type Entry = string | { folder: true };

export interface FakeHost {
	entries: Map<string, Entry>;
	calls: string[];
	/** Calls that fail: "join <path>", "exists <path>" or "read <path>" to the failure text. */
	failures: Map<string, string>;
	/** Calls held until the test releases them, by the same names. */
	gates: Map<string, Promise<void>>;
	joinPath(...parts: string[]): Promise<string>;
	exists(path: string): Promise<boolean>;
	readTextFile(path: string): Promise<string>;
}

export function createFakeHost(): FakeHost {
	const host: FakeHost = {
		entries: new Map(),
		calls: [],
		failures: new Map(),
		gates: new Map(),
		async joinPath(...parts) {
			const joined = parts.join('/');
			await step(`join ${joined}`);
			return joined;
		},
		async exists(path) {
			await step(`exists ${path}`);
			return host.entries.has(path);
		},
		async readTextFile(path) {
			await step(`read ${path}`);
			const entry = host.entries.get(path);
			if (entry === undefined) throw 'No such file or directory (os error 2)';
			if (typeof entry !== 'string') throw 'Is a directory (os error 21)';
			// Like the real reader: a leading byte-order mark is dropped.
			return entry.replace(/^\uFEFF/, '');
		}
	};
	async function step(call: string) {
		host.calls.push(call);
		await host.gates.get(call);
		const failure = host.failures.get(call);
		if (failure !== undefined) throw failure;
	}
	return host;
}

/** Puts a folder with the given entries (name to text, or a sub-folder) into the fake tree. */
export function addFolder(host: FakeHost, folder: string, entries: Record<string, Entry> = {}): void {
	host.entries.set(folder, { folder: true });
	for (const [name, entry] of Object.entries(entries)) host.entries.set(`${folder}/${name}`, entry);
}

export function gate(host: FakeHost, call: string): () => void {
	let release!: () => void;
	host.gates.set(call, new Promise<void>((resolve) => (release = resolve)));
	return release;
}

/**
 * Gives each test of the calling file a fresh host in `fake.host` and a silenced console, whose
 * spies it answers; the console is restored after each test.
 */
export function freshHostPerTest(fake: { host: FakeHost }) {
	const spies = {} as { log: MockInstance<Console['log']>; errors: MockInstance<Console['error']> };
	beforeEach(() => {
		fake.host = createFakeHost();
		spies.log = vi.spyOn(console, 'log').mockImplementation(() => {});
		spies.errors = vi.spyOn(console, 'error').mockImplementation(() => {});
	});
	afterEach(() => vi.restoreAllMocks());
	return spies;
}
