// Real children print one long line without a line break until its end: it arrives as pieces of
// at most 64 KiB, in order, each good text, that together are the line, while page calls made
// meanwhile get their answers; the host holds neither the line nor much of it at once.
const host = window.__QUILL_HOST__;
const bound = 64 * 1024;
const encoder = new TextEncoder();

// Runs `sh -c line`, making "plugin:path|join" calls one after another until it has ended; hands
// each message to `take` in index order and checks that the last is a clean exit.
async function stream(line, take) {
	const early = new Map();
	let next = 0;
	let endIndex = null;
	let last = null;
	let fault = null;
	let finish;
	const ended = new Promise((resolve) => (finish = resolve));
	const id = host.transformCallback((frame) => {
		if (frame.end) endIndex = frame.index;
		else early.set(frame.index, frame.message);
		while (early.has(next)) {
			last = early.get(next);
			early.delete(next);
			try {
				if (last.event !== 'Terminated') take(last, next);
			} catch (error) {
				fault ??= error;
			}
			next++;
		}
		if (fault || (endIndex !== null && next === endIndex)) finish();
	});
	await host.invoke('plugin:shell|spawn', { program: 'sh', args: ['-c', line], options: { cwd: '/' }, onEvent: `__CHANNEL__:${id}` });
	let calls = 0;
	let streaming = true;
	ended.then(() => (streaming = false));
	const caller = (async () => {
		while (streaming) {
			const joined = await host.invoke('plugin:path|join', { paths: ['/tmp', `call-${calls}`] });
			if (joined !== `/tmp/call-${calls}`) fail(`join answered ${JSON.stringify(joined)}`);
			calls++;
		}
	})();
	await Promise.race([ended, sleep(500000).then(() => fail(`stalled after ${next} messages`))]);
	await caller;
	host.unregisterCallback(id);
	if (fault) throw fault;
	if (JSON.stringify(last) !== JSON.stringify({ event: 'Terminated', payload: { code: 0, signal: null } })) fail(`last ${JSON.stringify(last)}`);
	return { messages: next, calls };
}

function piece(message, index) {
	if (message.event !== 'Stdout') fail(`piece ${index}: ${JSON.stringify(message).slice(0, 200)}`);
	const bytes = encoder.encode(message.payload).length;
	if (bytes > bound) fail(`piece ${index} has ${bytes} bytes`);
	return message.payload;
}

// 20 MB of one- to four-byte characters, which fall against the bound in every way.
const unit = 'a\u65e5\u00e9\u{1f600}';
const units = 2000000;
const pieces = [];
const mixed = await stream(`perl -CS -e 'print "a\\x{65e5}\\x{e9}\\x{1f600}" x ${units}, "\\n"'`, (message, index) => pieces.push(piece(message, index)));
if (pieces.length < (units * 10) / bound) fail(`only ${pieces.length} pieces`);
if (pieces.join('') !== unit.repeat(units) + '\n') fail('the pieces are not the line');

// 200 MB of one letter: the host's peak stays far below the line's size.
const size = 200000000;
let bytes = 0;
const before = await hostMemory({ resetPeak: true });
const plain = await stream(`head -c ${size} /dev/zero | tr '\\0' a`, (message, index) => {
	const text = piece(message, index);
	if (text !== 'a'.repeat(text.length)) fail(`piece ${index} is not all "a"`);
	bytes += text.length;
});
const { peakKib } = await hostMemory();
if (bytes !== size) fail(`${bytes} of ${size} bytes`);
if (peakKib - before.rssKib > 50 * 1024) fail(`the host went from ${before.rssKib} KiB to a peak of ${peakKib} KiB`);
return { mixed, plain, hostBeforeKib: before.rssKib, hostPeakKib: peakKib };
