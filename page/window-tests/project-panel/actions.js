// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Every toolbar action of every fixture project starts the right program, arguments and folder.
await addAllWorkspaces();

const expected = {
	'npm-app': [
		['Install', 'npm', ['install']],
		['tauri dev', 'npm', ['run', 'tauri', 'dev']],
		['tauri build', 'npm', ['run', 'tauri', 'build']],
		['dev', 'npm', ['run', 'dev']],
		['lint  fix', 'npm', ['run', 'lint', '', 'fix']],
		['Audit', 'npm', ['audit', 'fix']],
		['Updates', 'npm', ['outdated']],
		['Preview', 'npx', ['serve', 'build', '-p', '5000']],
		['Open in VS Code', 'code', ['.']]
	],
	'pnpm-app': [
		['Install', 'pnpm', ['install']],
		['test unit', 'pnpm', ['run', 'test', 'unit']],
		['Audit', 'pnpm', ['audit']],
		['Updates', 'pnpm', ['outdated']],
		['Preview', 'npx', ['serve', 'build', '-p', '5000']]
	],
	'yarn-app': [
		['Install', 'yarn', []],
		['build', 'yarn', ['run', 'build']],
		['Audit', 'yarn', ['audit']],
		['Preview', 'npx', ['serve', 'build', '-p', '5000']]
	],
	'bun-app': [
		['Install', 'bun', ['install']],
		['Audit', 'bun', ['audit']],
		['Updates', 'bun', ['outdated']],
		['Preview', 'npx', ['serve', 'build', '-p', '5000']]
	],
	'bun-absent': [['Install', 'bun', ['install']]]
};

const checked = [];
const names = buttons(document.querySelector('.w-64')).map((b) => b.textContent.trim()).filter((n) => n in expected);
if (names.length === 0) fail('no fixture project in the sidebar');
if (names.includes('npm-app') && names.length !== 4) fail(`only ${names} were added`);

for (const name of names) {
	await selectProject(name);
	const path = document.querySelector('h1').parentElement.parentElement.querySelector('p').textContent.trim();
	const tauriShown = Boolean(findButton('tauri dev'));
	if (tauriShown !== (name === 'npm-app')) fail(`${name}: tauri buttons shown ${tauriShown}`);
	if (findButton('tauri')) fail(`${name}: a button for the "tauri" script`);

	for (const [control, program, args] of expected[name]) {
		const before = consoleLines().length;
		await until(() => !overlay(), `${name}: the previous program's end`);
		const button = buttons().find((b) => b.textContent === control || b.title === control || b.textContent.trim() === control);
		if (!button) fail(`${name}: no control ${control}`);
		if (button.disabled) fail(`${name}: ${control} disabled while idle`);
		button.click();
		const shown = `$ ${program} ${args.join(' ')}`;
		if (name === 'bun-absent') {
			const lines = await until(() => (consoleLines().length >= before + 2 ? consoleLines().slice(before) : null), `${name}: ${control}`);
			if (lines[0].text !== shown) fail(`${name}: ${control} logged ${lines[0].text}`);
			if (lines[1].kind !== 'stderr' || lines[1].text !== 'program not found') fail(`${name}: ${JSON.stringify(lines[1])}`);
			await sleep(200);
			if (overlay()) fail(`${name}: a failed start filled the slot`);
			checked.push(`${name} ${control}: program not found`);
			continue;
		}
		const lines = await until(
			() => {
				const added = consoleLines().slice(before);
				return added.some((l) => l.text.startsWith('Exited with code')) ? added : null;
			},
			`${name}: the end of ${control}`
		);
		const argv = `fixture ${program} argv:${args.map((a) => ` [${a}]`).join('')}`;
		const texts = lines.map((l) => l.text.replace(/\r?\n$/, ''));
		const want = [shown, argv, `cwd: ${path}`, 'Exited with code 0'];
		if (JSON.stringify(texts) !== JSON.stringify(want)) fail(`${name}: ${control} gave ${JSON.stringify(texts)}, not ${JSON.stringify(want)}`);
		checked.push(`${name} ${control}`);
	}
}

// The file manager button starts no program: no "$ " line in the console. The test session has no
// file manager, so the reveal fails, and its reason is all that may be added.
const before = consoleLines().length;
await press('Open in File Explorer');
await sleep(500);
const added = consoleLines().slice(before).map((l) => l?.text ?? '');
if (added.length > 1 || added.some((text) => !text.startsWith('Could not open the folder in the file manager: ')))
	fail(`revealing the folder wrote to the console: ${JSON.stringify(added)}`);
if (overlay()) fail('revealing the folder filled the running slot');
return checked;
