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
const rowsPerGroup = 100;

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

	constructor(afterDraw: () => void) {
		this.#afterDraw = afterDraw;
	}

	attach(container: HTMLElement): void {
		this.#container = container;
		if (this.#pending) this.#schedule();
	}

	detach(): void {
		if (this.#frame) cancelAnimationFrame(this.#frame);
		this.#frame = 0;
		this.#container = null;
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
		if (!list || !container) return;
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
			for (const group of this.#groups.splice(Math.ceil(kept / rowsPerGroup))) group.remove();
			this.#entries.length = kept;
		}

		const started = performance.now();
		let drawn = 0;
		while (this.#rows.length < list.length && drawn < this.#rowsPerFrame) {
			const index = this.#rows.length;
			if (index % rowsPerGroup === 0) {
				const group = document.createElement('div');
				this.#groups.push(group);
				container.append(group);
			}
			const entry = list.at(index) as LogEntry;
			const row = createRow(entry);
			this.#rows.push(row);
			this.#entries.push(entry);
			this.#groups[this.#groups.length - 1].append(row);
			drawn++;
		}
		this.#drawn = list;
		this.#pending = this.#rows.length < list.length ? list : null;
		// Scrolling to the bottom reads the new height, which makes the web view style and lay out the rows.
		this.#afterDraw();
		if (drawn === this.#rowsPerFrame) {
			const spent = Math.max(performance.now() - started, 1);
			const next = Math.min(this.#rowsPerFrame * 2, Math.round((this.#rowsPerFrame * frameBudgetMs) / spent));
			this.#rowsPerFrame = Math.min(maxRowsPerFrame, Math.max(minRowsPerFrame, next));
		}
		if (this.#pending) this.#schedule();
	}
}
