// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// A workspace whose package.json is far too large to be one (huge-manifest.sh: 256 MiB, sparse):
// the host refuses the read at once and the scan lists the project with the defaults.
const button = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
const panelHeading = () => document.querySelector('.flex-1.overflow-hidden h1')?.textContent.trim();
const failures = [];
const error = console.error;
console.error = (...args) => {
	if (typeof args[0] === 'string' && args[0].startsWith('Error processing project at ')) failures.push(String(args[1]));
	error(...args);
};

(await until(() => button('Add Workspace'), 'the welcome screen')).click();
await until(() => panelHeading() === 'huge-app', 'the project shown', 60000);
const header = document.querySelector('.flex-1.overflow-hidden h1').parentElement;
const badges = [...header.children].slice(1).map((c) => c.textContent.trim());
if (JSON.stringify(badges) !== '["npm"]') fail(`badges ${JSON.stringify(badges)}, not the defaults`);
const root = JSON.parse(localStorage.getItem('workspaceRoots'))[0];
const refusal = `failed to read file as text at path: ${root}/package.json with error: the file is larger than 8 MiB`;
if (JSON.stringify(failures) !== JSON.stringify([refusal])) fail(`scan failures ${JSON.stringify(failures)}`);
return { badges, failures };
