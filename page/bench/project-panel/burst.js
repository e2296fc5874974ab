// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Benchmark, not a test: CHILDREN projects each start a typed command that prints LINES numbered
// lines as fast as it can, all at once (each waits for the file GO, which is made once all have
// started). The gaps between animation frames from then until the shown project's exit line, beside
// those of the idle page (the children already waiting), then every project's log is looked at:
// all its lines there, the newest the last number.
await addAllWorkspaces();
const names = [...document.querySelectorAll('.w-64 button span.truncate')].map((span) => span.textContent.trim());
if (names.length !== CHILDREN) fail(`${names.length} projects, not ${CHILDREN}`);
const body = () => document.querySelector('[data-testid="console-body"]');
const spacer = () => body().lastElementChild;
const rowsGiven = () => Number(spacer().dataset.rows ?? 0);
const lastRow = () => spacer().firstElementChild?.lastElementChild;
for (const name of names) {
	await selectProject(name);
	typeInto(commandInput(), `while [ ! -e ${GO} ]; do sleep 0.02; done; seq 1 ${LINES}`);
	await frames(1);
	await press('Run');
	await until(() => rowsGiven() === 1, `the command line of ${name}`);
}
// The shown project is the last one started.
await frames(3);
const idleWatch = gapWatch();
await sleep(3000);
const idle = idleWatch();

const memoryBefore = Date.now();
const started = performance.now();
const burstWatch = gapWatch(started);
await runShell(`touch ${GO}`);
await until(() => lastRow()?.textContent.includes('Exited with code'), 'the exit line of the shown project', 600000);
const elapsed = performance.now() - started;
const burst = burstWatch();

// Every project's log: the command line, LINES lines, the exit line, and the newest line the last number.
const lost = [];
for (const name of names) {
	await selectProject(name);
	await until(() => rowsGiven() === LINES + 2 && lastRow()?.textContent.includes('Exited with code 0'), `the end of ${name}`, 120000).catch(() => {});
	const newest = body().querySelector(`.console-row[data-index="${LINES}"]`)?.lastElementChild.textContent;
	if (rowsGiven() !== LINES + 2 || newest !== ` ${LINES}\n`) lost.push(`${name}: ${rowsGiven()} rows, newest ${JSON.stringify(newest)}`);
}
const allShown = performance.now() - started;
await sleep(5000);
const memoryAfter = Date.now();
await sleep(300);
return {
	children: CHILDREN,
	lines: CHILDREN * LINES,
	ms: Math.round(elapsed),
	all_checked_ms: Math.round(allShown),
	lines_per_second: Math.round((CHILDREN * LINES * 1000) / elapsed),
	idle,
	flood: burst,
	lost,
	memory_marks: [memoryBefore, memoryAfter]
};
