import { describe, expect, test } from 'vitest';
import { RowHeights, estimateRow, type RowMetrics } from './row-heights';
import { LogLines, LogSnapshot, type LogEntry } from './log-list';

const metrics: RowMetrics = { charsPerLine: 10, oneLine: 20, lineHeight: 16, gap: 4, promptChars: 2 };

const out = (content: string): LogEntry => ({ type: 'stdout', content, timestamp: '' });

describe('estimateRow', () => {
	// The text is a blank and the content: 9 characters of content fill a 10-character line.
	test.each([
		['', 20],
		['a'.repeat(9), 20],
		['a'.repeat(10), 32],
		['a'.repeat(29), 48],
		['one\n', 20],
		['one\ntwo\n', 32],
		['one\n\n', 32],
		['a'.repeat(9) + '\n' + 'b'.repeat(11), 48]
	])('stdout %j is %d px', (content, height) => {
		expect(estimateRow(out(content), metrics)).toBe(height);
	});

	test('the prompt mark takes room on the first line only', () => {
		expect(estimateRow({ type: 'info', content: '$ abcde', timestamp: '' }, metrics)).toBe(20);
		expect(estimateRow({ type: 'info', content: '$ abcdef', timestamp: '' }, metrics)).toBe(32);
		expect(estimateRow({ type: 'info', content: '$ abcdef\nabcdefghi', timestamp: '' }, metrics)).toBe(48);
		expect(estimateRow({ type: 'stdout', content: '$ abcdef', timestamp: '' }, metrics)).toBe(20);
		expect(estimateRow({ type: 'stdout' } as unknown as LogEntry, metrics)).toBe(20);
	});
});

function filled(contents: string[]): RowHeights {
	const heights = new RowHeights(metrics);
	heights.reset(contents.map(out));
	return heights;
}

describe('RowHeights', () => {
	test('a log kept as data is estimated as its entries are, in full blocks of lines and in the one being filled', () => {
		// Prompts, exit lines, wrapped, broken and empty lines, on both sides of where a block of lines ends.
		const kinds: LogEntry[] = [
			{ type: 'info', content: '$ abcdef', timestamp: '' },
			{ type: 'info', content: 'Exited with code 0', timestamp: '' },
			{ type: 'info', content: ' $ abcdef', timestamp: '' },
			out('a'.repeat(9) + '\n' + 'b'.repeat(11)),
			out('one\n\n'),
			out(''),
			out('x'.repeat(25)),
			{ type: 'stderr', content: 'two\nlines\n', timestamp: '' }
		];
		const entries = Array.from({ length: 2600 }, (_, i) => kinds[i % kinds.length]);
		const lines = new LogLines();
		for (const entry of entries) lines.push(entry);
		const asData = new RowHeights(metrics);
		asData.reset(new LogSnapshot(lines, lines.length));
		const asEntries = new RowHeights(metrics);
		asEntries.reset(entries);
		for (const index of [0, 1, 2, 3, 4, 5, 6, 7, 1023, 1024, 1025, 2047, 2048, 2599]) {
			expect(asData.height(index)).toBe(asEntries.height(index));
			expect(asData.offsetOf(index)).toBeCloseTo(asEntries.offsetOf(index), 6);
		}
		expect(asData.total).toBeCloseTo(asEntries.total, 6);
	});

	test('offsets and rows at heights agree across blocks, with the gap between rows only', () => {
		// Every seventh row wraps; 1000 rows span several blocks.
		const contents = Array.from({ length: 1000 }, (_, i) => (i % 7 === 0 ? 'x'.repeat(25) : `${i}`));
		const heights = filled(contents);
		let offset = 0;
		for (let i = 0; i < contents.length; i++) {
			expect(heights.offsetOf(i)).toBeCloseTo(offset, 6);
			expect(heights.indexAt(offset)).toBe(i);
			expect(heights.indexAt(offset + heights.height(i) - 0.5)).toBe(i);
			offset += (i % 7 === 0 ? 48 : 20) + (i > 0 ? 4 : 0);
		}
		expect(heights.total).toBeCloseTo(offset, 6);
		expect(heights.indexAt(-5)).toBe(0);
		expect(heights.indexAt(offset + 100)).toBe(999);
	});

	test('a longer list of the same log adds only its rows; a measured row corrects the offsets after it', () => {
		const log = Array.from({ length: 300 }, (_, i) => out(`${i}`));
		const heights = new RowHeights(metrics);
		heights.reset(log.slice(0, 200));
		heights.extend(log);
		expect(heights.count).toBe(300);
		expect(heights.total).toBe(300 * 20 + 299 * 4);
		expect(heights.measure(150, 50)).toBe(30);
		expect(heights.offsetOf(150)).toBe(150 * 24 - 4);
		expect(heights.offsetOf(151)).toBe(150 * 24 - 4 + 54);
		expect(heights.total).toBe(300 * 20 + 299 * 4 + 30);
		// Measuring the estimate again removes the correction.
		expect(heights.measure(150, 20)).toBe(-30);
		expect(heights.total).toBe(300 * 20 + 299 * 4);
	});

	test('a narrower column estimates the wrapping rows again and forgets measured heights', () => {
		const heights = filled(['a'.repeat(15), 'short', 'b'.repeat(5)]);
		heights.measure(1, 40);
		expect(heights.total).toBe(32 + 40 + 20 + 8);
		expect(heights.setMetrics({ ...metrics, charsPerLine: 5 })).toBe(true);
		// 16, 6 and 6 characters on 5-character lines.
		expect(heights.total).toBe(4 * 16 + 2 * 16 + 2 * 16 + 8);
		expect(heights.setMetrics({ ...metrics, charsPerLine: 5 })).toBe(false);
	});

	test('ten million rows are summed and found', () => {
		const line = out('0'.repeat(79) + '\n');
		const log = { length: 10_000_000, at: () => line, [Symbol.iterator]: function* () {} };
		const heights = new RowHeights({ ...metrics, charsPerLine: 100 });
		heights.reset(log);
		const total = 10_000_000 * 24 - 4;
		expect(heights.total).toBe(total);
		expect(heights.indexAt(total - 1)).toBe(9_999_999);
		expect(heights.offsetOf(9_999_999)).toBe(total - 24);
	});
});
