// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Run 3 of full-disk.sh, the disk freed again: the program shows what run 1 saved, none of run 2's edits.
await until(() => document.querySelector('h1')?.textContent.trim() === 'alpha', 'the panel of alpha');
const roots = JSON.parse(localStorage.getItem('workspaceRoots'));
if (roots.length !== 1 || !roots[0].endsWith('/alpha')) fail(`the folders after the restart: ${JSON.stringify(roots)}`);
const sidebar = buttons(document.querySelector('.w-64')).map((b) => b.textContent.trim()).filter((t) => t === 'alpha' || t === 'beta');
if (sidebar.join() !== 'alpha') fail(`the sidebar lists ${sidebar}`);
if (document.documentElement.lang !== 'en') fail(`the language after the restart is ${document.documentElement.lang}`);
await press('Settings');
const url = await until(() => document.getElementById('git-url'), 'the address field');
if (url.value !== 'https://old.example/org') fail(`the address after the restart: "${url.value}"`);
// The start-up scan read alpha: the host still admits it.
if (!findButton('Install')) fail('no panel for alpha');
return { roots };
