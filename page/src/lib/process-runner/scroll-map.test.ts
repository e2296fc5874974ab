import { describe, expect, test } from 'vitest';
import { viewPosition } from './scroll-map';

describe('viewPosition', () => {
	// A body of 1,000 px positions over a log of 100,000 px, in a view of 200 px.
	test.each([
		['the top of the body is the top of the log', 5000, 300, 0, 0],
		['the bottom of the body is the bottom of the log', 5000, 300, 1000, 100000],
		['a wheel step moves as far as the body', 5000, 300, 340, 5040],
		['a jump of the scrollbar goes to the same share', 5000, 300, 800, 80000],
		['a small move never leaves the log', 99990, 990, 999, 99999]
	])('%s', (_, position, from, to, expected) => {
		expect(viewPosition(position, from, to, 1000, 100000, 200)).toBeCloseTo(expected, 6);
	});
});
