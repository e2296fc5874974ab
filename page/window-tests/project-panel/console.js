// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Typed commands, their recent list, Stop with a grandchild, two projects at once, the editor
// taking the slot. Returns the recent list, which restart.sh compares after a restart.
await addAllWorkspaces();
await selectProject('npm-app');

const recentList = () => [...(document.querySelector('[data-testid="recent-commands"]')?.querySelectorAll('button') ?? [])].map((b) => b.textContent);
const linesAfter = (count) => consoleLines().slice(count).map((l) => l.text.replace(/\r?\n$/, ''));

async function runTyped(text, how = 'enter') {
	await until(() => !overlay(), `idle before ${text}`);
	const before = consoleLines().length;
	typeInto(commandInput(), text);
	if (how === 'enter') pressEnter(commandInput());
	else await press('Run');
	await frames(1);
	if (commandInput().value !== '') fail(`the input kept "${commandInput().value}"`);
	return before;
}

// A typed command fills the console and heads the recent list.
let before = await runTyped('echo custom-one');
await until(() => linesAfter(before).includes('Exited with code 0'), 'the first command');
if (JSON.stringify(linesAfter(before)) !== JSON.stringify(['$ sh -c echo custom-one', 'custom-one', 'Exited with code 0']))
	fail(`console ${JSON.stringify(linesAfter(before))}`);
before = await runTyped("printf 'two\\n'", 'run');
await until(() => linesAfter(before).includes('Exited with code 0'), 'the second command');
if (JSON.stringify(recentList()) !== JSON.stringify(["printf 'two\\n'", 'echo custom-one'])) fail(`recent ${recentList()}`);

// Stop on a shell with a grandchild: the host ends the child's whole process group, so the
// overlay clears and the exit line tells the signal the shell died of.
before = await runTyped('(sleep 1; echo grandchild-done) & read nothing');
await until(() => overlay(), 'the running overlay');
if (!overlay().textContent.includes('sh -c (sleep 1; echo grandchild-done) & read nothing')) fail(`overlay ${overlay().textContent}`);
await press('Stop');
await until(() => !overlay(), 'the end after Stop', 10000);
const stopped = await until(() => (linesAfter(before).at(-1)?.startsWith('Exited') ? linesAfter(before) : null), 'the exit line');
if (!/^Exited with code 137$/.test(stopped.at(-1))) fail(`exit line ${stopped.at(-1)}`);

// Two projects at once, each in its own console. The pauses leave room for a loaded machine to
// show each running state before its program ends.
const npmBefore = await runTyped('sleep 8; echo npm-done');
await until(() => overlay(), 'npm-app running');
await selectProject('pnpm-app');
if (overlay()) fail("pnpm-app shows npm-app's overlay");
const pnpmBefore = await runTyped('sleep 4; echo pnpm-done');
await until(() => overlay(), 'pnpm-app running');
await until(() => linesAfter(pnpmBefore).includes('pnpm-done'), 'pnpm-done');
if (linesAfter(0).includes('npm-done')) fail('npm-app output in the pnpm-app console');
await selectProject('npm-app');
await until(() => linesAfter(npmBefore).includes('npm-done'), 'npm-done');
if (linesAfter(npmBefore).includes('pnpm-done')) fail('pnpm-app output in the npm-app console');

// The editor button while a program runs: code takes the slot, and its end empties it.
await runTyped('read forever');
await until(() => overlay()?.textContent.includes('sh -c read forever'), 'the shell in the slot');
const editor = findButton('Open in VS Code');
if (editor.disabled) fail('the editor button is disabled while running');
editor.click();
await until(() => overlay()?.textContent.includes('code .'), 'code in the slot');
// The shell still runs, but the slot follows code, and code's end empties it.
await until(() => !overlay(), 'the slot emptied by the end of code');
if (!consoleText().includes('fixture code argv: [.]')) fail('code did not run');

return { recent: recentList() };
