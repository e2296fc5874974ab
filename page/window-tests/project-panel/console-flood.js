// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// A flood of output in the real web view: every line gets its row, in order, when scrolled to; the
// console ends on the newest rows in sight; only rows near the view are in the page; scrolling back
// brings the first rows.
await addAllWorkspaces();
await selectProject('npm-app');
const lines = 30000;
const body = () => document.querySelector('[data-testid="console-body"]');
const rows = () => [...body().querySelectorAll('.console-row')];
const row = (index) => body().querySelector(`.console-row[data-index="${index}"]`);
const elements = () => body().querySelectorAll('*').length;

typeInto(commandInput(), `seq 1 ${lines}`);
await press('Run');
await until(() => consoleLines().at(-1)?.text === 'Exited with code 0', 'the exit line', 120000);
if (consoleLines().length !== lines + 2) fail(`${consoleLines().length} lines, not ${lines + 2}`);

// The smooth scroll ends at the bottom, where the newest rows are in sight.
await untilAtBottom();
await until(() => row(lines + 1) && inSight(row(lines + 1)) && inSight(row(lines)), 'the newest rows in sight');
await frames(5);
const drawnAtEnd = rows().length;
const elementsAtEnd = elements();
if (drawnAtEnd > 400 || elementsAtEnd > 1500) fail(`${drawnAtEnd} rows and ${elementsAtEnd} elements in the console`);

// Every line has its row in order, the rows in a column without overlaps.
const all = await wholeConsole();
for (let i = 1; i <= lines; i++) {
	if (all[i].text !== `${i}\n`) fail(`line ${i} shows ${JSON.stringify(all[i].text)}`);
}
if (all[0].text !== `$ sh -c seq 1 ${lines}` || all[lines + 1].text !== 'Exited with code 0') fail(`ends ${JSON.stringify([all[0], all.at(-1)])}`);

// Back at the top the first rows are in sight and the newest are no longer in the page.
body().dispatchEvent(new WheelEvent('wheel', { deltaY: -120, bubbles: true }));
body().scrollTop = 0;
await until(() => row(0) && inSight(row(0)) && inSight(row(1)), 'the first rows in sight');
if (row(lines + 1)) fail('the newest row is still in the page at the top');
const drawnAtTop = rows().length;
if (drawnAtTop > 400 || elements() > 1500) fail(`${drawnAtTop} rows and ${elements()} elements at the top`);
return { rows: all.length, drawnAtEnd, drawnAtTop, elementsAtEnd };
