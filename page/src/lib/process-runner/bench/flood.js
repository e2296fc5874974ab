// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Bench (--pick a project folder): a typed command prints LINES lines into the console; reports the
// time until every line has its row, the rows drawn per frame and the longest gap between frames.
const lines = Number(localStorage.getItem('floodLines') || 20000);
const fail = (message) => {
	throw new Error(message);
};
async function until(test, what, ms = 300000) {
	const end = performance.now() + ms;
	for (;;) {
		const value = test();
		if (value) return value;
		if (performance.now() > end) fail(`timed out waiting for ${what}`);
		await new Promise((resolve) => setTimeout(resolve, 50));
	}
}
const button = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
(await until(() => button('Add Workspace'), 'the welcome screen')).click();
const input = await until(() => document.querySelector('input[placeholder]'), 'the command box');
// Cheap to ask while the flood runs: the newest row is the last one of the last group.
const lastRowText = () => document.querySelector('[data-testid="console-body"]').lastElementChild.lastElementChild?.lastElementChild?.textContent ?? '';
const rows = () => document.querySelectorAll('[data-testid="console-body"] .console-row').length;

input.value = `seq 1 ${lines}`;
input.dispatchEvent(new Event('input', { bubbles: true }));
await until(() => !button('Run').disabled, 'the Run button');

let frames = 0;
let longestGap = 0;
let last = performance.now();
let running = true;
const tick = (now) => {
	frames++;
	longestGap = Math.max(longestGap, now - last);
	last = now;
	if (running) requestAnimationFrame(tick);
};
requestAnimationFrame(tick);

const start = performance.now();
button('Run').click();
await until(() => lastRowText().includes('Exited with code'), 'the exit line');
const elapsed = performance.now() - start;
running = false;
if (rows() !== lines + 2) fail(`${rows()} rows for ${lines} lines`);
return {
	lines,
	ms: Math.round(elapsed),
	linesPerSecond: Math.round((lines / elapsed) * 1000),
	frames,
	longestFrameGapMs: Math.round(longestGap)
};
