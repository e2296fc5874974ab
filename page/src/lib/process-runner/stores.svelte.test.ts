import { flushSync } from 'svelte';
import { describe, expect, test } from 'vitest';
import { ProjectLogs } from './stores';
import type { LogEntry } from './log-list';

const line = (content: string): LogEntry => ({ type: 'stdout', content, timestamp: '' });

/** A store with an observer that records the length of project "a" each time it wakes. */
function watchedLogs() {
	const logs = new ProjectLogs();
	const seen: number[] = [];
	const stop = $effect.root(() => {
		$effect(() => {
			seen.push(logs.get('a')?.length ?? 0);
		});
	});
	flushSync();
	return { logs, seen, stop };
}

describe('ProjectLogs', () => {
	test('every addition gives the project a new value holding all entries so far, and wakes its observers', () => {
		const { logs, seen, stop } = watchedLogs();
		const values = [];
		for (let i = 0; i < 3; i++) {
			logs.append('a', line(`l${i}`));
			flushSync();
			values.push(logs.get('a'));
		}
		logs.append('b', line('other'));
		flushSync();
		stop();

		expect(seen).toEqual([0, 1, 2, 3]);
		expect(new Set(values).size).toBe(3);
		expect(values.map((value) => value?.toArray().map((e) => e.content))).toEqual([
			['l0'],
			['l0', 'l1'],
			['l0', 'l1', 'l2']
		]);
		expect(logs.get('b')?.toArray().map((e) => e.content)).toEqual(['other']);
		expect(logs.has('c')).toBe(false);
	});

	test('a burst of additions between two reads wakes the observers once and reads back whole', () => {
		const { logs, seen, stop } = watchedLogs();
		for (let i = 0; i < 1500; i++) logs.append('a', line(`l${i}`));
		const read = logs.get('a');
		expect(logs.get('a')).toBe(read);
		logs.append('a', line('last'));
		flushSync();
		stop();

		expect(seen).toEqual([0, 1501]);
		expect(read?.length).toBe(1500);
		expect(logs.get('a')?.at(-1)?.content).toBe('last');
		expect(logs.get('a')?.toArray().map((e) => e.content)).toEqual([...Array.from({ length: 1500 }, (_, i) => `l${i}`), 'last']);
	});
});
