// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// A restart with the profile of add-folders.js: the folders and the selection are kept, and the
// start-up scan still reads every folder (the host admits the folders of an earlier run).
helperSettings.wait = 20000;
const sidebarButtons = () => [...document.querySelectorAll('.w-64 button')].filter((b) => b.querySelector('span.truncate'));
const panelHeading = () => document.querySelector('.flex-1.overflow-hidden h1')?.textContent.trim();
const badges = () => [...document.querySelector('.flex-1.overflow-hidden h1').parentElement.children].slice(1).map((c) => c.textContent.trim());

const roots = JSON.parse(localStorage.getItem('workspaceRoots'));
if (roots.length !== 5) fail(`roots after the restart: ${JSON.stringify(roots)}`);
if (!localStorage.getItem('selectedProjectId')?.endsWith('/bun-app')) fail(`selected ${localStorage.getItem('selectedProjectId')}`);

await until(() => panelHeading() === 'bun-app', 'the selected project shown');
await until(() => !document.querySelector('.w-64 button[disabled]'), 'the end of the start-up scan');
const marked = sidebarButtons().filter((b) => b.classList.contains('bg-accent')).map((b) => b.textContent.trim());
if (marked.join() !== 'bun-app') fail(`marked after the restart: ${marked}`);

const expected = {
	'pnpm-app': 'pnpm',
	'yarn-app': 'yarn',
	'bun-app': 'bun',
	'npm-app': 'npm,TAURI',
	'lock-only': 'npm,TAURI'
};
const names = sidebarButtons().map((b) => b.textContent.trim());
if (names.join() !== Object.keys(expected).join()) fail(`sidebar after the restart: ${names}`);
for (const [name, want] of Object.entries(expected)) {
	sidebarButtons().find((b) => b.textContent.trim() === name).click();
	await until(() => panelHeading() === name, `the panel of ${name}`);
	if (badges().join() !== want) fail(`${name} shows ${badges()} after the restart, not ${want}`);
}
// The panel lists the scripts read from each package.json; bun-app has one, "test".
sidebarButtons().find((b) => b.textContent.trim() === 'bun-app').click();
await until(() => panelHeading() === 'bun-app', 'bun-app again');
if (![...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'test')) fail('the scripts of bun-app were not read');
return { roots: roots.length };
