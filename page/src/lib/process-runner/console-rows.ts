import { mergeClasses } from '$lib/page-frame';
import { LogSnapshot, type LogEntry, type LogList } from './log-list';

// Rows added in one frame at most, so a flood of output or a switch to a very long
// log never blocks the page for long; the rest follows in the next frames.
const rowsPerFrame = 2000;

const typeClasses: Record<string, string> = {
	stderr: 'text-rose-400',
	info: 'text-sky-400 font-bold'
};

function textClass(type: string): string {
	return mergeClasses('whitespace-pre-wrap break-all flex-1', typeClasses[type] ?? 'text-zinc-300');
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

function createRow(entry: LogEntry): HTMLElement {
	const row = document.createElement('div');
	row.className = 'flex gap-3 leading-relaxed console-row-enter';
	const time = document.createElement('span');
	time.className = 'text-[10px] text-zinc-600 tabular-nums pt-1 select-none w-16 min-w-16 shrink-0';
	row.append(time, document.createElement('span'));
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
	#entries: LogEntry[] = [];
	#drawn: LogList | null = null;
	#pending: LogList | null = null;
	#frame = 0;
	#afterDraw: () => void;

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
			this.#entries.length = kept;
		}

		const end = Math.min(list.length, this.#rows.length + rowsPerFrame);
		if (end > this.#rows.length) {
			const fragment = document.createDocumentFragment();
			for (let i = this.#rows.length; i < end; i++) {
				const entry = list.at(i) as LogEntry;
				const row = createRow(entry);
				this.#rows.push(row);
				this.#entries.push(entry);
				fragment.append(row);
			}
			container.append(fragment);
		}
		this.#drawn = list;
		this.#pending = end < list.length ? list : null;
		this.#afterDraw();
		if (this.#pending) this.#schedule();
	}
}
