// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Benchmark, not a test: what the web process keeps of CYCLES typed commands that start and end
// (`true`, each run once its previous one has ended), beside as many "plugin:path|join" calls and
// beside the idle page for as long as the commands took (at most 30 s). Before each mark the page rests for 5 s, in which the
// collector runs the full collection it keeps for an idle page: the harness can't ask for one, and
// garbage made to force one leaves the allocator holding more than the page does.
await addAllWorkspaces();
await selectProject('npm-app');
const spacer = () => document.querySelector('[data-testid="console-body"]').lastElementChild;
const rowsGiven = () => Number(spacer().dataset.rows ?? 0);
const host = window.__QUILL_HOST__;

async function collected() {
	await sleep(5000);
	return Date.now();
}

// Two rounds of CYCLES commands: the first warms the page and its allocators up, the second shows
// what each command leaves for good.
async function commands() {
	for (let i = 0; i < CYCLES; i++) {
		const rows = rowsGiven();
		typeInto(commandInput(), 'true');
		await frames(1);
		await press('Run');
		await until(() => rowsGiven() === rows + 2, `the end of run ${i}`);
	}
	return await collected();
}
const marks = { first: [await collected()] };
const started = performance.now();
marks.first.push(await commands());
const spawnMs = performance.now() - started;
marks.spawn = [marks.first[1], await commands()];
for (let i = 0; i < CYCLES; i++) await host.invoke('plugin:path|join', { paths: ['/tmp', `entry-${i}`] });
marks.join = [marks.spawn[1], await collected()];
await sleep(Math.min(spawnMs, 30000));
marks.idle = [marks.join[1], await collected()];
// The web process's size is sampled every 100 ms: the last mark must still be sampled after.
await sleep(300);
return {
	lines: 2 * CYCLES,
	cycles: CYCLES,
	ms: Math.round(spawnMs),
	log_rows: rowsGiven(),
	phase_marks: marks,
	memory_marks: marks.spawn
};
