import { mergeClasses } from '$lib/page-frame';
import { LogSnapshot, type LogEntry, type LogList } from './log-list';

// New rows drawn in one frame are limited so that drawing them, styling them and laying
// them out takes about this long; a flood of output or a switch to a very long log then
// never holds the page up, and the rest follows in the next frames. Most of the cost is
// the web view's style and layout work, so the limit adapts to what a frame really took.
const frameBudgetMs = 12;
const minRowsPerFrame = 50;
const maxRowsPerFrame = 5000;

// Rows are kept in groups of this many: the web view then walks a few groups, not every
// row of a long log, when it lays out the rows of a new frame.
const rowsPerGroup = 25;

// Styling and laying out a row costs far more than making it. A group that is born far above
// the newest rows is parked: its rows sit in a hidden holder, so the web view neither styles nor
// lays them out, and the group keeps the height its rows are expected to take. It is drawn once
// it comes near the visible part of the console; one parked group is drawn per frame.
const unparksPerFrame = 1;
// Rows made for parked groups in one frame, on top of the drawn ones.
const parkedRowsPerFrame = 2000;

const textClasses = {
	stderr: mergeClasses('whitespace-pre-wrap break-all flex-1', 'text-rose-400'),
	info: mergeClasses('whitespace-pre-wrap break-all flex-1', 'text-sky-400 font-bold'),
	other: mergeClasses('whitespace-pre-wrap break-all flex-1', 'text-zinc-300')
};

function textClass(type: string): string {
	return type === 'stderr' || type === 'info' ? textClasses[type] : textClasses.other;
}

function hasPromptMark(entry: LogEntry): boolean {
	return entry.type === 'info' && typeof entry.content === 'string' && entry.content.startsWith('$');
}

function fillRow(row: HTMLElement, entry: LogEntry): void {
	const time = row.firstElementChild as HTMLElement;
	const text = row.lastElementChild as HTMLElement;
	time.textContent = `[${entry.timestamp ?? ''}]`;
	text.className = textClass(entry.type);
	text.replaceChildren();
	if (hasPromptMark(entry)) {
		const mark = document.createElement('span');
		mark.className = 'text-zinc-500 opacity-50 mr-2';
		mark.textContent = '❯';
		text.append(mark);
	}
	text.append(` ${entry.content ?? ''}`);
}

let rowTemplate: HTMLElement | undefined;

function createRow(entry: LogEntry): HTMLElement {
	if (!rowTemplate) {
		rowTemplate = document.createElement('div');
		rowTemplate.className = 'console-row flex gap-3 leading-relaxed mt-1 console-row-enter';
		const time = document.createElement('span');
		time.className = 'text-[10px] text-zinc-600 tabular-nums pt-1 select-none w-16 min-w-16 shrink-0';
		rowTemplate.append(time, document.createElement('span'));
	}
	const row = rowTemplate.cloneNode(true) as HTMLElement;
	fillRow(row, entry);
	return row;
}

/**
 * Keeps a container's rows in step with a log, one row per position. Work is
 * batched to animation frames: however many lists arrive in between, only the
 * newest is drawn, and a list that extends the one on screen costs only its new
 * rows.
 */
export class ConsoleRows {
	#container: HTMLElement | null = null;
	#rows: HTMLElement[] = [];
	#groups: HTMLElement[] = [];
	#entries: LogEntry[] = [];
	#drawn: LogList | null = null;
	#pending: LogList | null = null;
	#frame = 0;
	#afterDraw: () => void;
	#rowsPerFrame = 200;
	// The row holder of each group, and the parked groups: group to the number of its rows.
	#holders: HTMLElement[] = [];
	#parked = new Map<HTMLElement, number>();
	#nearView = new Set<HTMLElement>();
	#observer: IntersectionObserver | null = null;
	#rowPitch = 0;

	constructor(afterDraw: () => void) {
		this.#afterDraw = afterDraw;
	}

	attach(container: HTMLElement): void {
		this.#container = container;
		const viewport = container.parentElement;
		if (typeof IntersectionObserver === 'function' && viewport) {
			this.#observer = new IntersectionObserver((changes) => this.#seen(changes), {
				root: viewport,
				rootMargin: '0px'
			});
			for (const group of this.#parked.keys()) this.#observer.observe(group);
		}
		if (this.#pending || this.#nearView.size) this.#schedule();
	}

	detach(): void {
		if (this.#frame) cancelAnimationFrame(this.#frame);
		this.#frame = 0;
		this.#observer?.disconnect();
		this.#observer = null;
		this.#container = null;
	}

	#seen(changes: IntersectionObserverEntry[]): void {
		for (const change of changes) {
			const group = change.target as HTMLElement;
			if (!this.#parked.has(group)) continue;
			if (change.isIntersecting) this.#nearView.add(group);
			else this.#nearView.delete(group);
		}
		if (this.#nearView.size) this.#schedule();
	}

	#park(group: HTMLElement, holder: HTMLElement): void {
		const count = holder.childElementCount;
		holder.style.display = 'none';
		group.style.height = `${count * this.#rowPitch}px`;
		this.#parked.set(group, count);
		this.#observer?.observe(group);
	}

	#unpark(group: HTMLElement): void {
		this.#parked.delete(group);
		this.#nearView.delete(group);
		this.#observer?.unobserve(group);
		group.style.height = '';
		(group.firstElementChild as HTMLElement).style.display = '';
	}

	/** The height one row takes, read from a drawn row once the web view has laid it out. */
	#measurePitch(): void {
		if (this.#rowPitch || !this.#observer) return;
		for (let g = 0; g < this.#groups.length; g++) {
			if (this.#parked.has(this.#groups[g])) continue;
			const holder = this.#holders[g];
			const count = holder.childElementCount;
			if (count === 0) continue;
			const height = holder.getBoundingClientRect().height;
			if (height > 0) this.#rowPitch = height / count;
			return;
		}
	}

	show(list: LogList): void {
		this.#pending = list;
		this.#schedule();
	}

	#schedule(): void {
		if (this.#frame || !this.#container) return;
		this.#frame = requestAnimationFrame(() => {
			this.#frame = 0;
			this.#draw();
		});
	}

	#draw(): void {
		const list = this.#pending;
		const container = this.#container;
		if (!container) return;
		let unparked = 0;
		for (const group of this.#nearView) {
			if (unparked === unparksPerFrame) break;
			this.#unpark(group);
			unparked++;
		}
		if (!list) {
			if (this.#nearView.size) this.#schedule();
			return;
		}
		this.#measurePitch();
		const extendsDrawn =
			list instanceof LogSnapshot && list.sharesLogWith(this.#drawn) && list.length >= this.#rows.length;

		if (!extendsDrawn) {
			// Another list: positions that already have a row show their new entry, without animation.
			const kept = Math.min(this.#rows.length, list.length);
			for (let i = 0; i < kept; i++) {
				const entry = list.at(i) as LogEntry;
				if (this.#entries[i] === entry) continue;
				this.#entries[i] = entry;
				const row = this.#rows[i];
				row.classList.remove('console-row-enter');
				fillRow(row, entry);
			}
			for (const row of this.#rows.splice(kept)) row.remove();
			const groupsKept = Math.ceil(kept / rowsPerGroup);
			for (const group of this.#groups.splice(groupsKept)) {
				if (this.#parked.has(group)) this.#unpark(group);
				group.remove();
			}
			this.#holders.length = groupsKept;
			// The last kept group may have lost rows; its parked height would be wrong.
			const lastKept = this.#groups[groupsKept - 1];
			if (lastKept && this.#parked.has(lastKept)) this.#unpark(lastKept);
			this.#entries.length = kept;
		}

		const started = performance.now();
		const firstNewGroup = this.#groups.length;
		const tail = this.#tailRows();
		const limit = list.length - this.#rows.length > tail ? this.#rowsPerFrame + parkedRowsPerFrame : this.#rowsPerFrame;
		let drawn = 0;
		while (this.#rows.length < list.length && drawn < limit) {
			const index = this.#rows.length;
			if (index % rowsPerGroup === 0) {
				const group = document.createElement('div');
				const holder = document.createElement('div');
				group.append(holder);
				this.#groups.push(group);
				this.#holders.push(holder);
				container.append(group);
			}
			const entry = list.at(index) as LogEntry;
			const row = createRow(entry);
			this.#rows.push(row);
			this.#entries.push(entry);
			this.#holders[this.#holders.length - 1].append(row);
			drawn++;
		}
		const parked = this.#parkUnseen(firstNewGroup, tail);
		this.#drawn = list;
		this.#pending = this.#rows.length < list.length ? list : null;
		// Scrolling to the bottom reads the new height, which makes the web view style and lay out the rows.
		this.#afterDraw();
		// Parked rows cost next to nothing; the budget is for the rows the web view has to draw.
		const styled = drawn - parked;
		if (styled >= this.#rowsPerFrame) {
			const spent = Math.max(performance.now() - started, 1);
			const next = Math.min(this.#rowsPerFrame * 2, Math.round((styled * frameBudgetMs) / spent));
			this.#rowsPerFrame = Math.min(maxRowsPerFrame, Math.max(minRowsPerFrame, next));
		}
		if (this.#pending || this.#nearView.size) this.#schedule();
	}

	/** How many of the newest rows fill the console's height; Infinity while rows cannot be parked. */
	#tailRows(): number {
		const viewport = this.#container?.parentElement;
		if (!this.#observer || !this.#rowPitch || !viewport) return Infinity;
		return Math.ceil(viewport.clientHeight / this.#rowPitch);
	}

	/**
	 * Parks the groups made in this frame that lie wholly above the newest rows that fill the
	 * console's height, before the web view has styled any of their rows. Returns their rows.
	 */
	#parkUnseen(firstNewGroup: number, tail: number): number {
		const firstTailRow = this.#rows.length - tail;
		let parked = 0;
		for (let g = firstNewGroup; g < this.#groups.length && (g + 1) * rowsPerGroup <= firstTailRow; g++) {
			this.#park(this.#groups[g], this.#holders[g]);
			parked += this.#holders[g].childElementCount;
		}
		return parked;
	}
}
