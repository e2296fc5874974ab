// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// One picture of a template project's panel; template-snapshots.sh puts PROJECT, LANGUAGE and
// RECENT (typed commands to run first) in front of this script.
await addAllWorkspaces();
await selectProject(PROJECT);
for (const command of RECENT) {
	await until(() => !overlay() && !document.querySelector('header').nextElementSibling.querySelector('button').disabled, 'an idle project');
	const before = consoleLines().length;
	typeInto(commandInput(), command);
	pressEnter(commandInput());
	await until(() => consoleLines().slice(before).some((l) => l.text.startsWith('Exited with code')), `the end of ${command}`);
}
if (LANGUAGE === 'ja') {
	await press('Settings');
	await press('日本語');
	await until(() => document.documentElement.lang === 'ja', 'Japanese');
	await press('Done');
	await until(() => !document.querySelector('.max-w-2xl'), 'the closed settings');
}
await frames(3);
await sleep(800);
return { project: PROJECT, language: LANGUAGE };
