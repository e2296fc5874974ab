import { describe, expect, test } from 'vitest';
import { revealDelta } from './reveal';

describe('revealDelta', () => {
	test.each([
		['inside', { top: 10, bottom: 40 }, 0],
		['touching both edges', { top: 0, bottom: 100 }, 0],
		['above', { top: -50, bottom: -20 }, -50],
		['cut at the top', { top: -10, bottom: 20 }, -10],
		['below', { top: 800, bottom: 832 }, 732],
		['cut at the bottom', { top: 90, bottom: 120 }, 20],
		['taller than the view, from below', { top: 50, bottom: 250 }, 50]
	])('an item %s', (_, item, delta) => {
		expect(revealDelta(item, { top: 0, bottom: 100 })).toBe(delta);
	});
});
