// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// The console's rows as laid out in the real web view: measured before the first line, a column
// with the gap between rows only, times on one line at every time of day in English and Japanese,
// wrapped long lines, and rows of many heights that stay in place as the view moves over them.
await addAllWorkspaces();
await selectProject('npm-app');
const body = () => document.querySelector('[data-testid="console-body"]');
const rows = () => [...body().querySelectorAll('.console-row')];
const row = (index) => body().querySelector(`.console-row[data-index="${index}"]`);
const px = (value) => parseFloat(value);
const close = (a, b) => Math.abs(a - b) <= 1;

/** Rows in the page in index order, each 4 px below the one before. */
function checkColumn(where) {
	const all = rows();
	for (let i = 1; i < all.length; i++) {
		if (Number(all[i].dataset.index) !== Number(all[i - 1].dataset.index) + 1) fail(`${where}: rows out of order at ${i}`);
		const gap = all[i].getBoundingClientRect().top - all[i - 1].getBoundingClientRect().bottom;
		if (!close(gap, 4)) fail(`${where}: ${gap} px between rows ${all[i - 1].dataset.index} and ${all[i].dataset.index}`);
	}
}

// Before its first line the console has laid out and read the hidden rows it measures, in the
// fonts its rows use, so the first line's frame measures nothing.
await frames(2);
if (!getComputedStyle(body()).getPropertyValue('--console-time-width')) fail('the empty console has not measured its rows yet');

// Short lines, a line ended by CR LF and a line of 20,000 characters without blanks.
typeInto(commandInput(), "printf 'a\\r\\nb\\n'; head -c 20000 /dev/zero | tr '\\0' x; echo; echo end");
await press('Run');
await until(() => consoleLines().at(-1)?.text === 'Exited with code 0', 'the exit line');
await until(() => !overlay(), 'the end');
body().dispatchEvent(new WheelEvent('wheel', { deltaY: -120, bubbles: true }));
body().scrollTop = 0;
await frames(3);

// The first row sits at the top of the body's inner space; the gap is between rows only.
const bodyBox = body().getBoundingClientRect();
const firstTop = row(0).getBoundingClientRect().top - (bodyBox.top + px(getComputedStyle(body()).paddingTop));
if (!close(firstTop, 0)) fail(`the first row sits ${firstTop} px below the top of the console's inner space`);
checkColumn('the top');

// The long line wraps inside its text column, and its time keeps one line.
const long = rows().find((r) => r.lastElementChild.textContent.length > 20000);
if (!long) fail('no row for the long line');
const [time, text] = long.children;
const oneLine = row(0).getBoundingClientRect().height;
if (long.getBoundingClientRect().height < 20 * oneLine) fail(`the long line is ${long.getBoundingClientRect().height} px tall`);
if (text.scrollWidth > text.clientWidth + 1) fail('the long line overflows its column');
if (time.getBoundingClientRect().width < 64) fail(`the time column is ${time.getBoundingClientRect().width} px wide`);

// Every time of day stays on one line and inside its column, in both languages and both clocks.
const shownTime = time.textContent;
// The column stretches to its row's height; its text's line boxes tell whether it wrapped.
const lineCount = (element) => {
	const range = document.createRange();
	range.selectNodeContents(element);
	return new Set([...range.getClientRects()].map((box) => Math.round(box.top))).size;
};
const wrapped = [];
for (const locale of ['en-US', 'ja-JP']) {
	for (const hour12 of [true, false]) {
		for (let hour = 0; hour < 24; hour++) {
			for (const [minute, second] of [[0, 0], [59, 59]]) {
				const stamp = `[${new Date(2026, 0, 1, hour, minute, second).toLocaleTimeString(locale, { hour12 })}]`;
				time.textContent = stamp;
				if (lineCount(time) !== 1 || time.scrollWidth > time.clientWidth) wrapped.push(`${stamp} in ${time.clientWidth} px`);
			}
		}
	}
}
time.textContent = shownTime;
if (wrapped.length) fail(`times that do not fit on one line: ${wrapped.join(', ')}`);

// Lines of many heights: every tenth wraps to several lines. Rows stay a column wherever the view
// goes, and the view ends on the exit line.
typeInto(commandInput(), "awk 'BEGIN { for (i = 0; i < 3000; i++) { if (i % 10 == 0) { s = sprintf(\"%\" (100 + i % 700) \"s\", \"\"); gsub(/ /, \"w\", s); print i \" \" s } else print i } }'");
await press('Run');
await until(() => consoleLines().at(-1)?.text === 'Exited with code 0' && consoleLines().length > 3000, 'the second exit line', 60000);
await until(() => !overlay(), 'the second end');
await untilAtBottom();
await frames(3);
const lastBottom = rows().at(-1).getBoundingClientRect().bottom;
const innerBottom = body().getBoundingClientRect().bottom - px(getComputedStyle(body()).paddingBottom);
if (!close(lastBottom, innerBottom)) fail(`the exit line ends at ${lastBottom}, the console's inner space at ${innerBottom}`);
checkColumn('the bottom');

// A console that gets shorter in a smaller window keeps the newest line in sight while it follows
// it, and leaves a view the user scrolled up where it was. The window is resized for real, out of
// sight of the page's own commands, so that no new line comes.
async function resizeWindow(height) {
	const before = body().clientHeight;
	const resize = `${xWindow}\nwindow=$(x_window --pid $PPID --name '^Quillmere$') || exit 3\nxdotool windowsize "$window" 800 ${height}`;
	const said = [];
	const code = await runShell(resize, (line) => said.push(line));
	if (code !== 0) fail(`xdotool ended with ${code}: ${said.join(' ')}`);
	await until(() => body().clientHeight !== before, `the console to change its height in a window ${height} px high`);
	await frames(3);
}
await resizeWindow(700);
await untilAtBottom(5000);
await resizeWindow(640);
await untilAtBottom(5000);
body().dispatchEvent(new WheelEvent('wheel', { deltaY: -120, bubbles: true }));
body().scrollTop = 1000;
await frames(3);
await resizeWindow(600);
if (body().scrollTop !== 1000) fail(`a view scrolled up moved to ${body().scrollTop} when the console got shorter`);

for (const share of [0.5, 0.2, 0.8, 0]) {
	body().scrollTop = share * (body().scrollHeight - body().clientHeight);
	await frames(3);
	// Small steps from there, as a wheel makes them.
	for (let step = 0; step < 5; step++) {
		body().scrollTop += 57;
		await frames(2);
		checkColumn(`at ${share} + ${step} steps`);
		const view = body().getBoundingClientRect();
		const inSight = rows().filter((r) => {
			const box = r.getBoundingClientRect();
			return box.bottom > view.top && box.top < view.bottom;
		});
		if (!inSight.length) fail(`no row in sight at ${share}`);
	}
}
return { oneLine, timeWidth: time.getBoundingClientRect().width };
