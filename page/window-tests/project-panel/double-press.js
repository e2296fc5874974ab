// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Two presses in one frame start one program: the first press makes the project busy before the
// host has answered, and the buttons are not redrawn as disabled before the second press arrives.
await addAllWorkspaces();
await selectProject('npm-app');

const pressTwice = (first, second) => {
	for (const control of [first, second]) {
		const target = control === 'Enter' ? commandInput() : findButton(control);
		if (!target) fail(`no control ${control}`);
		if (control === 'Enter') pressEnter(target);
		else pointerClick(target, ...centreOf(target));
	}
};

const cases = [
	['Install', 'Install', '$ npm install'],
	['Install', 'Audit', '$ npm install'],
	['Audit', 'Updates', '$ npm audit fix'],
	['Install', 'Enter', '$ npm install'],
	['Enter', 'Install', '$ sh -c echo once']
];
const seen = [];
for (const [first, second, started] of cases) {
	await until(() => !overlay() && !findButton('Install').disabled, 'an idle project');
	const before = consoleLines().length;
	typeInto(commandInput(), 'echo once');
	pressTwice(first, second);
	await until(() => consoleLines().slice(before).some((l) => l.text.startsWith('Exited with code')), `the end after ${first}, ${second}`);
	// A second start would have logged its command line at the press, before the first one's end.
	const commands = consoleLines().slice(before).filter((l) => l.kind === 'info' && l.text.startsWith('$ ')).map((l) => l.text);
	if (commands.join('|') !== started) fail(`${first} then ${second} started ${JSON.stringify(commands)}`);
	seen.push(commands);
}
return { seen };
