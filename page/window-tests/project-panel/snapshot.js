// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// One picture's state; snapshots.sh puts THEME, LANGUAGE and STATE in front of this script.
const pointerPress = (element) => pointerClick(element, ...centreOf(element));

await addAllWorkspaces();
await press('Settings');
const trigger = await until(() => document.querySelector('[role="combobox"]'), 'the theme select');
trigger.scrollIntoView({ block: 'nearest' });
await frames(2);
pointerPress(trigger);
// The list has opened once its selected item is highlighted and scrolled into view.
await until(() => document.querySelector('[role="listbox"] [data-highlighted]'), 'the highlighted item');
await frames(2);
const option = await until(
	() => [...document.querySelectorAll('[role="option"]')].find((o) => o.textContent.trim().toLowerCase() === THEME),
	`the ${THEME} item`
);
option.scrollIntoView({ block: 'nearest' });
await frames(2);
pointerPress(option);
await until(() => document.documentElement.getAttribute('data-theme') === THEME, `theme ${THEME}`);
await press(LANGUAGE === 'ja' ? '日本語' : 'English');
await until(() => document.documentElement.lang === LANGUAGE, `language ${LANGUAGE}`);
await press(LANGUAGE === 'ja' ? '完了' : 'Done').catch(() => press('Done'));
await until(() => !document.querySelector('.max-w-2xl'), 'the closed settings');

await selectProject('npm-app');
const install = buttons().find((b) => b.textContent.includes(LANGUAGE === 'ja' ? 'インストール' : 'Install'));
install.click();
await until(() => !overlay() && consoleLines().length >= 4, 'the install');
typeInto(commandInput(), 'echo "hello from the console"; echo oops >&2');
pressEnter(commandInput());
await until(() => !overlay() && consoleLines().length >= 8, 'the custom command');
if (STATE === 'running') {
	typeInto(commandInput(), 'sleep 60');
	pressEnter(commandInput());
	await until(() => overlay(), 'the running overlay');
	typeInto(commandInput(), 'npm run dev');
}
if (STATE === 'settings') {
	await press(LANGUAGE === 'ja' ? '設定' : 'Settings');
	await until(() => document.querySelector('.max-w-2xl'), 'the settings');
	typeInto(document.getElementById('git-url'), 'https://github.com/your-org');
	typeInto(document.getElementById('git-user'), 'alice');
	typeInto(document.getElementById('git-token'), 'not-a-real-token');
}
await sleep(800);
return { theme: THEME, language: LANGUAGE, state: STATE };
