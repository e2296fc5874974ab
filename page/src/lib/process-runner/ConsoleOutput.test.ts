import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { cleanup, render, screen } from '@testing-library/svelte';
import ConsoleOutput from './ConsoleOutput.svelte';
import { ProjectLogs } from './stores';
import type { LogEntry } from './log-list';

const scrollTo = vi.fn();

beforeEach(() => {
	scrollTo.mockClear();
	// jsdom has no element scrolling.
	Object.defineProperty(HTMLElement.prototype, 'scrollTo', { configurable: true, value: scrollTo });
});

afterEach(cleanup);

function nextFrame(): Promise<void> {
	return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}

function entry(type: LogEntry['type'], content: string, timestamp = '3:04:05 PM'): LogEntry {
	return { type, content, timestamp };
}

function rowElements(container: HTMLElement): HTMLElement[] {
	const body = container.querySelector('[data-testid="console-body"]') as HTMLElement;
	return [...body.querySelectorAll<HTMLElement>('.console-row')];
}

describe('ConsoleOutput', () => {
	test('an empty log shows the header and the waiting text only', async () => {
		const { container } = render(ConsoleOutput, { projectLogs: [] });
		await nextFrame();
		expect(screen.getByText('Console Output')).toBeInTheDocument();
		expect(screen.getByText('Waiting for output...')).toHaveClass('text-xs', 'italic', 'opacity-40');
		expect(rowElements(container)).toHaveLength(0);
	});

	test.each([
		['info', '$ npm run dev', ['text-sky-400', 'font-bold'], true],
		['info', 'Exited with code 0', ['text-sky-400', 'font-bold'], false],
		['info', ' $ not a prompt', ['text-sky-400', 'font-bold'], false],
		['stdout', '$ echo', ['text-zinc-300'], false],
		['stderr', 'error: boom', ['text-rose-400'], false],
		['weird', 'other', ['text-zinc-300'], false]
	])('a %s line "%s" is coloured %j, prompt mark %s', async (type, content, classes, prompt) => {
		const { container } = render(ConsoleOutput, { projectLogs: [entry(type as LogEntry['type'], content)] });
		await nextFrame();
		const [row] = rowElements(container);
		const [time, text] = row.children as unknown as HTMLElement[];
		expect(time.textContent).toBe('[3:04:05 PM]');
		expect(time).toHaveClass('console-time', 'shrink-0', 'whitespace-nowrap', 'select-none', 'text-zinc-600', 'tabular-nums');
		expect(text).toHaveClass('whitespace-pre-wrap', 'break-all', 'flex-1', ...classes);
		expect(text.classList).toHaveLength(3 + classes.length);
		const mark = text.querySelector('span');
		if (prompt) {
			expect(mark?.textContent).toBe('❯');
			expect(mark).toHaveClass('text-zinc-500', 'opacity-50', 'mr-2');
		} else {
			expect(mark).toBeNull();
		}
		expect(text.textContent).toBe(`${prompt ? '❯' : ''} ${content}`);
	});

	test('keeps terminators, shows absent fields as empty', async () => {
		const logs: LogEntry[] = [
			entry('stdout', 'a\r\n'),
			{ type: 'stdout' } as unknown as LogEntry,
			entry('stdout', 'x'.repeat(20000))
		];
		const { container } = render(ConsoleOutput, { projectLogs: logs });
		await nextFrame();
		const rows = rowElements(container);
		expect(rows[0].lastElementChild?.textContent).toBe(' a\r\n');
		expect(rows[1].firstElementChild?.textContent).toBe('[]');
		expect(rows[1].lastElementChild?.textContent).toBe(' ');
		expect(rows[2].lastElementChild?.textContent).toHaveLength(20001);
	});

	test('a growing log adds only the new rows, fades in only those, and scrolls to the bottom each time', async () => {
		const store = new ProjectLogs();
		store.append('p', entry('info', '$ npm test'));
		const { container, rerender } = render(ConsoleOutput, { projectLogs: store.get('p')! });
		await nextFrame();
		const [first] = rowElements(container);
		expect(first).toHaveClass('console-row-enter');
		first.classList.remove('console-row-enter'); // its animation is over
		expect(scrollTo).toHaveBeenLastCalledWith({ top: expect.any(Number), behavior: 'smooth' });
		const scrolls = scrollTo.mock.calls.length;

		store.append('p', entry('stdout', 'one\n'));
		await rerender({ projectLogs: store.get('p')! });
		await nextFrame();
		const rows = rowElements(container);
		expect(rows).toHaveLength(2);
		expect(rows[0]).toBe(first);
		expect(rows[0]).not.toHaveClass('console-row-enter');
		expect(rows[1]).toHaveClass('console-row-enter');
		expect(scrollTo.mock.calls.length).toBe(scrolls + 1);
		expect(screen.queryByText('Waiting for output...')).toBeNull();
	});

	test.each([
		['far from the bottom jumps to a view above it', 100000, 400, 0, 99200],
		['within a view of it only scrolls', 100000, 400, 99300, 99300],
		['that fits its view stays', 300, 400, 0, 0]
	])('a console %s, then scrolls smoothly to the bottom', async (_, scrollHeight, clientHeight, scrollTop, landed) => {
		const log = [entry('info', '$ build'), entry('stdout', 'one\n')];
		const { container, rerender } = render(ConsoleOutput, { projectLogs: log });
		await nextFrame();
		// jsdom lays nothing out: the body gets the sizes of a laid-out console.
		const body = container.querySelector('[data-testid="console-body"]') as HTMLElement;
		Object.defineProperty(body, 'scrollHeight', { configurable: true, value: scrollHeight });
		Object.defineProperty(body, 'clientHeight', { configurable: true, value: clientHeight });
		Object.defineProperty(body, 'scrollTop', { configurable: true, writable: true, value: scrollTop });
		scrollTo.mockClear();

		await rerender({ projectLogs: [...log, entry('stdout', 'two\n')] });
		await nextFrame();
		expect(body.scrollTop).toBe(landed);
		expect(scrollTo).toHaveBeenLastCalledWith({ top: scrollHeight, behavior: 'smooth' });
	});

	test.each([
		['that follows the newest line takes the rest of the way at once', false, 100000],
		['the user scrolled up stays where it is', true, 99300]
	])('when the smooth scroll stops short, a console %s', async (_, userScrolled, landed) => {
		const log = [entry('info', '$ build'), entry('stdout', 'one\n')];
		const { container, rerender } = render(ConsoleOutput, { projectLogs: log });
		await nextFrame();
		const body = container.querySelector('[data-testid="console-body"]') as HTMLElement;
		Object.defineProperty(body, 'scrollHeight', { configurable: true, value: 100000 });
		Object.defineProperty(body, 'clientHeight', { configurable: true, value: 400 });
		Object.defineProperty(body, 'scrollTop', { configurable: true, writable: true, value: 99300 });

		// The mocked smooth scroll never moves, as the web view's sometimes stops.
		await rerender({ projectLogs: [...log, entry('stdout', 'two\n')] });
		await nextFrame();
		expect(body.scrollTop).toBe(99300);
		if (userScrolled) body.dispatchEvent(new WheelEvent('wheel', { deltaY: -120 }));
		for (let frame = 0; frame < 4; frame++) await nextFrame();
		expect(body.scrollTop).toBe(landed);
	});

	test('many lists within one frame are drawn once, and a long log keeps rows only near the view', async () => {
		const store = new ProjectLogs();
		store.append('p', entry('info', '$ build'));
		const { container, rerender } = render(ConsoleOutput, { projectLogs: store.get('p')! });
		await nextFrame();
		const scrolls = scrollTo.mock.calls.length;
		for (let i = 0; i < 4999; i++) {
			store.append('p', entry('stdout', `line ${i}\n`));
			await rerender({ projectLogs: store.get('p')! });
		}
		await nextFrame();
		expect(scrollTo.mock.calls.length).toBe(scrolls + 1);
		// jsdom lays nothing out and never scrolls: the view stays at the top of the log.
		const rows = rowElements(container);
		expect(rows.length).toBeGreaterThan(10);
		expect(rows.length).toBeLessThan(500);
		expect(rows.map((row) => Number(row.dataset.index))).toEqual(rows.map((_, i) => i));
		expect(rows[1].lastElementChild?.textContent).toBe(' line 0\n');
		expect(rows[1]).toHaveClass('console-row-enter');
	});

	test('a view that lands where no row is drawn gets the rows in sight first, those around them a few a frame', async () => {
		const log = Array.from({ length: 5000 }, (_, i) => entry('stdout', `line ${i}\n`));
		const { container } = render(ConsoleOutput, { projectLogs: log });
		await nextFrame();
		const first = rowElements(container).map((row) => Number(row.dataset.index));
		// jsdom lays nothing out: the view is taken as 480 px of 26.75 px rows at the top.
		expect(first).toEqual(first.map((_, i) => i));
		expect(first.length).toBeGreaterThanOrEqual(18);
		expect(first.length).toBeLessThan(30);
		const counts = [first.length];
		for (let frame = 0; frame < 12; frame++) {
			await nextFrame();
			counts.push(rowElements(container).length);
		}
		const then = rowElements(container).map((row) => Number(row.dataset.index));
		expect(then).toEqual(then.map((_, i) => i));
		const added = counts.slice(1).map((count, i) => count - counts[i]);
		expect(added[0]).toBeGreaterThan(0);
		expect(Math.max(...added)).toBeLessThanOrEqual(8);
		expect(then.length).toBeGreaterThan(first.length + 20);
		// Once the rows around the view are drawn, frames add none.
		expect(added.slice(-2)).toEqual([0, 0]);
	});

	test('another, shorter log reuses the rows by position without animation and drops the rest', async () => {
		const long = [entry('info', '$ a'), entry('stdout', 'b'), entry('stderr', 'c')];
		const { container, rerender } = render(ConsoleOutput, { projectLogs: long });
		await nextFrame();
		const before = rowElements(container);
		const scrolls = scrollTo.mock.calls.length;

		await rerender({ projectLogs: [entry('stderr', 'x'), entry('stdout', 'y')] });
		await nextFrame();
		const after = rowElements(container);
		expect(after).toEqual(before.slice(0, 2));
		expect(after[0]).not.toHaveClass('console-row-enter');
		expect(after[0].lastElementChild).toHaveClass('text-rose-400');
		expect(after[0].lastElementChild?.textContent).toBe(' x');
		expect(after[1].lastElementChild?.textContent).toBe(' y');
		expect(before[2].isConnected).toBe(false);
		expect(scrollTo.mock.calls.length).toBe(scrolls + 1);

		await rerender({ projectLogs: [] });
		await nextFrame();
		expect(rowElements(container)).toHaveLength(0);
		expect(screen.getByText('Waiting for output...')).toBeInTheDocument();
	});
});
