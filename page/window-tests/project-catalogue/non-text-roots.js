// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Run 2 of non-text-roots.sh: the entry that is not text is kept, reported and skipped; a folder
// added beside it is scanned.
const buttonWithText = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
const sidebarNames = () => [...document.querySelectorAll('.w-64 button span.truncate')].map((s) => s.textContent.trim());
const errors = [];
const logError = console.error;
console.error = (...args) => {
	errors.push(args.map(String).join(' '));
	logError(...args);
};

const placeholder = await until(
	() => [...document.querySelectorAll('.italic')].find((e) => e.textContent.trim() === 'No Node.js projects found.'),
	`the no-projects placeholder (the page shows "${document.body.innerText.slice(0, 200)}")`
);
if (sidebarNames().length !== 0) fail(`the sidebar lists ${sidebarNames()}`);
if (localStorage.getItem('workspaceRoots') !== '[5]') fail(`the start saved ${localStorage.getItem('workspaceRoots')}`);

(await until(() => buttonWithText('Settings'), 'the sidebar')).click();
const rows = () => [...document.querySelectorAll('.max-w-2xl span.font-mono')].map((s) => s.textContent.trim());
await until(() => rows().join() === '5', 'the settings row of the entry');
(await until(() => buttonWithText('Add Workspace'), 'the add button')).click();
await until(() => sidebarNames().join() === 'npm-app', `the added project in the sidebar (it lists ${sidebarNames()})`);
const stored = JSON.parse(localStorage.getItem('workspaceRoots'));
if (stored.length !== 2 || stored[0] !== 5 || !String(stored[1]).endsWith('/npm-app')) fail(`stored ${JSON.stringify(stored)}`);
if (!errors.some((e) => e.startsWith('Failed to scan workspace 5'))) fail(`errors logged: ${JSON.stringify(errors)}`);
return { stored, placeholder: placeholder.textContent.trim(), errors: errors.length };
