// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// A flood of output in the real web view: every line gets its row, in order; the console ends on
// the newest rows, drawn; rows far from sight are not drawn; scrolling back brings the first rows.
await addAllWorkspaces();
await selectProject('npm-app');
const lines = 30000;
const body = () => document.querySelector('[data-testid="console-body"]');
const drawn = (row) => row.getClientRects().length > 0;
const inSight = (row) => {
	const box = row.getBoundingClientRect();
	const view = body().getBoundingClientRect();
	return drawn(row) && box.bottom > view.top && box.top < view.bottom;
};
const rows = () => [...body().querySelectorAll('.console-row')];

typeInto(commandInput(), `seq 1 ${lines}`);
await press('Run');
await until(() => rows().at(-1)?.textContent.includes('Exited with code 0'), 'the exit line', 120000);

const all = rows();
if (all.length !== lines + 2) fail(`${all.length} rows, not ${lines + 2}`);
for (let i = 1; i <= lines; i++) {
	const text = all[i].lastElementChild.textContent;
	if (text !== ` ${i}\n`) fail(`row ${i} shows ${JSON.stringify(text)}`);
}

// The smooth scroll ends at the bottom, where the newest rows are drawn.
await until(() => body().scrollTop + body().clientHeight >= body().scrollHeight - 2, 'the scroll to the bottom', 30000);
await until(() => inSight(all.at(-1)) && inSight(all.at(-2)), 'the newest rows in sight');
await frames(5);
const drawnAtEnd = all.filter(drawn).length;
if (drawnAtEnd > 1000) fail(`${drawnAtEnd} of ${all.length} rows are drawn`);

// Scrolling back to the top draws the first rows again, and the newest ones are no longer drawn
// (but those of a group that is still filling up).
body().dispatchEvent(new WheelEvent('wheel', { deltaY: -120, bubbles: true }));
body().scrollTop = 0;
await until(() => inSight(all[0]) && inSight(all[1]), 'the first rows in sight');
await until(() => !drawn(all.at(-3)), 'the newest full group parked once out of sight');
const drawnAtTop = all.filter(drawn).length;
if (drawnAtTop > 1000) fail(`${drawnAtTop} of ${all.length} rows are drawn`);
return { rows: all.length, drawnAtEnd, drawnAtTop };
