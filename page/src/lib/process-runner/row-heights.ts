import { LogSnapshot, type LogEntry, type LogList } from './log-list';

/** What the console's layout gives a row, read from the web view. */
export interface RowMetrics {
	/** Characters of the monospaced font that fit on one line of the text column. */
	charsPerLine: number;
	/** Height of a row whose text takes one line. */
	oneLine: number;
	/** Height of one line of text. */
	lineHeight: number;
	/** Space between two rows. */
	gap: number;
	/** Room the prompt mark and its margin take, in characters. */
	promptChars: number;
}

// Rows are summed in blocks, so that finding a row's place costs a search over blocks and a walk
// inside one block, and a long log keeps only a few numbers per block.
const blockShift = 7;
const blockSize = 1 << blockShift;

/** How a row's text lies in the text column. */
interface TextExtent {
	/** Lines it takes. */
	lines: number;
	/** Length of its longest piece between line breaks, the lead included. */
	longest: number;
}

/**
 * How a row's text lies with `charsPerLine` characters a line: the text is a blank and the
 * content (`text` from `start` to `end`), its line breaks kept and long lines broken anywhere. A
 * final line break adds no line.
 */
function textExtent(text: string, start: number, end: number, lead: number, charsPerLine: number): TextExtent {
	let lines = 0;
	let extra = lead;
	let longest = 0;
	for (;;) {
		let stop = text.indexOf('\n', start);
		if (stop >= end) stop = -1;
		const length = (stop < 0 ? end : stop) - start + extra;
		if (length > longest) longest = length;
		lines += length <= charsPerLine ? 1 : Math.ceil(length / charsPerLine);
		if (stop < 0 || stop + 1 === end) return { lines, longest };
		start = stop + 1;
		extra = 0;
	}
}

const dollar = 36;

/** A row's estimated height, and its longest piece of text between line breaks. */
interface Estimate {
	height: number;
	longest: number;
}

function estimateText(type: string, text: string, start: number, end: number, metrics: RowMetrics): Estimate {
	const prompt = type === 'info' && end > start && text.charCodeAt(start) === dollar;
	const lead = 1 + (prompt ? metrics.promptChars : 0);
	const { lines, longest } = textExtent(text, start, end, lead, Math.max(1, metrics.charsPerLine));
	const height = lines === 1 ? metrics.oneLine : Math.max(metrics.oneLine, lines * metrics.lineHeight);
	return { height, longest };
}

function estimateEntry(entry: LogEntry, metrics: RowMetrics): Estimate {
	const content = typeof entry.content === 'string' ? entry.content : '';
	return estimateText(entry.type, content, 0, content.length, metrics);
}

/** The estimated height of a row's own box, without the gap before it. */
export function estimateRow(entry: LogEntry, metrics: RowMetrics): number {
	return estimateEntry(entry, metrics).height;
}

/** The estimate of row `index` of `list`; a log kept as data is read without an entry per row. */
function estimateAt(list: LogList, index: number, metrics: RowMetrics): Estimate {
	const lines = list instanceof LogSnapshot ? list.lines : undefined;
	if (!lines) return estimateEntry(list.at(index) as LogEntry, metrics);
	return estimateText(lines.type(index), lines.text(index), lines.textStart(index), lines.textEnd(index), metrics);
}

/**
 * The heights of a log's rows: estimated from each entry's text and the layout's metrics, and
 * corrected by the heights the web view gives the rows it has drawn. Answers where a row starts
 * and which row lies at a height, in time that grows with the log's length only by a search.
 */
export class RowHeights {
	#list: LogList = [];
	#count = 0;
	#metrics: RowMetrics;
	// Per block: the estimated heights of its rows with their gaps, the corrections of its drawn
	// rows, and its longest piece of text between line breaks (blocks whose pieces all fit on a
	// line keep their heights when the width changes).
	#estimated = new Float64Array(64);
	#corrected = new Float64Array(64);
	#longest = new Int32Array(64);
	// Where each block starts; valid for the blocks before #startsValid.
	#starts = new Float64Array(65);
	#startsValid = 1;
	#measured = new Map<number, number>();

	constructor(metrics: RowMetrics) {
		this.#metrics = { ...metrics };
	}

	get count(): number {
		return this.#count;
	}

	get list(): LogList {
		return this.#list;
	}

	get metrics(): RowMetrics {
		return this.#metrics;
	}

	/** Heights for another log; the rows of the old one are forgotten. */
	reset(list: LogList): void {
		this.#list = list;
		this.#count = 0;
		this.#estimated.fill(0);
		this.#corrected.fill(0);
		this.#longest.fill(0);
		this.#startsValid = 1;
		this.#measured.clear();
		this.extend(list);
	}

	/** Takes in the rows a longer list of the same log adds. */
	extend(list: LogList): void {
		this.#list = list;
		const end = list.length;
		if (end <= this.#count) return;
		this.#grow((end >> blockShift) + 1);
		const metrics = this.#metrics;
		let block = this.#count >> blockShift;
		this.#startsValid = Math.min(this.#startsValid, block + 1);
		let sum = this.#estimated[block];
		let longest = this.#longest[block];
		for (let i = this.#count; i < end; i++) {
			const b = i >> blockShift;
			if (b !== block) {
				this.#estimated[block] = sum;
				this.#longest[block] = longest;
				block = b;
				sum = 0;
				longest = 0;
			}
			const estimate = estimateAt(list, i, metrics);
			sum += estimate.height + (i > 0 ? metrics.gap : 0);
			if (estimate.longest > longest) longest = estimate.longest;
		}
		this.#estimated[block] = sum;
		this.#longest[block] = longest;
		this.#count = end;
	}

	/**
	 * New metrics: measured heights are forgotten, and blocks whose rows may now take another
	 * number of lines are estimated again. Answers whether any height changed.
	 */
	setMetrics(metrics: RowMetrics): boolean {
		const old = this.#metrics;
		const same =
			old.oneLine === metrics.oneLine &&
			old.lineHeight === metrics.lineHeight &&
			old.gap === metrics.gap &&
			old.promptChars === metrics.promptChars;
		if (same && old.charsPerLine === metrics.charsPerLine) return false;
		this.#metrics = { ...metrics };
		const fits = Math.min(old.charsPerLine, metrics.charsPerLine);
		const blocks = this.#blocks();
		for (let b = 0; b < blocks; b++) {
			if (same && this.#longest[b] <= fits && this.#corrected[b] === 0) continue;
			this.#estimateBlock(b);
			this.#corrected[b] = 0;
			this.#startsValid = Math.min(this.#startsValid, b + 1);
		}
		this.#measured.clear();
		return true;
	}

	/** The height of row `index` with the gap before it. */
	height(index: number): number {
		const measured = this.#measured.get(index);
		const box = measured ?? estimateAt(this.#list, index, this.#metrics).height;
		return box + (index > 0 ? this.#metrics.gap : 0);
	}

	/** Where row `index` starts (the top of the gap before it); `count` gives the total. */
	offsetOf(index: number): number {
		const i = Math.max(0, Math.min(index, this.#count));
		const block = i >> blockShift;
		let offset = this.#blockStart(block);
		for (let j = block << blockShift; j < i; j++) offset += this.height(j);
		return offset;
	}

	get total(): number {
		if (this.#count === 0) return 0;
		const last = (this.#count - 1) >> blockShift;
		return this.#blockStart(last) + this.#estimated[last] + this.#corrected[last];
	}

	/** The row whose height holds `offset`, the first or last row beyond either end. */
	indexAt(offset: number): number {
		if (this.#count === 0) return 0;
		const blocks = this.#blocks();
		this.#blockStart(blocks - 1);
		let low = 0;
		let high = blocks - 1;
		while (low < high) {
			const mid = (low + high + 1) >> 1;
			if (this.#starts[mid] <= offset) low = mid;
			else high = mid - 1;
		}
		let top = this.#starts[low];
		const end = Math.min(this.#count, (low + 1) << blockShift);
		for (let i = low << blockShift; i < end; i++) {
			top += this.height(i);
			if (top > offset) return i;
		}
		return end - 1;
	}

	/** The web view gave row `index` this height (without the gap); answers the change. */
	measure(index: number, box: number): number {
		if (index >= this.#count || !(box > 0)) return 0;
		const before = this.height(index);
		const estimate = estimateAt(this.#list, index, this.#metrics).height;
		if (Math.abs(box - estimate) < 0.01) this.#measured.delete(index);
		else this.#measured.set(index, box);
		const change = this.height(index) - before;
		if (change !== 0) {
			const block = index >> blockShift;
			this.#corrected[block] += change;
			this.#startsValid = Math.min(this.#startsValid, block + 1);
		}
		return change;
	}

	#blocks(): number {
		return this.#count === 0 ? 0 : ((this.#count - 1) >> blockShift) + 1;
	}

	#estimateBlock(block: number): void {
		const end = Math.min(this.#count, (block + 1) << blockShift);
		let sum = 0;
		let longest = 0;
		for (let i = block << blockShift; i < end; i++) {
			const estimate = estimateAt(this.#list, i, this.#metrics);
			sum += estimate.height + (i > 0 ? this.#metrics.gap : 0);
			if (estimate.longest > longest) longest = estimate.longest;
		}
		this.#estimated[block] = sum;
		this.#longest[block] = longest;
	}

	#blockStart(block: number): number {
		while (this.#startsValid <= block) {
			const b = this.#startsValid - 1;
			this.#starts[b + 1] = this.#starts[b] + this.#estimated[b] + this.#corrected[b];
			this.#startsValid++;
		}
		return this.#starts[block];
	}

	#grow(blocks: number): void {
		if (blocks <= this.#estimated.length) return;
		let size = this.#estimated.length;
		while (size < blocks) size *= 2;
		const grown = (old: Float64Array, length: number) => {
			const next = new Float64Array(length);
			next.set(old);
			return next;
		};
		this.#estimated = grown(this.#estimated, size);
		this.#corrected = grown(this.#corrected, size);
		this.#starts = grown(this.#starts, size + 1);
		const longest = new Int32Array(size);
		longest.set(this.#longest);
		this.#longest = longest;
	}
}
