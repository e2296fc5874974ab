import { afterEach, describe, expect, test, vi } from 'vitest';
import { LogLines, LogSnapshot, timeOfDay, type LogEntry } from './log-list';

afterEach(() => vi.useRealTimers());

describe('timeOfDay', () => {
	test('gives the default time of day and follows the clock from second to second', () => {
		vi.useFakeTimers();
		vi.setSystemTime(new Date(2026, 0, 2, 15, 4, 5, 100));
		const first = timeOfDay();
		expect(first).toBe(new Date(2026, 0, 2, 15, 4, 5).toLocaleTimeString());
		vi.setSystemTime(new Date(2026, 0, 2, 15, 4, 5, 900));
		expect(timeOfDay()).toBe(first);
		vi.setSystemTime(new Date(2026, 0, 2, 15, 4, 6, 0));
		expect(timeOfDay()).toBe(new Date(2026, 0, 2, 15, 4, 6).toLocaleTimeString());
	});
});

describe('LogSnapshot', () => {
	test('a snapshot keeps its length while the log grows on, and knows the log it reads', () => {
		const backing: LogEntry[] = [{ type: 'info', content: 'a', timestamp: '' }];
		const early = new LogSnapshot(backing, 1);
		backing.push({ type: 'stdout', content: 'b', timestamp: '' });
		const later = new LogSnapshot(backing, 2);
		expect(early.toArray().map((e) => e.content)).toEqual(['a']);
		expect([...later].map((e) => e.content)).toEqual(['a', 'b']);
		expect(early.at(1)).toBeUndefined();
		expect(later.at(-1)?.content).toBe('b');
		expect(later.sharesLogWith(early)).toBe(true);
		expect(later.sharesLogWith(new LogSnapshot([...backing], 2))).toBe(false);
		expect(later.sharesLogWith(backing)).toBe(false);
	});
});

describe('LogLines', () => {
	// Lines on either side of where one block of lines ends and the next begins, and in the block
	// still being filled.
	const edges = [0, 1, 1022, 1023, 1024, 1025, 2047, 2048, 2049, 2500];

	function filled(count: number): { lines: LogLines; entries: LogEntry[] } {
		const lines = new LogLines();
		const entries: LogEntry[] = [];
		const types = ['info', 'stdout', 'stderr'] as const;
		for (let i = 0; i < count; i++) {
			// Empty texts, texts with line breaks, non-Latin texts, and times that change now and then.
			const content = i % 7 === 0 ? '' : i % 11 === 0 ? `ü ${i}\n二\n` : `line ${i}\n`;
			const entry: LogEntry = { type: types[i % 3], content, timestamp: `10:00:${Math.floor(i / 600)}` };
			entries.push(entry);
			lines.push(entry);
		}
		return { lines, entries };
	}

	test.each(edges)('line %d reads back as it was added', (index) => {
		const { lines, entries } = filled(2501);
		expect(lines.length).toBe(2501);
		expect(lines.at(index)).toEqual(entries[index]);
		expect(lines.content(index)).toBe(entries[index].content);
	});

	test('every line of a log across several blocks reads back, and nothing beyond its ends', () => {
		const { lines, entries } = filled(3 * 1024 + 5);
		expect(Array.from({ length: lines.length }, (_, i) => lines.at(i))).toEqual(entries);
		expect(lines.at(-1)).toBeUndefined();
		expect(lines.at(lines.length)).toBeUndefined();
	});

	test('a type outside the three and a time that comes back are kept as they were', () => {
		const lines = new LogLines();
		const added: LogEntry[] = [
			{ type: 'info', content: '$ run', timestamp: 'a' },
			{ type: 'weird' as LogEntry['type'], content: 'x', timestamp: 'b' },
			{ type: 'stdout', content: 'y', timestamp: 'a' }
		];
		for (const entry of added) lines.push(entry);
		expect([0, 1, 2].map((i) => lines.at(i))).toEqual(added);
	});

	test('a snapshot of the lines keeps its length while they grow on', () => {
		const { lines, entries } = filled(1020);
		const early = new LogSnapshot(lines, 1020);
		for (let i = 0; i < 10; i++) lines.push({ type: 'stdout', content: `more ${i}`, timestamp: '' });
		expect(early.at(-1)).toEqual(entries[1019]);
		expect(early.at(1020)).toBeUndefined();
		expect(early.toArray()).toEqual(entries);
		const later = new LogSnapshot(lines, lines.length);
		expect(later.at(-1)?.content).toBe('more 9');
		expect(later.sharesLogWith(early)).toBe(true);
		expect(later.log).toBe(early.log);
	});
});
