// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Benchmark, not a test: a typed command printing LINES lines of 80 bytes, from the Run press to the
// last row in the console's DOM, with the longest gap between animation frames meanwhile.
await addAllWorkspaces();
await selectProject('npm-app');
const rowsBox = () => document.querySelector('[data-testid="console-body"]').lastElementChild;
typeInto(commandInput(), `awk 'BEGIN { for (i = 0; i < ${LINES}; i++) printf "%079d\\n", i }'`);
await frames(2);

let longestGap = 0;
let last = performance.now();
let watching = true;
const watch = (now) => {
	longestGap = Math.max(longestGap, now - last);
	last = now;
	if (watching) requestAnimationFrame(watch);
};
requestAnimationFrame(watch);
const baseline = rowsBox().classList.contains('hidden') ? 0 : rowsBox().querySelectorAll('.console-row').length;
const started = performance.now();
findButton('Run').click();
// The "$ " line, every output line, the exit line.
const want = baseline + LINES + 2;
await until(() => rowsBox().querySelectorAll('.console-row').length >= want, 'the last row', 600000);
const elapsed = performance.now() - started;
watching = false;
const lastRow = [...rowsBox().querySelectorAll('.console-row')].at(-1).textContent;
if (!lastRow.includes('Exited with code 0')) fail(`the last row is ${lastRow}`);
return { lines: LINES, ms: Math.round(elapsed), lines_per_second: Math.round((LINES * 1000) / elapsed), longest_frame_gap_ms: Math.round(longestGap) };
