// Rounds of long output lines through the real bridge: the host's resident memory stays flat from
// round to round instead of keeping what it delivered.
const host = window.__QUILL_HOST__;
const rounds = 6;
const lines = 10000;
const line = '0'.repeat(4000) + '\n';

function stream() {
	let seen = 0;
	let wrong = null;
	let endIndex = null;
	let finish;
	const ended = new Promise((resolve) => (finish = resolve));
	const id = host.transformCallback((frame) => {
		if (frame.end) endIndex = frame.index;
		else if (frame.message.event === 'Stdout' && frame.message.payload === line) seen++;
		else if (frame.message.event !== 'Terminated') wrong ??= JSON.stringify(frame.message).slice(0, 200);
		if (endIndex !== null && seen + 1 >= endIndex) finish();
	});
	const started = host.invoke('plugin:shell|spawn', {
		program: 'sh',
		args: ['-c', `yes "$(printf '%04000d' 0)" | head -n ${lines}`],
		options: { cwd: '/' },
		onEvent: `__CHANNEL__:${id}`
	});
	return Promise.race([started.then(() => ended), sleep(100000).then(() => fail(`a round stalled after ${seen} lines`))]).then(() => {
		host.unregisterCallback(id);
		if (wrong) fail(`unexpected ${wrong}`);
		if (seen !== lines || endIndex !== lines + 1) fail(`${seen} lines, end index ${endIndex}`);
	});
}

const resident = [];
for (let round = 0; round < rounds; round++) {
	await stream();
	resident.push((await hostMemory()).rssKib);
}
// The first rounds warm the allocator and the web view up; after them each round carries 40 MB of
// text, which a host that keeps it would add round by round.
const roundKib = (lines * line.length) / 1024;
const growth = resident.at(-1) - resident[1];
if (growth > roundKib / 2) fail(`the host grew by ${growth} KiB over ${rounds - 2} rounds of ${Math.round(roundKib)} KiB each: ${resident.join(', ')} KiB`);
return { residentKib: resident, growthKib: growth };
