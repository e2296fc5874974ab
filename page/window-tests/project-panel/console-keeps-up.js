// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// A fast flood in the real web view: once the exit line is given, its row comes into sight within a
// short smooth scroll, not after a scroll through every row on the way, which took seconds.
await addAllWorkspaces();
await selectProject('npm-app');
const lines = 100000;
const body = () => document.querySelector('[data-testid="console-body"]');
const exitRow = () => body().querySelector(`.console-row[data-index="${lines + 1}"]`);

typeInto(commandInput(), `awk 'BEGIN { for (i = 0; i < ${lines}; i++) printf "%079d\\n", i }'`);
await press('Run');
await until(() => Number(body().lastElementChild.dataset.rows) === lines + 2, 'the exit line given', 120000);
let framesToExit = 0;
while (!(exitRow() && inSight(exitRow()))) {
	if (++framesToExit > 60) fail(`the exit line's row was not in sight ${framesToExit - 1} frames after it was given`);
	await frame();
}
if (!exitRow().textContent.includes('Exited with code 0')) fail(`the last row shows ${exitRow().textContent}`);
return { framesToExit };
