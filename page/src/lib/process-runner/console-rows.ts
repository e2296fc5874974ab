import { mergeClasses } from '$lib/page-frame';
import { LogSnapshot, type LogEntry, type LogList } from './log-list';
import { RowHeights, maxScrollHeight, viewPosition, type RowMetrics } from './row-heights';

// Rows are drawn for the visible part of the console and this much more on either side (a
// viewport's height, at least this many pixels), so that a short scroll finds its rows drawn.
const minOverscan = 800;
// Rows this far beyond the view are drawn at once; the rest of the overscan comes this many rows
// a frame, so that a view that comes to rest costs no frame of its own.
const jumpOverscan = 100;
const fillRows = 8;
// However far the estimates are off, no more rows than this are drawn at once.
const maxDrawn = 400;
// Until the web view has laid the console out, it is taken as this tall, its rows as these.
const fallbackViewport = 480;
const fallbackMetrics: RowMetrics = { charsPerLine: 80, oneLine: 22.75, lineHeight: 22.75, gap: 4, promptChars: 3 };

// What a user does to scroll the console.
const userScrolls = ['wheel', 'pointerdown', 'keydown', 'touchstart'] as const;

const rowClass = 'flex gap-3 leading-relaxed';
const timeClass = 'text-[10px] text-zinc-600 tabular-nums pt-1 select-none shrink-0 whitespace-nowrap';

const textClasses = {
	stderr: mergeClasses('whitespace-pre-wrap break-all flex-1', 'text-rose-400'),
	info: mergeClasses('whitespace-pre-wrap break-all flex-1', 'text-sky-400 font-bold'),
	other: mergeClasses('whitespace-pre-wrap break-all flex-1', 'text-zinc-300')
};

type RowKind = 'stderr' | 'info' | 'prompt' | 'other';

function kindOf(entry: LogEntry): RowKind {
	if (entry.type === 'stderr') return 'stderr';
	if (entry.type !== 'info') return 'other';
	return typeof entry.content === 'string' && entry.content.startsWith('$') ? 'prompt' : 'info';
}

function textClass(kind: RowKind): string {
	return kind === 'prompt' ? textClasses.info : textClasses[kind];
}

function promptMark(): HTMLElement {
	const mark = document.createElement('span');
	mark.className = 'text-zinc-500 opacity-50 mr-2';
	mark.textContent = '❯';
	return mark;
}

// One finished row per kind; a new row is a deep copy with its two texts set.
const templates = new Map<RowKind, HTMLElement>();

function template(kind: RowKind): HTMLElement {
	let row = templates.get(kind);
	if (row) return row;
	row = document.createElement('div');
	row.className = `console-row ${rowClass}`;
	const time = document.createElement('span');
	time.className = `${timeClass} console-time`;
	const text = document.createElement('span');
	text.className = textClass(kind);
	if (kind === 'prompt') text.append(promptMark());
	row.append(time, text);
	templates.set(kind, row);
	return row;
}

// A flood's rows share their time of day; its bracketed text is made once per second, not per row.
let lastStamp: string | undefined;
let lastStampText = '[]';

function stampText(timestamp: string | undefined): string {
	if (timestamp !== lastStamp) {
		lastStamp = timestamp;
		lastStampText = `[${timestamp ?? ''}]`;
	}
	return lastStampText;
}

function createRow(entry: LogEntry, index: number, fadeIn: boolean): HTMLElement {
	const row = template(kindOf(entry)).cloneNode(true) as HTMLElement;
	row.dataset.index = String(index);
	if (fadeIn) row.classList.add('console-row-enter');
	// Appending strings makes the text nodes without a script object for each.
	(row.firstChild as HTMLElement).append(stampText(entry.timestamp));
	(row.lastChild as HTMLElement).append(` ${entry.content ?? ''}`);
	return row;
}

/** Makes an existing row show another entry, without animation. */
function fillRow(row: HTMLElement, entry: LogEntry): void {
	const kind = kindOf(entry);
	const time = row.firstElementChild as HTMLElement;
	const text = row.lastElementChild as HTMLElement;
	row.classList.remove('console-row-enter');
	time.textContent = stampText(entry.timestamp);
	text.className = textClass(kind);
	text.replaceChildren();
	if (kind === 'prompt') text.append(promptMark());
	text.append(` ${entry.content ?? ''}`);
}

let timeSamples: string[] | undefined;

/** The widest times of day a row can show: every hour, in English and Japanese, 12 and 24 hours. */
function timeSampleTexts(): string[] {
	if (timeSamples) return timeSamples;
	const texts = new Set<string>();
	for (const locale of [undefined, 'en-US', 'ja-JP']) {
		for (const hour12 of [undefined, true, false]) {
			// One formatter for the 24 hours: toLocaleTimeString builds a new one per call.
			const format = new Intl.DateTimeFormat(locale, {
				hour: 'numeric',
				minute: 'numeric',
				second: 'numeric',
				...(hour12 === undefined ? {} : { hour12 })
			});
			for (let hour = 0; hour < 24; hour++) texts.add(`[${format.format(new Date(2000, 0, 1, hour, 59, 59))}]`);
		}
	}
	timeSamples = [...texts];
	return timeSamples;
}

/**
 * Hidden elements styled as rows, from which the layout's metrics are read: the widest time
 * text, the width of the text column and of a character, the height of a one-line row, the room
 * of the prompt mark in a command's bold line. It sits in a box of no height beside the rows, so
 * that it is laid out, with the fonts the rows use, while the log is still empty; the box clips
 * it, so that it adds nothing to the body's scroll height.
 */
function makeProbe(): HTMLElement {
	const box = document.createElement('div');
	box.setAttribute('aria-hidden', 'true');
	box.style.cssText = 'position:relative;height:0;overflow:hidden';
	const probe = document.createElement('div');
	probe.style.cssText = 'position:absolute;top:0;left:0;right:0;visibility:hidden;pointer-events:none';
	const times = document.createElement('div');
	times.className = timeClass;
	times.style.cssText = 'position:absolute;width:max-content';
	for (const text of timeSampleTexts()) {
		const line = document.createElement('div');
		line.textContent = text;
		times.append(line);
	}
	const sampleRow = (kind: RowKind) => {
		const row = document.createElement('div');
		row.className = rowClass;
		const time = document.createElement('span');
		time.className = `${timeClass} console-time`;
		time.textContent = '[]';
		const text = document.createElement('span');
		text.className = textClass(kind);
		if (kind === 'prompt') text.append(promptMark());
		const sample = document.createElement('span');
		sample.style.whiteSpace = 'nowrap';
		sample.textContent = '0'.repeat(16);
		text.append(sample);
		row.append(time, text);
		return row;
	};
	probe.append(times, sampleRow('other'), sampleRow('prompt'));
	box.append(probe);
	return box;
}

/**
 * Keeps a console body's rows in step with a log, drawing only the rows in and near its view.
 * The log stays data: each row's height is estimated from its text, corrected once the web view
 * has drawn it, and the body scrolls a box as tall as all rows, or a shorter one whose positions
 * map onto the log when the log is taller than the web view can lay out. Work is batched to
 * animation frames: however many lists arrive in between, only the newest is drawn.
 */
export class ConsoleRows {
	#body: HTMLElement | null = null;
	#spacer: HTMLElement | null = null;
	#rowsBox: HTMLElement | null = null;
	#probe: HTMLElement | null = null;
	#list: LogList = [];
	#drawnList: LogList | null = null;
	#heights = new RowHeights(fallbackMetrics);
	// Heights of the logs shown before, so that going back to a long log costs no new estimate
	// of all its rows.
	#known = new WeakMap<object, RowHeights>();
	// Rows for the positions #first.. in the rows box, in order.
	#rows: HTMLElement[] = [];
	#first = 0;
	// Positions below this existed when the console was last drawn; only rows beyond fade in.
	#seen = 0;
	#frame = 0;
	#afterDraw: () => void;
	#metricsStale = true;
	// The body changed its size since the last draw.
	#resized = false;
	#measureAll = false;
	#padding = 16;
	#viewport = 0;
	#spacerHeight = -1;
	// Where the view's top stands in the height of all rows plus the padding, and the body's
	// scroll position it was worked out from.
	#position = 0;
	#lastScrollTop = 0;
	#resizes: ResizeObserver | null = null;
	// Whether the last scroll was ours, to the newest line, with no scrolling by the user since.
	#following = false;
	// Frames in a row in which a console that follows stood still short of the bottom.
	#stalledFrames = 0;

	constructor(afterDraw: () => void) {
		this.#afterDraw = afterDraw;
	}

	attach(body: HTMLElement, spacer: HTMLElement, rowsBox: HTMLElement): void {
		this.#body = body;
		this.#spacer = spacer;
		this.#rowsBox = rowsBox;
		this.#probe = makeProbe();
		spacer.before(this.#probe);
		body.addEventListener('scroll', this.#scrolled, { passive: true });
		for (const name of userScrolls) body.addEventListener(name, this.#userScrolled, { passive: true });
		if (typeof ResizeObserver === 'function') {
			// Called when the web view has just laid the page out, so reading sizes forces nothing.
			this.#resizes = new ResizeObserver(() => {
				this.#metricsStale = true;
				this.#resized = true;
				this.#schedule();
			});
			this.#resizes.observe(body);
		}
		this.#schedule();
	}

	detach(): void {
		if (this.#frame) cancelAnimationFrame(this.#frame);
		this.#frame = 0;
		this.#resizes?.disconnect();
		this.#resizes = null;
		this.#body?.removeEventListener('scroll', this.#scrolled);
		for (const name of userScrolls) this.#body?.removeEventListener(name, this.#userScrolled);
		this.#probe?.remove();
		this.#body = this.#spacer = this.#rowsBox = this.#probe = null;
	}

	show(list: LogList): void {
		this.#list = list;
		this.#schedule();
	}

	#scrolled = () => this.#schedule();

	#userScrolled = () => {
		this.#following = false;
	};

	#schedule(): void {
		if (this.#frame || !this.#body) return;
		this.#frame = requestAnimationFrame(() => {
			this.#frame = 0;
			this.#draw();
		});
	}

	/** Reads the layout's metrics from the probe; false while nothing is laid out. */
	#readMetrics(): boolean {
		const probe = this.#probe!.firstElementChild as HTMLElement;
		const [times, row, promptRow] = probe.children as unknown as HTMLElement[];
		const widest = times.getBoundingClientRect().width;
		if (!(widest > 0)) return false;
		const time = row.firstElementChild as HTMLElement;
		const text = row.lastElementChild as HTMLElement;
		const sample = text.lastElementChild as HTMLElement;
		const mark = promptRow.lastElementChild!.firstElementChild as HTMLElement;
		const oneLine = row.getBoundingClientRect().height;
		const charWidth = sample.getBoundingClientRect().width / 16;
		// The time column fits the widest time of day, so that no time wraps; the text column is
		// what the time column leaves, read without laying the probe out again.
		const timeWidth = Math.max(Math.ceil(widest), parseFloat(getComputedStyle(time).minWidth) || 0);
		const textWidth = text.getBoundingClientRect().width - (timeWidth - time.getBoundingClientRect().width);
		const timeVar = `${Math.ceil(widest)}px`;
		if (this.#body!.style.getPropertyValue('--console-time-width') !== timeVar) this.#body!.style.setProperty('--console-time-width', timeVar);
		if (!(charWidth > 0) || !(oneLine > 0)) return false;
		const markStyle = getComputedStyle(mark);
		this.#padding = parseFloat(getComputedStyle(this.#body!).paddingTop) || 0;
		const changed = this.#heights.setMetrics({
			charsPerLine: Math.max(1, Math.floor(textWidth / charWidth + 0.001)),
			oneLine,
			lineHeight: parseFloat(getComputedStyle(text).lineHeight) || oneLine,
			gap: parseFloat(getComputedStyle(this.#rowsBox!).rowGap) || 0,
			promptChars: (mark.getBoundingClientRect().width + (parseFloat(markStyle.marginRight) || 0)) / charWidth
		});
		if (changed) this.#measureAll = true;
		return true;
	}

	/** The heights for `list`: those of the log shown now or before when it is the same log. */
	#heightsFor(list: LogList): RowHeights {
		const continues = (heights: RowHeights) =>
			list instanceof LogSnapshot && list.sharesLogWith(heights.list) && list.length >= heights.count;
		if (continues(this.#heights)) return this.#heights;
		const log = list instanceof LogSnapshot ? list.log : undefined;
		const known = log && this.#known.get(log);
		if (known && continues(known)) {
			known.setMetrics(this.#heights.metrics);
			return known;
		}
		const heights = new RowHeights(this.#heights.metrics);
		heights.reset(list);
		if (log) this.#known.set(log, heights);
		return heights;
	}

	#draw(): void {
		const body = this.#body;
		const spacer = this.#spacer;
		if (!body || !spacer) return;
		const list = this.#list;
		const changed = list !== this.#drawnList;
		// Read what the last frame laid out before anything is changed.
		const scrollTop = body.scrollTop;
		if (this.#metricsStale) {
			this.#viewport = body.clientHeight;
			this.#metricsStale = !this.#readMetrics();
		}
		const viewport = this.#viewport || fallbackViewport;
		const maxScroll = this.#spacerHeight + 2 * this.#padding - viewport;

		if (changed) {
			const heights = this.#heightsFor(list);
			if (heights !== this.#heights) this.#showOther(list, heights);
			else heights.extend(list);
			this.#drawnList = list;
			spacer.dataset.rows = String(list.length);
		}
		const heights = this.#heights;
		const total = heights.total;
		const height = Math.min(total, maxScrollHeight);
		if (height !== this.#spacerHeight) {
			spacer.style.height = `${height}px`;
			this.#spacerHeight = height;
		}
		const maxFull = total + 2 * this.#padding - viewport;
		// A log that fits the web view scrolls as it is; a taller one maps the body's positions.
		this.#position =
			total <= maxScrollHeight
				? scrollTop
				: viewPosition(this.#position, this.#lastScrollTop, scrollTop, maxScroll, maxFull, viewport);
		const lastScrollTop = this.#lastScrollTop;
		this.#lastScrollTop = scrollTop;

		this.#placeRows(viewport);
		const fresh = this.#measureAll ? this.#rows : this.#rows.filter((row) => !row.dataset.measured);
		this.#measureAll = false;
		if (fresh.length) this.#correct(fresh, scrollTop, maxFull);
		this.#seen = list.length;
		// A body that got shorter leaves the newest line below the view; one that follows it
		// scrolls on to it.
		const resized = this.#resized;
		this.#resized = false;
		if (changed || (resized && this.#following)) {
			this.#afterDraw();
			this.#following = true;
			this.#stalledFrames = 0;
			this.#schedule();
		} else if (this.#following) {
			this.#finishFollowing(body, scrollTop, lastScrollTop);
		}
	}

	/**
	 * The web view's smooth scroll to the newest line, restarted by each correction, sometimes stops
	 * short of it on a busy machine and moves no more. A console that follows and has stood still
	 * short of the bottom for two frames takes the rest of the way at once.
	 */
	#finishFollowing(body: HTMLElement, scrollTop: number, lastScrollTop: number): void {
		if (scrollTop + body.clientHeight >= body.scrollHeight - 1) {
			this.#stalledFrames = 0;
			return;
		}
		this.#stalledFrames = scrollTop === lastScrollTop ? this.#stalledFrames + 1 : 0;
		if (this.#stalledFrames >= 2) {
			body.scrollTop = body.scrollHeight;
			this.#stalledFrames = 0;
		}
		this.#schedule();
	}

	/** Another log: rows keep their positions and show the new entries there, without animation. */
	#showOther(list: LogList, heights: RowHeights): void {
		this.#heights = heights;
		heights.extend(list);
		const kept = Math.max(0, Math.min(this.#rows.length, list.length - this.#first));
		for (const row of this.#rows.splice(kept)) row.remove();
		this.#rows.forEach((row, i) => {
			fillRow(row, list.at(this.#first + i) as LogEntry);
			delete row.dataset.measured;
		});
		this.#seen = Math.min(this.#seen, list.length);
	}

	/** The rows from `overscan` above the view to `overscan` below it, at most `maxDrawn`. */
	#range(viewport: number, overscan: number): [number, number] {
		const heights = this.#heights;
		if (heights.count === 0) return [0, -1];
		const top = this.#position - this.#padding;
		let first = heights.indexAt(Math.max(0, top - overscan));
		let last = heights.indexAt(top + viewport + overscan);
		if (last - first >= maxDrawn) {
			first = Math.max(first, heights.indexAt(top) - maxDrawn / 4);
			last = Math.min(last, first + maxDrawn - 1);
		}
		return [first, last];
	}

	/** Draws the rows in and near the view and removes the others. */
	#placeRows(viewport: number): void {
		const rowsBox = this.#rowsBox!;
		let [first, last] = this.#range(viewport, Math.max(viewport, minOverscan));
		const drawnLast = this.#first + this.#rows.length - 1;
		if (last < this.#first || first > drawnLast) {
			// No drawn row stays: the view jumped, or a flood moved it on. Only the rows in sight
			// are drawn now and those around them a frame later, so that a view that moves every
			// frame costs no more rows than it shows.
			if (last >= first) {
				[first, last] = this.#range(viewport, jumpOverscan);
				this.#schedule();
			}
			rowsBox.replaceChildren();
			this.#rows = [];
			this.#first = first;
		} else {
			for (const row of this.#rows.splice(last - this.#first + 1)) row.remove();
			for (const row of this.#rows.splice(0, Math.max(0, first - this.#first))) row.remove();
			this.#first = Math.max(first, this.#first);
			[first, last] = this.#fill(first, last, viewport);
		}
		const list = this.#list;
		if (this.#first > first) {
			const before: HTMLElement[] = [];
			for (let i = first; i < this.#first; i++) before.push(createRow(list.at(i) as LogEntry, i, i >= this.#seen));
			rowsBox.prepend(...before);
			this.#rows.unshift(...before);
			this.#first = first;
		}
		const after: HTMLElement[] = [];
		for (let i = this.#first + this.#rows.length; i <= last; i++) after.push(createRow(list.at(i) as LogEntry, i, i >= this.#seen));
		if (after.length) {
			rowsBox.append(...after);
			this.#rows.push(...after);
		}
		this.#moveRowsBox();
	}

	/**
	 * The rows to draw this frame within `first`..`last`: those drawn already and those in sight,
	 * and at most `fillRows` more towards either end; the rest a later frame.
	 */
	#fill(first: number, last: number, viewport: number): [number, number] {
		const [sightFirst, sightLast] = this.#range(viewport, jumpOverscan);
		let low = Math.max(first, this.#rows.length ? Math.min(this.#first, sightFirst) : sightFirst);
		let high = Math.min(last, this.#rows.length ? Math.max(this.#first + this.#rows.length - 1, sightLast) : sightLast);
		for (let budget = fillRows; budget > 0 && (low > first || high < last); ) {
			if (high < last) {
				high++;
				budget--;
			}
			if (budget > 0 && low > first) {
				low--;
				budget--;
			}
		}
		if (low > first || high < last) this.#schedule();
		return [low, high];
	}

	#moveRowsBox(): void {
		const heights = this.#heights;
		const gap = this.#first > 0 ? heights.metrics.gap : 0;
		const top = heights.offsetOf(this.#first) + gap - this.#position + this.#lastScrollTop;
		this.#rowsBox!.style.transform = `translateY(${top}px)`;
	}

	/**
	 * Takes the heights the web view gave the new rows. Rows above the view that turned out
	 * taller or shorter than estimated would move what the user looks at; the view moves with
	 * them, and a console that follows the newest line follows it on.
	 */
	#correct(rows: HTMLElement[], scrollTop: number, maxFull: number): void {
		const heights = this.#heights;
		const top = this.#position - this.#padding;
		const anchor = heights.indexAt(top);
		const anchorOffset = heights.offsetOf(anchor);
		const atBottom = this.#position >= maxFull - 0.5;
		let changes = 0;
		for (const row of rows) {
			row.dataset.measured = '';
			changes += Math.abs(heights.measure(Number(row.dataset.index), row.getBoundingClientRect().height));
		}
		if (changes === 0) return;
		const total = heights.total;
		const height = Math.min(total, maxScrollHeight);
		if (height !== this.#spacerHeight) {
			this.#spacer!.style.height = `${height}px`;
			this.#spacerHeight = height;
		}
		const shift = heights.offsetOf(anchor) - anchorOffset;
		if (total <= maxScrollHeight) {
			if (shift !== 0 && !this.#following) {
				this.#body!.scrollTop = scrollTop + shift;
				this.#position = this.#lastScrollTop = scrollTop + shift;
			}
			if (this.#following) this.#afterDraw();
		} else {
			const newMax = total + 2 * this.#padding - (this.#viewport || fallbackViewport);
			this.#position = atBottom ? newMax : Math.min(newMax, Math.max(0, this.#position + shift));
		}
		this.#moveRowsBox();
		// The rows drawn may no longer cover the view.
		this.#schedule();
	}
}
