import { mergeClasses } from '$lib/page-frame';
import type { LogEntry } from './log-list';

export const rowClass = 'flex gap-3 leading-relaxed';
export const timeClass = 'text-[10px] text-zinc-600 tabular-nums pt-1 select-none shrink-0 whitespace-nowrap';

const textClasses = {
	stderr: mergeClasses('whitespace-pre-wrap break-all flex-1', 'text-rose-400'),
	info: mergeClasses('whitespace-pre-wrap break-all flex-1', 'text-sky-400 font-bold'),
	other: mergeClasses('whitespace-pre-wrap break-all flex-1', 'text-zinc-300')
};

export type RowKind = 'stderr' | 'info' | 'prompt' | 'other';

function kindOf(entry: LogEntry): RowKind {
	if (entry.type === 'stderr') return 'stderr';
	if (entry.type !== 'info') return 'other';
	return typeof entry.content === 'string' && entry.content.startsWith('$') ? 'prompt' : 'info';
}

export function textClass(kind: RowKind): string {
	return kind === 'prompt' ? textClasses.info : textClasses[kind];
}

export function promptMark(): HTMLElement {
	const mark = document.createElement('span');
	mark.className = 'text-zinc-500 opacity-50 mr-2';
	mark.textContent = '❯';
	return mark;
}

/** Makes the console's rows: one element per entry, its time of day and its text. */
export class RowFactory {
	// One finished row per kind; a new row is a deep copy with its two texts set.
	#templates = new Map<RowKind, HTMLElement>();
	// A flood's rows share their time of day; its bracketed text is made once per second, not per row.
	#lastStamp: string | undefined;
	#lastStampText = '[]';

	create(entry: LogEntry, index: number, fadeIn: boolean): HTMLElement {
		const row = this.#template(kindOf(entry)).cloneNode(true) as HTMLElement;
		row.dataset.index = String(index);
		if (fadeIn) row.classList.add('console-row-enter');
		// Appending strings makes the text nodes without a script object for each.
		(row.firstChild as HTMLElement).append(this.#stampText(entry.timestamp));
		(row.lastChild as HTMLElement).append(` ${entry.content ?? ''}`);
		return row;
	}

	/** Makes an existing row show another entry, without animation. */
	fill(row: HTMLElement, entry: LogEntry): void {
		const kind = kindOf(entry);
		const time = row.firstElementChild as HTMLElement;
		const text = row.lastElementChild as HTMLElement;
		row.classList.remove('console-row-enter');
		time.textContent = this.#stampText(entry.timestamp);
		text.className = textClass(kind);
		text.replaceChildren();
		if (kind === 'prompt') text.append(promptMark());
		text.append(` ${entry.content ?? ''}`);
	}

	#template(kind: RowKind): HTMLElement {
		let row = this.#templates.get(kind);
		if (row) return row;
		row = document.createElement('div');
		row.className = `console-row ${rowClass}`;
		const time = document.createElement('span');
		time.className = `${timeClass} console-time`;
		const text = document.createElement('span');
		text.className = textClass(kind);
		if (kind === 'prompt') text.append(promptMark());
		row.append(time, text);
		this.#templates.set(kind, row);
		return row;
	}

	#stampText(timestamp: string | undefined): string {
		if (timestamp !== this.#lastStamp) {
			this.#lastStamp = timestamp;
			this.#lastStampText = `[${timestamp ?? ''}]`;
		}
		return this.#lastStampText;
	}
}
