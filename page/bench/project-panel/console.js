// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Benchmark, not a test: a typed command printing LINES lines of 80 bytes, from the Run press to the
// exit line's row in the console, with the gaps between animation frames meanwhile and, before it,
// those of the idle page. CHECKS also looks at the end: the exit line at the bottom, the newest line
// reached, the first line at the top. It reads the rows both as a console that draws only those
// near its view lays them out and as one that keeps a row per line does, so that both can be run.
// COMMAND, when not null, is typed instead of the awk line; it prints LINES lines of its own.
await addAllWorkspaces();
await selectProject('npm-app');
const body = () => document.querySelector('[data-testid="console-body"]');
const spacer = () => body().lastElementChild;
const windowed = () => spacer().dataset.rows !== undefined;
// The newest row in the page, without a walk over all rows.
const lastRow = () => {
	if (windowed()) return spacer().firstElementChild.lastElementChild;
	let element = spacer();
	while (element && !element.classList.contains('console-row')) element = element.lastElementChild;
	return element;
};
const consoleElements = () => body().querySelectorAll('*').length;
typeInto(commandInput(), COMMAND ?? `awk 'BEGIN { for (i = 0; i < ${LINES}; i++) printf "%079d\\n", i }'`);
await frames(2);

// Where the flood stands: the rows the console has been given so far.
const rowsGiven = () => Number(spacer().dataset.rows ?? 0);

// The idle page, about as long as the flood will take (at least 3 s, at most 15 s): the longest of
// more frames is longer by chance alone, so a shorter watch would make the flood look worse.
const idleWatch = gapWatch();
await sleep(Math.min(15000, Math.max(3000, LINES / 120)));
const idle = idleWatch();

let mostElements = 0;
const counting = windowed()
	? setInterval(() => {
			mostElements = Math.max(mostElements, consoleElements());
		}, 250)
	: 0;
const memoryBefore = Date.now();
const started = performance.now();
const floodWatch = gapWatch(started);
findButton('Run').click();
const exitShown = () => lastRow()?.textContent.includes('Exited with code');
await until(exitShown, 'the exit line', 3600000);
const elapsed = performance.now() - started;
const flood = floodWatch();
clearInterval(counting);
// Garbage of the delivery is collected before the web process's size is read.
await sleep(5000);
const memoryAfter = Date.now();
// The web process's size is sampled every 100 ms: a run that ends here must still be sampled
// after the mark.
await sleep(300);
if (!lastRow().textContent.includes('Exited with code 0')) fail(`the last row is ${lastRow().textContent}`);
const result = {
	lines: LINES,
	ms: Math.round(elapsed),
	lines_per_second: Math.round((LINES * 1000) / elapsed),
	idle,
	flood,
	memory_marks: [memoryBefore, memoryAfter],
	console_elements_end: consoleElements()
};
if (!windowed() || !CHECKS) return result;

// At the bottom: the exit line is the last row, in sight at the bottom of the console.
const row = (index) => body().querySelector(`.console-row[data-index="${index}"]`);
const inner = () => {
	const box = body().getBoundingClientRect();
	const style = getComputedStyle(body());
	return { top: box.top + parseFloat(style.paddingTop), bottom: box.bottom - parseFloat(style.paddingBottom) };
};
const near = (a, b) => Math.abs(a - b) <= 1;
await untilAtBottom(60000);
await frames(3);
const exitRow = row(LINES + 1);
result.exit_line_at_bottom = Boolean(exitRow) && exitRow.textContent.includes('Exited with code 0') && near(exitRow.getBoundingClientRect().bottom, inner().bottom);
const newest = row(LINES);
result.newest_line_reached = Boolean(newest) && newest.lastElementChild.textContent === ` ${String(LINES - 1).padStart(79, '0')}\n`;
result.scroll_height = body().scrollHeight;
// At the top: the command line, then line 1.
body().dispatchEvent(new WheelEvent('wheel', { deltaY: -120, bubbles: true }));
body().scrollTop = 0;
await until(() => row(1), 'the first rows', 60000);
await frames(3);
result.first_line_at_top =
	row(0).lastElementChild.textContent.includes('$ sh -c awk') &&
	row(1).lastElementChild.textContent === ` ${'0'.repeat(79)}\n` &&
	near(row(0).getBoundingClientRect().top, inner().top);
result.console_elements_most = Math.max(mostElements, consoleElements());
return result;
