import { FollowMode } from './follow-mode';
import { LogSnapshot, type LogList } from './log-list';
import { RowHeights, type RowMetrics } from './row-heights';
import { RowProbe } from './row-probe';
import { RowWindow, type View } from './row-window';
import { ScrollMap, maxScrollHeight } from './scroll-map';

// Until the web view has laid the console out, it is taken as this tall, its rows as these.
const fallbackViewport = 480;
const fallbackMetrics: RowMetrics = { charsPerLine: 80, oneLine: 22.75, lineHeight: 22.75, gap: 4, promptChars: 3 };

// What a user does to scroll the console.
const userScrolls = ['wheel', 'pointerdown', 'keydown', 'touchstart'] as const;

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
	#probeBox: HTMLElement | null = null;
	#probe = new RowProbe();
	#list: LogList = [];
	#drawnList: LogList | null = null;
	#heights = new RowHeights(fallbackMetrics);
	// Heights of the logs shown before, so that going back to a long log costs no new estimate
	// of all its rows.
	#known = new WeakMap<object, RowHeights>();
	#window = new RowWindow(() => this.#schedule());
	#frame = 0;
	#afterDraw: () => void;
	#metricsStale = true;
	// The body changed its size since the last draw.
	#resized = false;
	#measureAll = false;
	#padding = 16;
	#viewport = 0;
	#spacerHeight = -1;
	#scroll = new ScrollMap();
	#resizes: ResizeObserver | null = null;
	#follow = new FollowMode();

	constructor(afterDraw: () => void) {
		this.#afterDraw = afterDraw;
	}

	attach(body: HTMLElement, spacer: HTMLElement, rowsBox: HTMLElement): void {
		this.#body = body;
		this.#spacer = spacer;
		this.#rowsBox = rowsBox;
		this.#window.box = rowsBox;
		this.#probeBox = this.#probe.make();
		spacer.before(this.#probeBox);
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
		this.#probeBox?.remove();
		this.#body = this.#spacer = this.#rowsBox = this.#probeBox = null;
		this.#window.box = null;
	}

	show(list: LogList): void {
		this.#list = list;
		this.#schedule();
	}

	#scrolled = () => this.#schedule();

	#userScrolled = () => this.#follow.stop();

	#schedule(): void {
		if (this.#frame || !this.#body) return;
		this.#frame = requestAnimationFrame(() => {
			this.#frame = 0;
			this.#draw();
		});
	}

	/** Reads the layout's metrics from the probe; false while nothing is laid out. */
	#readMetrics(): boolean {
		const reading = this.#probe.read(this.#probeBox!, this.#body!, this.#rowsBox!);
		if (!reading) return false;
		this.#padding = reading.padding;
		if (this.#heights.setMetrics(reading.metrics)) this.#measureAll = true;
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

	#view(): View {
		return {
			position: this.#scroll.position,
			scrollTop: this.#scroll.scrollTop,
			padding: this.#padding,
			viewport: this.#viewport || fallbackViewport
		};
	}

	#setSpacerHeight(total: number): void {
		const height = Math.min(total, maxScrollHeight);
		if (height !== this.#spacerHeight) {
			this.#spacer!.style.height = `${height}px`;
			this.#spacerHeight = height;
		}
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
			if (heights !== this.#heights) {
				this.#heights = heights;
				heights.extend(list);
				this.#window.showOther(list);
			} else {
				heights.extend(list);
			}
			this.#drawnList = list;
			spacer.dataset.rows = String(list.length);
		}
		const heights = this.#heights;
		const total = heights.total;
		this.#setSpacerHeight(total);
		const maxFull = total + 2 * this.#padding - viewport;
		const lastScrollTop = this.#scroll.scrolled(scrollTop, total, maxScroll, maxFull, viewport);

		this.#window.place(list, heights, this.#view());
		const drawn = this.#window.rows;
		const fresh = this.#measureAll ? [...drawn] : drawn.filter((row) => !row.dataset.measured);
		this.#measureAll = false;
		if (fresh.length) this.#correct(fresh, scrollTop, maxFull);
		this.#window.seen(list.length);
		// A body that got shorter leaves the newest line below the view; one that follows it
		// scrolls on to it.
		const resized = this.#resized;
		this.#resized = false;
		if (changed || (resized && this.#follow.following)) {
			this.#afterDraw();
			this.#follow.followed();
			this.#schedule();
		} else if (this.#follow.following && this.#follow.finish(body, scrollTop, lastScrollTop)) {
			this.#schedule();
		}
	}

	/**
	 * Takes the heights the web view gave the new rows. Rows above the view that turned out
	 * taller or shorter than estimated would move what the user looks at; the view moves with
	 * them, and a console that follows the newest line follows it on.
	 */
	#correct(rows: HTMLElement[], scrollTop: number, maxFull: number): void {
		const heights = this.#heights;
		const position = this.#scroll.position;
		const anchor = heights.indexAt(position - this.#padding);
		const anchorOffset = heights.offsetOf(anchor);
		const atBottom = position >= maxFull - 0.5;
		let changes = 0;
		for (const row of rows) {
			row.dataset.measured = '';
			changes += Math.abs(heights.measure(Number(row.dataset.index), row.getBoundingClientRect().height));
		}
		if (changes === 0) return;
		const total = heights.total;
		this.#setSpacerHeight(total);
		const shift = heights.offsetOf(anchor) - anchorOffset;
		const following = this.#follow.following;
		if (total <= maxScrollHeight) {
			if (shift !== 0 && !following) {
				this.#body!.scrollTop = scrollTop + shift;
				this.#scroll.scrolledTo(scrollTop + shift);
			}
			if (following) this.#afterDraw();
		} else {
			const newMax = total + 2 * this.#padding - (this.#viewport || fallbackViewport);
			this.#scroll.moveTo(atBottom ? newMax : Math.min(newMax, Math.max(0, position + shift)));
		}
		this.#window.move(heights, this.#view());
		// The rows drawn may no longer cover the view.
		this.#schedule();
	}
}
