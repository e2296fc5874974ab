// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Benchmark, not a test: a child prints one line of BYTES bytes without a line break (as `cat` of
// a minified bundle does) into the app's page, while the page keeps making "plugin:path|join"
// calls one after another: the longest and the median wait of such a call, how many messages the
// line came in, how long it took, and the host's resident memory before, at its peak and after.
const host = window.__QUILL_HOST__;
let bytes = 0;
let messages = 0;
let errors = 0;
let endIndex = null;
let finish;
const ended = new Promise((resolve) => (finish = resolve));
const id = host.transformCallback((frame) => {
	if (frame.end) endIndex = frame.index;
	else {
		messages++;
		if (frame.message.event === 'Stdout') bytes += frame.message.payload.length;
		else if (frame.message.event !== 'Terminated') errors++;
	}
	if (endIndex !== null && messages === endIndex) finish();
});
// A few calls first, so that the first timed one is not the bridge's first.
for (let i = 0; i < 20; i++) await host.invoke('plugin:path|join', { paths: ['/tmp', 'warm'] });
const before = await hostMemory({ resetPeak: true });
const started = performance.now();
await host.invoke('plugin:shell|spawn', {
	program: 'sh',
	args: ['-c', `head -c ${BYTES} /dev/zero | tr '\\0' a`],
	options: { cwd: '/' },
	onEvent: `__CHANNEL__:${id}`
});
const waits = [];
let streaming = true;
ended.then(() => (streaming = false));
while (streaming) {
	const began = performance.now();
	await host.invoke('plugin:path|join', { paths: ['/tmp', 'call'] });
	waits.push(performance.now() - began);
}
await ended;
const ms = performance.now() - started;
host.unregisterCallback(id);
if (bytes !== BYTES || errors) fail(`${bytes} of ${BYTES} bytes, ${errors} other events`);
waits.sort((a, b) => a - b);
const after = await hostMemory();
return {
	host_before_kib: before.rssKib,
	host_peak_kib: after.peakKib,
	host_after_kib: after.rssKib,
	bytes,
	messages,
	ms: Math.round(ms),
	calls: waits.length,
	longest_call_ms: Math.round(waits.at(-1)),
	median_call_ms: Math.round(waits[Math.floor(waits.length / 2)] * 10) / 10
};
