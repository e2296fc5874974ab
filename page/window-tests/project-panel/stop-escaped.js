// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Stop on a typed command whose daemon left the process group and holds the output open: the run
// still ends, with the exit line and the buttons back; stop-escaped.sh ends the daemon afterwards.
await addAllWorkspaces();
await selectProject('npm-app');
const linesAfter = (count) => consoleLines().slice(count).map((l) => l.text.replace(/\r?\n$/, ''));
const programButtons = () => ['Install', 'Audit', 'Updates', 'Run'].map((name) => [name, findButton(name)]);

const before = consoleLines().length;
typeInto(commandInput(), `setsid sh -c 'echo $$ > "$QUILL_DAEMON_PIDFILE"; exec sleep 600' & echo up; wait`);
pressEnter(commandInput());
await until(() => overlay(), 'the running overlay');
await until(() => linesAfter(before).includes('up'), 'the command under way');
await press('Stop');
await until(() => !overlay(), 'the end after Stop', 30000);
const lines = await until(() => (linesAfter(before).at(-1)?.startsWith('Exited') ? linesAfter(before) : null), 'the exit line');
if (lines.at(-1) !== 'Exited with code 137') fail(`exit line ${lines.at(-1)}`);
if (!lines.includes('a process outside the stopped group still held the output; it is no longer read'))
	fail(`no word of the held output: ${JSON.stringify(lines)}`);
for (const [name, button] of programButtons()) {
	if (!button) fail(`no button ${name}`);
	// Run wants a typed command first.
	if (name !== 'Run' && button.disabled) fail(`${name} is disabled after the end`);
}
typeInto(commandInput(), 'echo again');
await until(() => !findButton('Run').disabled, 'Run enabled');
return { lines };
