// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Benchmark, not a test: a typed command printing LINES lines of 80 bytes, from the Run press to the
// last row in the console's DOM, with the longest gap between animation frames meanwhile.
await addAllWorkspaces();
await selectProject('npm-app');
const rowsBox = () => document.querySelector('[data-testid="console-body"]').lastElementChild;
typeInto(commandInput(), `awk 'BEGIN { for (i = 0; i < ${LINES}; i++) printf "%079d\\n", i }'`);
await frames(2);

const gaps = [];
let last = performance.now();
let watching = true;
const watch = (now) => {
	gaps.push(now - last);
	last = now;
	if (watching) requestAnimationFrame(watch);
};
requestAnimationFrame(watch);
const baseline = rowsBox().classList.contains('hidden') ? 0 : rowsBox().querySelectorAll('.console-row').length;
const started = performance.now();
findButton('Run').click();
// The exit line comes last. Rows sit in nested groups; looking into the newest one only keeps the
// polling itself from costing the page time.
const lastRowText = () => {
	const rows = rowsBox().lastElementChild?.querySelectorAll('.console-row') ?? [];
	return rows.length ? rows[rows.length - 1].textContent : '';
};
await until(() => lastRowText().includes('Exited with code'), 'the last row', 600000);
const elapsed = performance.now() - started;
watching = false;
// The "$ " line, every output line, the exit line.
const count = rowsBox().querySelectorAll('.console-row').length;
if (count !== baseline + LINES + 2) fail(`${count} rows, not ${baseline + LINES + 2}`);
if (!lastRowText().includes('Exited with code 0')) fail(`the last row is ${lastRowText()}`);
gaps.sort((a, b) => a - b);
return {
	lines: LINES,
	ms: Math.round(elapsed),
	lines_per_second: Math.round((LINES * 1000) / elapsed),
	longest_frame_gap_ms: Math.round(gaps.at(-1)),
	median_frame_gap_ms: Math.round(gaps[Math.floor(gaps.length / 2)])
};
