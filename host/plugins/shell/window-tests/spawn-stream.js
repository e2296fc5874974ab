// Output of real children reaches the page line by line, in index order, then "Terminated", then
// the end marker.
const host = window.__QUILL_HOST__;

function run(program, args, options = { cwd: '/' }) {
	const frames = [];
	let finish;
	const ended = new Promise((resolve) => (finish = resolve));
	// A held message is fetched, so the end marker may come before it: wait for every index.
	const id = host.transformCallback((frame) => {
		frames.push(frame);
		const end = frames.find((each) => each.end);
		if (end && frames.length === end.index + 1) finish();
	});
	const started = host.invoke('plugin:shell|spawn', { program, args, options, onEvent: `__CHANNEL__:${id}` });
	const timeout = new Promise((_, reject) => setTimeout(() => reject(new Error(`${args.join(' ')}: no end marker`)), 20000));
	return Promise.race([started.then(() => ended), timeout]).then(async () => {
		host.unregisterCallback(id);
		const pid = await started;
		const end = frames.find((frame) => frame.end);
		const messages = frames.filter((frame) => !frame.end).sort((a, b) => a.index - b.index);
		messages.forEach((frame, position) => {
			if (frame.index !== position) throw new Error(`indices ${JSON.stringify(messages.map((m) => m.index))}`);
		});
		if (frames.filter((frame) => frame.end).length !== 1) throw new Error('not exactly one end marker');
		return { pid, end: end.index, events: messages.map((frame) => frame.message), arrival: frames.map((frame) => frame.index) };
	});
}

function expectEqual(name, actual, expected) {
	if (JSON.stringify(actual) !== JSON.stringify(expected))
		throw new Error(`${name}: expected ${JSON.stringify(expected).slice(0, 400)}, got ${JSON.stringify(actual).slice(0, 400)}`);
}

const exited = { event: 'Terminated', payload: { code: 0, signal: null } };
const out = (payload) => ({ event: 'Stdout', payload });

const crlf = await run('sh', ['-c', "printf 'a\\r\\nb\\n'"]);
if (typeof crlf.pid !== 'number') throw new Error(`spawn answered ${JSON.stringify(crlf.pid)}`);
expectEqual('a CR LF b LF', crlf.events, [out('a\r\n'), out('b\n'), exited]);
expectEqual('a CR LF b LF end', crlf.end, 3);

const unterminated = await run('sh', ['-c', "printf 'first\\nlast'"]);
expectEqual('no final terminator', unterminated.events, [out('first\n'), out('last'), exited]);

const long = await run('sh', ['-c', 'head -c 20000 /dev/zero | tr "\\0" x; echo; echo after']);
expectEqual('long line', long.events, [out('x'.repeat(20000) + '\n'), out('after\n'), exited]);

const immediate = await run('sh', ['-c', 'exit 0']);
expectEqual('exits at once', immediate.events, [exited]);
expectEqual('exits at once end', immediate.end, 1);

const status = await run('sh', ['-c', 'echo oops >&2; exit 7']);
expectEqual('exit status and standard error', status.events, [{ event: 'Stderr', payload: 'oops\n' }, { event: 'Terminated', payload: { code: 7, signal: null } }]);

const signalled = await run('sh', ['-c', 'kill -TERM $$']);
expectEqual('ended by a signal', signalled.events, [{ event: 'Terminated', payload: { code: null, signal: 15 } }]);

// Latin-1 "café" is not UTF-8: one "Error" in its place, then the next line as usual.
const legacy = await run('sh', ['-c', "printf 'caf\\351\\nnext\\n'"]);
expectEqual('legacy code page', legacy.events, [{ event: 'Error', payload: 'invalid utf-8 sequence of 1 bytes from index 3' }, out('next\n'), exited]);

const folder = await run('sh', ['-c', 'pwd; echo "$QUILL_EXTRA"'], { cwd: '/tmp', env: { QUILL_EXTRA: 'for this child' } });
expectEqual('working folder and extra environment', folder.events, [out('/tmp\n'), out('for this child\n'), exited]);

// "npm" is looked up along PATH; the test puts its fixture first.
const npm = await run('npm', ['run', 'dev']);
expectEqual('program found along PATH', npm.events, [out('fixture npm run dev\n'), exited]);

return { longArrival: long.arrival, crlfArrival: crlf.arrival };
