import { afterEach, describe, expect, test, vi } from 'vitest';
import { LogSnapshot, timeOfDay, type LogEntry } from './log-list';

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
