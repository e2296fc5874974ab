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

const typeCodes: Record<string, number> = { info: 0, stdout: 1, stderr: 2 };
const codeTypes = ['info', 'stdout', 'stderr'] as const;
// Types outside the three are kept aside, by line.
const otherType = 255;

// Lines are kept in blocks of this many; a full block's contents become one string.
const blockShift = 10;
const blockSize = 1 << blockShift;

/**
 * The lines of one log, kept as data rather than as an object per line: the contents of each
 * full block of lines joined into one string with where each line ends, one byte per line for
 * its type, and the times of day as runs (a flood's lines share their second). A line costs
 * little more than its text, and the collector has a few objects per thousand lines to trace.
 * Lines are only ever added.
 */
export class LogLines {
	#length = 0;
	#texts: string[] = [];
	#ends: Uint32Array[] = [];
	// Contents of the block being filled.
	#open: string[] = [];
	#types = new Uint8Array(blockSize);
	#otherTypes = new Map<number, string>();
	// Line numbers where a time of day begins to apply, ascending, and those times.
	#stampStarts: number[] = [];
	#stamps: string[] = [];

	get length(): number {
		return this.#length;
	}

	push(entry: LogEntry): void {
		this.pushLine(entry.type, entry.content, entry.timestamp);
	}

	/** Adds one line from its parts, without an entry object for it. */
	pushLine(type: LogEntry['type'], content: string, timestamp: string): void {
		const index = this.#length;
		if (index === this.#types.length) {
			const types = new Uint8Array(index * 2);
			types.set(this.#types);
			this.#types = types;
		}
		const code = typeCodes[type];
		if (code === undefined) {
			this.#types[index] = otherType;
			this.#otherTypes.set(index, type);
		} else {
			this.#types[index] = code;
		}
		const stamps = this.#stamps;
		if (stamps.length === 0 || stamps[stamps.length - 1] !== timestamp) {
			this.#stampStarts.push(index);
			stamps.push(timestamp);
		}
		this.#open.push(String(content));
		this.#length = index + 1;
		if (this.#open.length === blockSize) this.#seal();
	}

	#seal(): void {
		const ends = new Uint32Array(blockSize);
		let end = 0;
		this.#open.forEach((content, i) => {
			end += content.length;
			ends[i] = end;
		});
		this.#texts.push(this.#open.join(''));
		this.#ends.push(ends);
		this.#open = [];
	}

	type(index: number): LogEntry['type'] {
		const code = this.#types[index];
		return code === otherType ? (this.#otherTypes.get(index) as LogEntry['type']) : codeTypes[code];
	}

	content(index: number): string {
		const block = index >> blockShift;
		const i = index & (blockSize - 1);
		if (block === this.#texts.length) return this.#open[i];
		const ends = this.#ends[block];
		return this.#texts[block].slice(i === 0 ? 0 : ends[i - 1], ends[i]);
	}

	/**
	 * The string that holds line `index`'s content, from `textStart` to `textEnd`: reading a line
	 * this way makes no string of its own.
	 */
	text(index: number): string {
		const block = index >> blockShift;
		return block === this.#texts.length ? this.#open[index & (blockSize - 1)] : this.#texts[block];
	}

	textStart(index: number): number {
		const block = index >> blockShift;
		const i = index & (blockSize - 1);
		return block === this.#texts.length || i === 0 ? 0 : this.#ends[block][i - 1];
	}

	textEnd(index: number): number {
		const block = index >> blockShift;
		const i = index & (blockSize - 1);
		return block === this.#texts.length ? this.#open[i].length : this.#ends[block][i];
	}

	timestamp(index: number): string {
		const starts = this.#stampStarts;
		let low = 0;
		let high = starts.length - 1;
		while (low < high) {
			const mid = (low + high + 1) >> 1;
			if (starts[mid] <= index) low = mid;
			else high = mid - 1;
		}
		return this.#stamps[low];
	}

	/** Line `index` as an entry, made anew on each call; undefined outside the log. */
	at(index: number): LogEntry | undefined {
		if (!(index >= 0 && index < this.#length)) return undefined;
		return { type: this.type(index), content: this.content(index), timestamp: this.timestamp(index) };
	}
}

/**
 * A fixed-length view onto a log's lines. The lines only ever grow, so the first
 * `length` entries of a snapshot never change: a snapshot is as good as a copy of
 * the list, at O(1) cost instead of O(n).
 */
export class LogSnapshot implements LogList {
	readonly #backing: LogLines | readonly LogEntry[];
	readonly length: number;

	constructor(backing: LogLines | readonly LogEntry[], length: number) {
		this.#backing = backing;
		this.length = length;
	}

	/** The log this snapshot reads, the same object for every snapshot of it. */
	get log(): object {
		return this.#backing;
	}

	/** The lines it reads when they are kept as data, for reading them without entries. */
	get lines(): LogLines | undefined {
		return this.#backing instanceof LogLines ? this.#backing : undefined;
	}

	/** True when both snapshots read the same log, so the shorter one is a prefix of the longer. */
	sharesLogWith(other: unknown): boolean {
		return other instanceof LogSnapshot && other.#backing === this.#backing;
	}

	at(index: number): LogEntry | undefined {
		const i = index < 0 ? this.length + index : index;
		return i >= 0 && i < this.length ? this.#backing.at(i) : undefined;
	}

	*[Symbol.iterator](): Iterator<LogEntry> {
		for (let i = 0; i < this.length; i++) yield this.#backing.at(i) as LogEntry;
	}

	toArray(): LogEntry[] {
		return [...this];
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
