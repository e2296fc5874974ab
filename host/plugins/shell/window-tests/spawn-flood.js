// A fast writer on both pipes, 1,000,000 lines in all: every line arrives exactly once and in
// order per pipe.
const host = window.__QUILL_HOST__;
const lines = 500000; // per pipe

let next = 0;
const early = new Map();
const expected = { Stdout: 1, Stderr: 1 };
let terminated = null;
let endIndex = null;
let fault = null;
let finish;
const ended = new Promise((resolve) => (finish = resolve));

function take(message) {
	if (message.event === 'Terminated') {
		terminated = message.payload;
		return;
	}
	const number = parseInt(message.payload, 10);
	if (message.event !== 'Stdout' && message.event !== 'Stderr') fault ??= `unexpected ${JSON.stringify(message)}`;
	else if (number !== expected[message.event] || message.payload !== `${number}\n`) fault ??= `${message.event}: expected ${expected[message.event]}, got ${JSON.stringify(message.payload)}`;
	else expected[message.event]++;
}

const id = host.transformCallback((frame) => {
	if (frame.end) {
		endIndex = frame.index;
	} else if (frame.index === next) {
		take(frame.message);
		next++;
		while (early.has(next)) {
			take(early.get(next));
			early.delete(next++);
		}
	} else {
		early.set(frame.index, frame.message);
	}
	if (endIndex !== null && next === endIndex) finish();
});

const started = performance.now();
await host.invoke('plugin:shell|spawn', {
	program: 'sh',
	args: ['-c', `seq 1 ${lines} & seq 1 ${lines} >&2; wait`],
	options: { cwd: '/' },
	onEvent: `__CHANNEL__:${id}`
});
await Promise.race([ended, new Promise((_, reject) => setTimeout(() => reject(new Error(`stalled at index ${next}`)), 570000))]);
host.unregisterCallback(id);
const seconds = (performance.now() - started) / 1000;

if (fault) throw new Error(fault);
if (expected.Stdout !== lines + 1 || expected.Stderr !== lines + 1) throw new Error(`counts ${JSON.stringify(expected)}`);
if (JSON.stringify(terminated) !== JSON.stringify({ code: 0, signal: null })) throw new Error(`terminated ${JSON.stringify(terminated)}`);
if (endIndex !== 2 * lines + 1) throw new Error(`end index ${endIndex}`);
return { lines: 2 * lines, seconds: +seconds.toFixed(2), linesPerSecond: Math.round((2 * lines) / seconds) };
