import { mergeClasses } from '$lib/page-frame';
import { LogSnapshot, type LogEntry, type LogList } from './log-list';

// Rows the web view has to style and lay out in one frame are limited so that this takes
// about this long; a flood of output or a switch to a very long log then never holds the page
// up, and the rest follows in the next frames. The limit adapts to what a frame really took.
const frameBudgetMs = 12;
const minRowsPerFrame = 20;
const maxRowsPerFrame = 5000;
// Rows made for parked groups (below) in one frame are limited so that making them takes about
// this long.
const parkedBudgetMs = 8;
const minParkedPerFrame = 500;
const maxParkedPerFrame = 20000;

// Rows are kept in groups, and groups in sections: the web view then walks a few sections and
// groups, not every row of a long log, when it lays out the rows of a new frame.
const rowsPerGroup = 25;
const groupsPerSection = 40;

// Styling and laying out a row costs far more than making it. A group away from the visible
// part of the console is parked: its rows sit in a hidden holder, so the web view neither
// styles nor lays them out, and the group keeps the height its rows take. Groups born out of
// sight are parked at once; drawn groups are parked again once they leave the visible part and
// this margin around it, so a long log keeps only a few screens of rows drawn. A full section
// whose groups are all parked is parked in the same way. What comes near again is drawn again,
// one section and one group per frame.
const nearMargin = '50% 0px';

// What a user does to scroll the console.
const userScrolls = ['wheel', 'pointerdown', 'keydown', 'touchstart'] as const;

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
	row.className = 'console-row flex gap-3 leading-relaxed mt-1 console-row-enter';
	const time = document.createElement('span');
	time.className = 'text-[10px] text-zinc-600 tabular-nums pt-1 select-none w-16 min-w-16 shrink-0';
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

function createRow(entry: LogEntry): HTMLElement {
	const row = template(kindOf(entry)).cloneNode(true) as HTMLElement;
	// Appending strings makes the text nodes without a script object for each.
	(row.firstChild as HTMLElement).append(stampText(entry.timestamp));
	(row.lastChild as HTMLElement).append(` ${entry.content ?? ''}`);
	return row;
}

/** Makes an existing row show another entry. */
function fillRow(row: HTMLElement, entry: LogEntry): void {
	const kind = kindOf(entry);
	const time = row.firstElementChild as HTMLElement;
	const text = row.lastElementChild as HTMLElement;
	time.textContent = `[${entry.timestamp ?? ''}]`;
	text.className = textClass(kind);
	text.replaceChildren();
	if (kind === 'prompt') text.append(promptMark());
	text.append(` ${entry.content ?? ''}`);
}

/**
 * A box with one holder inside: parking hides the holder and gives the box a fixed height. The
 * box keeps its first row's top margin inside, so a box is as tall drawn as parked.
 */
function makeBox(): HTMLElement {
	const box = document.createElement('div');
	box.style.display = 'flow-root';
	box.append(document.createElement('div'));
	return box;
}

function holderOf(box: HTMLElement): HTMLElement {
	return box.firstElementChild as HTMLElement;
}

function park(box: HTMLElement, height: number): void {
	holderOf(box).style.display = 'none';
	box.style.height = `${height}px`;
}

function unpark(box: HTMLElement): void {
	box.style.height = '';
	holderOf(box).style.display = '';
}

/**
 * Keeps a container's rows in step with a log, one row per position. Work is
 * batched to animation frames: however many lists arrive in between, only the
 * newest is drawn, and a list that extends the one on screen costs only its new
 * rows.
 */
export class ConsoleRows {
	#container: HTMLElement | null = null;
	// Rows are reached through their groups: holding every row here would keep a script object
	// alive for each, which a long log pays for in every garbage collection.
	#sections: HTMLElement[] = [];
	#groups: HTMLElement[] = [];
	#entries: LogEntry[] = [];
	#drawn: LogList | null = null;
	#pending: LogList | null = null;
	#frame = 0;
	#afterDraw: () => void;
	#rowsPerFrame = 50;
	#parkedPerFrame = 2000;
	// Parked groups and sections with their heights; those of them that are near the visible part.
	#parked = new Map<HTMLElement, number>();
	#nearView = new Set<HTMLElement>();
	// Sections that the observer last reported near the visible part.
	#sectionsNear = new Set<HTMLElement>();
	#sectionOf = new WeakMap<HTMLElement, number>();
	#observer: IntersectionObserver | null = null;
	#resizes: ResizeObserver | null = null;
	#viewportHeight = 0;
	// Whether the last scroll was ours, to the newest line, with no scrolling by the user since.
	#following = false;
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
				rootMargin: nearMargin
			});
			for (const box of [...this.#sections, ...this.#groups]) this.#observer.observe(box);
			// Read when the web view has just laid the page out, so it never forces a layout.
			if (typeof ResizeObserver === 'function') {
				this.#resizes = new ResizeObserver(() => this.#resized(viewport));
				this.#resizes.observe(viewport);
				this.#resizes.observe(container);
			}
			for (const name of userScrolls) viewport.addEventListener(name, this.#userScrolled, { passive: true });
		}
		if (this.#pending || this.#nearView.size) this.#schedule();
	}

	#userScrolled = () => {
		this.#following = false;
	};

	/**
	 * A parked group's height is an estimate until it is drawn. When drawing it again changes the
	 * log's height after the last scroll, a console that followed the newest line follows it on.
	 */
	#resized(viewport: HTMLElement): void {
		this.#viewportHeight = viewport.clientHeight;
		if (this.#following && !this.#frame) this.#afterDraw();
	}

	detach(): void {
		if (this.#frame) cancelAnimationFrame(this.#frame);
		this.#frame = 0;
		this.#observer?.disconnect();
		this.#observer = null;
		this.#resizes?.disconnect();
		this.#resizes = null;
		const viewport = this.#container?.parentElement;
		for (const name of userScrolls) viewport?.removeEventListener(name, this.#userScrolled);
		this.#container = null;
	}

	#seen(changes: IntersectionObserverEntry[]): void {
		for (const change of changes) {
			const box = change.target as HTMLElement;
			if (!box.isConnected) continue;
			const section = this.#sectionOf.get(box);
			const isSection = section === undefined;
			if (isSection) {
				if (change.isIntersecting) this.#sectionsNear.add(box);
				else this.#sectionsNear.delete(box);
			}
			if (this.#parked.has(box)) {
				if (change.isIntersecting) this.#nearView.add(box);
				else this.#nearView.delete(box);
			} else if (change.isIntersecting) {
				continue;
			} else if (isSection) {
				this.#parkSectionIfDone(this.#sections.indexOf(box));
			} else if (holderOf(box).childElementCount === rowsPerGroup && change.boundingClientRect.height > 0) {
				// A drawn group that has gone out of sight keeps the height it was drawn with. A group
				// that is still filling up stays drawn; it is looked at again once it is full.
				this.#parkBox(box, change.boundingClientRect.height);
				this.#parkSectionIfDone(section);
			}
		}
		if (this.#nearView.size) this.#schedule();
	}

	#parkBox(box: HTMLElement, height: number): void {
		park(box, height);
		this.#parked.set(box, height);
	}

	#unparkBox(box: HTMLElement): void {
		unpark(box);
		this.#parked.delete(box);
		this.#nearView.delete(box);
	}

	/** Parks a full section whose groups are all parked, unless it is near the visible part. */
	#parkSectionIfDone(index: number): void {
		const section = this.#sections[index];
		if (!section || this.#parked.has(section) || this.#sectionsNear.has(section)) return;
		const first = index * groupsPerSection;
		if (this.#groups.length < first + groupsPerSection) return;
		let height = 0;
		for (let g = first; g < first + groupsPerSection; g++) {
			const groupHeight = this.#parked.get(this.#groups[g]);
			if (groupHeight === undefined || holderOf(this.#groups[g]).childElementCount < rowsPerGroup) return;
			height += groupHeight;
		}
		this.#parkBox(section, height);
	}

	/** The height one row takes, read from a drawn row once the web view has laid it out. */
	#measurePitch(): void {
		if (this.#rowPitch || !this.#observer) return;
		for (const group of this.#groups) {
			if (this.#parked.has(group)) continue;
			const count = holderOf(group).childElementCount;
			if (count === 0) continue;
			const height = group.getBoundingClientRect().height;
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

	/** Draws again one parked section and one parked group that came near, sections first. */
	#unparkNear(): void {
		let section: HTMLElement | undefined;
		let group: HTMLElement | undefined;
		for (const box of this.#nearView) {
			if (this.#sectionOf.has(box)) {
				// A group inside a parked section comes near only with its section.
				const own = this.#sections[this.#sectionOf.get(box)!];
				if (!group && !this.#parked.has(own)) group = box;
			} else if (!section) {
				section = box;
			}
			if (section && group) break;
		}
		if (section) this.#unparkBox(section);
		if (group) this.#unparkBox(group);
	}

	#draw(): void {
		const list = this.#pending;
		const container = this.#container;
		if (!container) return;
		this.#unparkNear();
		if (!list) {
			if (this.#nearView.size) this.#schedule();
			return;
		}
		this.#measurePitch();
		const extendsDrawn =
			list instanceof LogSnapshot && list.sharesLogWith(this.#drawn) && list.length >= this.#entries.length;
		if (!extendsDrawn) this.#reuseRows(list);

		const started = performance.now();
		const tail = this.#tailRows();
		const canPark = tail !== Infinity;
		const end = Math.min(list.length, this.#entries.length + this.#rowsPerFrame + (canPark ? this.#parkedPerFrame : 0));
		// Whole groups before this row lie above what the console shows once this frame's rows are in.
		const firstTailRow = end - tail;
		let styled = 0;
		let parkedRows = 0;
		let parkedMs = 0;
		while (this.#entries.length < end) {
			const index = this.#entries.length;
			if (canPark && index % rowsPerGroup === 0 && index + rowsPerGroup <= firstTailRow) {
				// A pause of the script engine (garbage collection) must not also cost the rest of the
				// frame's parked rows; they follow in the next frame.
				if (parkedMs > 2 * parkedBudgetMs) break;
				const before = performance.now();
				this.#addParkedGroup(list, index);
				parkedMs += performance.now() - before;
				parkedRows += rowsPerGroup;
				continue;
			}
			// A group that has begun is filled up, so only the last group is ever short of rows.
			if (index % rowsPerGroup === 0) {
				if (styled >= this.#rowsPerFrame) break;
				this.#addGroup(makeBox());
			}
			const entry = list.at(index) as LogEntry;
			this.#entries.push(entry);
			const group = this.#groups[this.#groups.length - 1];
			holderOf(group).append(createRow(entry));
			styled++;
			// The observer reports a change of sight only; observing anew makes it report this group's
			// state and full height in the next frame.
			if (holderOf(group).childElementCount === rowsPerGroup && this.#observer) {
				this.#observer.unobserve(group);
				this.#observer.observe(group);
			}
		}
		this.#drawn = list;
		this.#pending = this.#entries.length < list.length ? list : null;
		// Scrolling to the bottom reads the new height, which makes the web view style and lay out the rows.
		this.#afterDraw();
		this.#following = true;
		if (styled >= this.#rowsPerFrame) {
			const spent = Math.max(performance.now() - started - parkedMs, 1);
			const next = Math.min(this.#rowsPerFrame * 2, Math.round((styled * frameBudgetMs) / spent));
			this.#rowsPerFrame = Math.min(maxRowsPerFrame, Math.max(minRowsPerFrame, next));
		}
		if (parkedRows * 2 >= this.#parkedPerFrame) {
			const next = Math.min(this.#parkedPerFrame * 2, Math.round((parkedRows * parkedBudgetMs) / Math.max(parkedMs, 1)));
			this.#parkedPerFrame = Math.min(maxParkedPerFrame, Math.max(minParkedPerFrame, next));
		}
		if (this.#pending || this.#nearView.size) this.#schedule();
	}

	/** Another list: positions that already have a row show their new entry, without animation. */
	#reuseRows(list: LogList): void {
		const kept = Math.min(this.#entries.length, list.length);
		for (let i = 0; i < kept; i++) {
			const entry = list.at(i) as LogEntry;
			if (this.#entries[i] === entry) continue;
			this.#entries[i] = entry;
			const row = holderOf(this.#groups[Math.floor(i / rowsPerGroup)]).children[i % rowsPerGroup] as HTMLElement;
			row.classList.remove('console-row-enter');
			fillRow(row, entry);
		}
		this.#entries.length = kept;
		const groupsKept = Math.ceil(kept / rowsPerGroup);
		const sectionsKept = Math.ceil(groupsKept / groupsPerSection);
		for (const box of [...this.#groups.splice(groupsKept), ...this.#sections.splice(sectionsKept)]) {
			this.#unparkBox(box);
			this.#sectionsNear.delete(box);
			this.#observer?.unobserve(box);
			box.remove();
		}
		// The last kept group and section may have lost rows; their parked heights would be wrong.
		const lastGroup = this.#groups[groupsKept - 1];
		if (lastGroup) {
			const holder = holderOf(lastGroup);
			while (holder.childElementCount > kept - (groupsKept - 1) * rowsPerGroup) holder.lastElementChild!.remove();
			this.#unparkBox(lastGroup);
		}
		const lastSection = this.#sections[sectionsKept - 1];
		if (lastSection) this.#unparkBox(lastSection);
	}

	/** Adds a group after the last one, in a new section when the last section is full. */
	#addGroup(group: HTMLElement): void {
		const index = this.#groups.length;
		const sectionIndex = Math.floor(index / groupsPerSection);
		if (index % groupsPerSection === 0) {
			const section = makeBox();
			this.#sections.push(section);
			this.#container!.append(section);
			this.#observer?.observe(section);
		}
		this.#groups.push(group);
		this.#sectionOf.set(group, sectionIndex);
		holderOf(this.#sections[sectionIndex]).append(group);
		this.#observer?.observe(group);
	}

	/** A whole group that is born out of sight: made while detached, so no row is ever styled. */
	#addParkedGroup(list: LogList, first: number): void {
		const group = makeBox();
		const holder = holderOf(group);
		holder.style.display = 'none';
		for (let index = first; index < first + rowsPerGroup; index++) {
			const entry = list.at(index) as LogEntry;
			this.#entries.push(entry);
			holder.append(createRow(entry));
		}
		this.#parkBox(group, rowsPerGroup * this.#rowPitch);
		this.#addGroup(group);
		this.#parkSectionIfDone(this.#sectionOf.get(group)!);
	}

	/** How many of the newest rows fill the console's height; Infinity while rows cannot be parked. */
	#tailRows(): number {
		const viewport = this.#container?.parentElement;
		if (!this.#observer || !this.#rowPitch || !viewport) return Infinity;
		const height = this.#viewportHeight || viewport.clientHeight;
		return Math.ceil(height / this.#rowPitch);
	}
}
