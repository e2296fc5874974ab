// A real child prints one 20 MB line of mixed one- to four-byte characters, without a line break
// until its end: it arrives as pieces of at most 64 KiB, in order, each good text, that together
// are the line; page calls made meanwhile are answered as usual.
const host = window.__QUILL_HOST__;
const unit = 'a\u65e5\u00e9\u{1f600}'; // 1 + 3 + 2 + 4 bytes
const units = 2000000;
const bound = 64 * 1024;

const frames = [];
let endIndex = null;
let finish;
const ended = new Promise((resolve) => (finish = resolve));
const id = host.transformCallback((frame) => {
	if (frame.end) endIndex = frame.index;
	else frames[frame.index] = frame.message;
	if (endIndex !== null && frames.filter(Boolean).length === endIndex) finish();
});
await host.invoke('plugin:shell|spawn', {
	program: 'sh',
	args: ['-c', `perl -CS -e 'print "a\\x{65e5}\\x{e9}\\x{1f600}" x ${units}, "\\n"'`],
	options: { cwd: '/' },
	onEvent: `__CHANNEL__:${id}`
});

// Page calls while the line streams: each gets its right answer.
let calls = 0;
let longestMs = 0;
let streaming = true;
ended.then(() => (streaming = false));
const caller = (async () => {
	while (streaming) {
		const began = performance.now();
		const joined = await host.invoke('plugin:path|join', { paths: ['/tmp', `call-${calls}`] });
		longestMs = Math.max(longestMs, performance.now() - began);
		if (joined !== `/tmp/call-${calls}`) fail(`join answered ${JSON.stringify(joined)}`);
		calls++;
	}
})();
await Promise.race([ended, sleep(500000).then(() => fail(`stalled with ${frames.filter(Boolean).length} messages`))]);
await caller;
host.unregisterCallback(id);

const last = frames.at(-1);
if (JSON.stringify(last) !== JSON.stringify({ event: 'Terminated', payload: { code: 0, signal: null } })) fail(`last ${JSON.stringify(last)}`);
const pieces = frames.slice(0, -1);
const encoder = new TextEncoder();
pieces.forEach((message, index) => {
	if (message.event !== 'Stdout') fail(`piece ${index}: ${JSON.stringify(message).slice(0, 200)}`);
	const bytes = encoder.encode(message.payload).length;
	if (bytes > bound) fail(`piece ${index} has ${bytes} bytes`);
});
if (pieces.length < (units * 10) / bound) fail(`only ${pieces.length} pieces`);
if (pieces.map((message) => message.payload).join('') !== unit.repeat(units) + '\n') fail('the pieces are not the line');
return { pieces: pieces.length, calls, longestCallMs: Math.round(longestMs) };
