import type { LogEntry, LogList } from './log-list';
import { RowFactory } from './row-factory';
import type { RowHeights } from './row-heights';

// Rows are drawn for the visible part of the console and this much more on either side (a
// viewport's height, at least this many pixels), so that a short scroll finds its rows drawn.
const minOverscan = 800;
// Rows this far beyond the view are drawn at once; the rest of the overscan comes this many rows
// a frame, so that a view that comes to rest costs no frame of its own.
const jumpOverscan = 100;
const fillRows = 8;
// However far the estimates are off, no more rows than this are drawn at once.
const maxDrawn = 400;

/** Where the view stands, as the window needs it to place the rows. */
export interface View {
	/** The view's top in the height of all rows plus the padding. */
	position: number;
	/** The body's scroll position the position was worked out from. */
	scrollTop: number;
	padding: number;
	viewport: number;
}

/**
 * The rows drawn in a console's rows box: those in and near the view, for consecutive positions
 * of the log, made, moved and removed as the view moves and the log grows. `more` asks for
 * another frame when some rows are left for it.
 */
export class RowWindow {
	#box: HTMLElement | null = null;
	#more: () => void;
	#factory = new RowFactory();
	// Rows for the positions #first.. in the rows box, in order.
	#rows: HTMLElement[] = [];
	#first = 0;
	// Positions below this existed when the console was last drawn; only rows beyond fade in.
	#seen = 0;

	constructor(more: () => void) {
		this.#more = more;
	}

	/** The rows box the rows go into; null while the console is not in the page. */
	set box(box: HTMLElement | null) {
		this.#box = box;
	}

	get rows(): readonly HTMLElement[] {
		return this.#rows;
	}

	/** The log was drawn up to `length` rows: rows for positions below it no longer fade in. */
	seen(length: number): void {
		this.#seen = length;
	}

	/** Another log: rows keep their positions and show the new entries there, without animation. */
	showOther(list: LogList): void {
		const kept = Math.max(0, Math.min(this.#rows.length, list.length - this.#first));
		for (const row of this.#rows.splice(kept)) row.remove();
		this.#rows.forEach((row, i) => {
			this.#factory.fill(row, list.at(this.#first + i) as LogEntry);
			delete row.dataset.measured;
		});
		this.#seen = Math.min(this.#seen, list.length);
	}

	/** Draws the rows in and near the view and removes the others. */
	place(list: LogList, heights: RowHeights, view: View): void {
		const box = this.#box!;
		let [first, last] = this.#range(heights, view, Math.max(view.viewport, minOverscan));
		const drawnLast = this.#first + this.#rows.length - 1;
		if (last < this.#first || first > drawnLast) {
			// No drawn row stays: the view jumped, or a flood moved it on. Only the rows in sight
			// are drawn now and those around them a frame later, so that a view that moves every
			// frame costs no more rows than it shows.
			if (last >= first) {
				[first, last] = this.#range(heights, view, jumpOverscan);
				this.#more();
			}
			box.replaceChildren();
			this.#rows = [];
			this.#first = first;
		} else {
			for (const row of this.#rows.splice(last - this.#first + 1)) row.remove();
			for (const row of this.#rows.splice(0, Math.max(0, first - this.#first))) row.remove();
			this.#first = Math.max(first, this.#first);
			[first, last] = this.#fill(heights, view, first, last);
		}
		if (this.#first > first) {
			const before: HTMLElement[] = [];
			for (let i = first; i < this.#first; i++) before.push(this.#factory.create(list.at(i) as LogEntry, i, i >= this.#seen));
			box.prepend(...before);
			this.#rows.unshift(...before);
			this.#first = first;
		}
		const after: HTMLElement[] = [];
		for (let i = this.#first + this.#rows.length; i <= last; i++) after.push(this.#factory.create(list.at(i) as LogEntry, i, i >= this.#seen));
		if (after.length) {
			box.append(...after);
			this.#rows.push(...after);
		}
		this.move(heights, view);
	}

	/** Puts the rows box where the first drawn row belongs in the view. */
	move(heights: RowHeights, view: View): void {
		const gap = this.#first > 0 ? heights.metrics.gap : 0;
		const top = heights.offsetOf(this.#first) + gap - view.position + view.scrollTop;
		this.#box!.style.transform = `translateY(${top}px)`;
	}

	/** The rows from `overscan` above the view to `overscan` below it, at most `maxDrawn`. */
	#range(heights: RowHeights, view: View, overscan: number): [number, number] {
		if (heights.count === 0) return [0, -1];
		const top = view.position - view.padding;
		let first = heights.indexAt(Math.max(0, top - overscan));
		let last = heights.indexAt(top + view.viewport + overscan);
		if (last - first >= maxDrawn) {
			first = Math.max(first, heights.indexAt(top) - maxDrawn / 4);
			last = Math.min(last, first + maxDrawn - 1);
		}
		return [first, last];
	}

	/**
	 * The rows to draw this frame within `first`..`last`: those drawn already and those in sight,
	 * and at most `fillRows` more towards either end; the rest a later frame.
	 */
	#fill(heights: RowHeights, view: View, first: number, last: number): [number, number] {
		const [sightFirst, sightLast] = this.#range(heights, view, jumpOverscan);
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
		if (low > first || high < last) this.#more();
		return [low, high];
	}
}
