// The host's script for one batch of channel deliveries, run as the host runs it: the body of an
// async function. The page's clock, frames and timers are stand-ins, so that what a slice of a
// frame holds can be counted exactly; the script itself is the real one.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, test } from 'vitest';

const body = readFileSync(resolve(process.cwd(), '../host/bridge/js/channel-batch.js'), 'utf8');
const AsyncFunction = Object.getPrototypeOf(async () => {}).constructor;
const runBatch = new AsyncFunction('window', 'performance', 'requestAnimationFrame', 'setTimeout', 'id', 'deliveries', 'sliceMs', 'frameWaitMs', body);

const sliceMs = 8;
const frameWaitMs = 100;

/** A page whose every delivery takes `cost` ms of its clock. */
function page(cost = 1) {
	let now = 0;
	let frames: (() => void)[] = [];
	let timers: { at: number; run: () => void }[] = [];
	const delivered: number[] = [];
	// The held messages asked for, each answered when the test says so.
	const fetches: { held: number; answer: (message: string) => void; refuse: (error: string) => void }[] = [];
	const win = {
		__QUILL_HOST__: {
			invoke(_command: string, { id }: { id: number }) {
				return new Promise((answer, refuse) => fetches.push({ held: id, answer, refuse }));
			},
			runCallback(_id: number, item: { index: number; message: unknown }) {
				now += cost;
				if (item.message === 'throw') throw new Error('a listener failed');
				delivered.push(item.index);
			}
		}
	};
	const settle = () => new Promise((go) => globalThis.setTimeout(go, 0));
	return {
		delivered,
		fetches,
		get frameWatchers() {
			return frames.length;
		},
		batch(indexes: number[], messages: Record<number, string> = {}, held: number[] = []) {
			const items = indexes.map((index) => (held.includes(index) ? { held: 100 + index, index } : { message: messages[index] ?? `line ${index}`, index }));
			let done = false;
			const promise = runBatch(
				win,
				{ now: () => now },
				(run: () => void) => frames.push(run),
				(run: () => void, ms = 0) => timers.push({ at: now + ms, run }),
				7,
				JSON.stringify(items),
				sliceMs,
				frameWaitMs
			).then(() => {
				done = true;
			});
			return { promise, done: () => done };
		},
		/** Draws a frame: its callbacks run, then the tasks due by then. */
		async frame(ms = 16) {
			now += ms;
			const due = frames;
			frames = [];
			for (const run of due) run();
			await settle();
		},
		/** Runs the tasks due by now, as the event loop would after the frame. */
		async tasks() {
			const due = timers.filter((timer) => timer.at <= now);
			timers = timers.filter((timer) => timer.at > now);
			for (const timer of due) timer.run();
			await settle();
		},
		async pass(ms: number) {
			now += ms;
			await this.tasks();
		},
		settle
	};
}

const range = (from: number, count: number) => Array.from({ length: count }, (_, i) => from + i);

describe('channel batch pacing', () => {
	test('a batch that ends inside its slice settles at once, and the next one gets only the rest of the slice', async () => {
		const p = page();
		const first = p.batch(range(0, 5));
		await p.settle();
		expect(first.done()).toBe(true);
		expect(p.delivered).toEqual(range(0, 5));

		const second = p.batch(range(5, 10));
		await p.settle();
		// 5 ms were spent; the slice ends with the delivery that passes 8 ms.
		expect(p.delivered).toEqual(range(0, 9));
		expect(second.done()).toBe(false);
	});

	test('a spent slice goes on after the next frame is drawn, not inside it', async () => {
		const p = page();
		const batch = p.batch(range(0, 20));
		await p.settle();
		expect(p.delivered).toHaveLength(9);
		await p.frame();
		expect(p.delivered).toHaveLength(9);
		await p.tasks();
		expect(p.delivered).toHaveLength(18);
		await p.frame();
		await p.tasks();
		await batch.promise;
		expect(p.delivered).toEqual(range(0, 20));
	});

	test('batches of many channels that waited for one frame share the slice after it', async () => {
		const p = page();
		const channels = [0, 100, 200].map((from) => p.batch(range(from, 20)));
		await p.settle();
		expect(p.delivered).toHaveLength(9);
		await p.frame();
		await p.tasks();
		expect(p.delivered).toHaveLength(18);
		while (!channels.every((batch) => batch.done())) {
			await p.frame();
			await p.tasks();
		}
		const delivered = new Set(p.delivered);
		expect(delivered.size).toBe(60);
	});

	test('a batch that comes after a frame begins a slice of its own', async () => {
		const p = page();
		await p.batch(range(0, 6)).promise;
		await p.frame();
		await p.tasks();
		const next = p.batch(range(6, 6));
		await p.settle();
		expect(next.done()).toBe(true);
		expect(p.delivered).toEqual(range(0, 12));
	});

	test('a hidden page, which draws no frames, gets the rest after the longest wait', async () => {
		const p = page();
		const batch = p.batch(range(0, 12));
		await p.settle();
		expect(p.delivered).toHaveLength(9);
		await p.pass(frameWaitMs - 1);
		expect(p.delivered).toHaveLength(9);
		await p.pass(1);
		await batch.promise;
		expect(p.delivered).toEqual(range(0, 12));
		// However many slices wait in vain, one frame watch at a time is left behind.
		for (let i = 0; i < 5; i++) {
			const more = p.batch(range(100 + 20 * i, 20));
			for (let k = 0; k < 4 && !more.done(); k++) await p.pass(frameWaitMs);
			expect(more.done()).toBe(true);
		}
		expect(p.frameWatchers).toBe(1);
	});

	test('at most four held messages are fetched at a time, and the batch settles once its fetches have', async () => {
		const p = page(0);
		const batch = p.batch(range(0, 8), {}, [0, 1, 2, 3, 4, 5, 7]);
		await p.settle();
		expect(p.fetches.map((f) => f.held)).toEqual([100, 101, 102, 103]);
		p.fetches[1].answer('line 1');
		p.fetches[0].refuse('gone');
		await p.settle();
		expect(p.fetches.map((f) => f.held)).toEqual([100, 101, 102, 103, 104, 105]);
		for (let i = 2; i < 6; i++) p.fetches[i].answer(`line ${i}`);
		await p.settle();
		expect(p.fetches).toHaveLength(7);
		expect(batch.done()).toBe(false);
		p.fetches[6].answer('line 7');
		await batch.promise;
		// Fetched ones come when answered (the channel puts them back in order); the refused one never.
		expect(p.delivered).toEqual([1, 6, 2, 3, 4, 5, 7]);
	});

	test('a delivery that throws costs no other', async () => {
		const p = page();
		await p.batch(range(0, 4), { 1: 'throw' }).promise;
		expect(p.delivered).toEqual([0, 2, 3]);
	});
});
