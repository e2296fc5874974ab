// Fifty children at once, each printing 10,000 numbered lines as fast as it can: every child's
// lines arrive exactly once and in order, then its end.
const host = window.__QUILL_HOST__;
const children = 50;
const lines = 10000;

function child(number) {
	let next = 0;
	let expected = 1;
	const early = new Map();
	let endIndex = null;
	let fault = null;
	let finish;
	const ended = new Promise((resolve) => (finish = resolve));
	const take = (message) => {
		if (message.event === 'Terminated') {
			if (message.payload.code !== 0) fault ??= `ended with ${JSON.stringify(message.payload)}`;
		} else if (message.event !== 'Stdout' || message.payload !== `${expected}\n`) {
			fault ??= `expected line ${expected}, got ${JSON.stringify(message).slice(0, 200)}`;
		} else {
			expected++;
		}
	};
	const id = host.transformCallback((frame) => {
		if (frame.end) endIndex = frame.index;
		else if (frame.index !== next) early.set(frame.index, frame.message);
		else {
			take(frame.message);
			next++;
			while (early.has(next)) {
				take(early.get(next));
				early.delete(next++);
			}
		}
		if (endIndex !== null && next === endIndex) finish();
	});
	const started = host.invoke('plugin:shell|spawn', { program: 'sh', args: ['-c', `seq 1 ${lines}`], options: { cwd: '/' }, onEvent: `__CHANNEL__:${id}` });
	return started.then(() => ended).then(() => {
		host.unregisterCallback(id);
		if (fault) fail(`child ${number}: ${fault}`);
		if (expected !== lines + 1 || endIndex !== lines + 1) fail(`child ${number}: ${expected - 1} lines, end index ${endIndex}`);
	});
}

const began = performance.now();
await Promise.race([Promise.all(Array.from({ length: children }, (_, i) => child(i))), sleep(100000).then(() => fail('the burst stalled'))]);
return { children, lines, seconds: +((performance.now() - began) / 1000).toFixed(2) };
