// A child's 20,000-byte line travels through the held-message fetch and still arrives in index order.
const host = window.__QUILL_HOST__;
const frames = [];
let finish;
const done = new Promise((resolve) => (finish = resolve));
const id = host.transformCallback((frame) => {
	// Held messages come after a fetch, so the end marker may overtake them.
	frames.push(frame);
	const end = frames.find((each) => each.end);
	if (end && frames.length === end.index + 1) finish();
});
const script = 'head -c 20000 /dev/zero | tr "\\0" a; echo; echo small';
const pid = await host.invoke('plugin:shell|spawn', {
	program: 'sh',
	args: ['-c', script],
	options: { cwd: '/' },
	onEvent: `__CHANNEL__:${id}`
});
if (typeof pid !== 'number') throw new Error(`spawn answered ${JSON.stringify(pid)}`);
await Promise.race([done, new Promise((_, reject) => setTimeout(() => reject(new Error('no end marker')), 10000))]);
host.unregisterCallback(id);

const byIndex = new Map(frames.filter((frame) => !frame.end).map((frame) => [frame.index, frame.message]));
const end = frames.find((frame) => frame.end);
if (end.index !== 3 || byIndex.size !== 3) throw new Error(`frames: ${JSON.stringify(frames).slice(0, 300)}`);
const big = byIndex.get(0);
if (big.event !== 'Stdout' || big.payload !== 'a'.repeat(20000) + '\n') throw new Error(`index 0: ${JSON.stringify(big).slice(0, 120)}`);
if (byIndex.get(1).payload !== 'small\n') throw new Error(`index 1: ${JSON.stringify(byIndex.get(1))}`);
if (byIndex.get(2).event !== 'Terminated') throw new Error(`index 2: ${JSON.stringify(byIndex.get(2))}`);
return { arrival: frames.map((frame) => frame.index), bigLength: big.payload.length };
