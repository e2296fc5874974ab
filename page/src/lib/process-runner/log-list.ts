/** One console line. Never changed after it has been added to a log. */
export interface LogEntry {
	type: 'info' | 'stdout' | 'stderr';
	content: string;
	timestamp: string;
}

/**
 * What a view reads of a project's log: a plain array satisfies it, and so does
 * the snapshot the log store hands out after every addition.
 */
export interface LogList extends Iterable<LogEntry> {
	readonly length: number;
	at(index: number): LogEntry | undefined;
}

/**
 * A fixed-length view onto a log's backing array. The backing array only ever
 * grows, so the first `length` entries of a snapshot never change: a snapshot is
 * as good as a copy of the list, at O(1) cost instead of O(n).
 */
export class LogSnapshot implements LogList {
	readonly #backing: readonly LogEntry[];
	readonly length: number;

	constructor(backing: readonly LogEntry[], length: number) {
		this.#backing = backing;
		this.length = length;
	}

	/** True when both snapshots read the same log, so the shorter one is a prefix of the longer. */
	sharesLogWith(other: unknown): boolean {
		return other instanceof LogSnapshot && other.#backing === this.#backing;
	}

	at(index: number): LogEntry | undefined {
		const i = index < 0 ? this.length + index : index;
		return i >= 0 && i < this.length ? this.#backing[i] : undefined;
	}

	*[Symbol.iterator](): Iterator<LogEntry> {
		for (let i = 0; i < this.length; i++) yield this.#backing[i];
	}

	toArray(): LogEntry[] {
		return this.#backing.slice(0, this.length);
	}
}

let stampSecond = Number.NaN;
let stampText = '';

/**
 * The time of day in the web view's default locale and time format. A flooding
 * child adds thousands of lines a second; the text changes only once a second.
 */
export function timeOfDay(): string {
	const now = Date.now();
	const second = Math.floor(now / 1000);
	if (second !== stampSecond) {
		stampSecond = second;
		stampText = new Date(now).toLocaleTimeString();
	}
	return stampText;
}
