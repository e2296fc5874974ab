// 200 children that end on their own leave the host with no more threads than before them; the
// host's thread count is read by a child from /proc (its parent is the host).
const host = window.__QUILL_HOST__;

function start(script) {
	const run = { out: '', ended: false };
	const id = host.transformCallback((frame) => {
		if (frame.end) run.ended = true;
		else if (frame.message.event === 'Stdout') run.out += frame.message.payload;
	});
	run.answer = host.invoke('plugin:shell|spawn', { program: 'sh', args: ['-c', script], options: { cwd: '/' }, onEvent: `__CHANNEL__:${id}` });
	return run;
}

async function hostThreads() {
	const run = start('ls /proc/$PPID/task | wc -l');
	await run.answer;
	await until(() => run.ended, 'the counting child');
	return Number(run.out.trim());
}

const before = await hostThreads();
const runs = [];
for (let i = 0; i < 200; i++) runs.push(start('sleep 0.3'));
await Promise.all(runs.map((run) => run.answer));
await until(() => runs.every((run) => run.ended), 'the end of the 200 children', 60000);
let after = await hostThreads();
for (let i = 0; i < 50 && after > before + 2; i++) {
	await sleep(100);
	after = await hostThreads();
}
if (after > before + 2) fail(`the host has ${after} threads after 200 children ended, ${before} before them`);
return { before, after };
