// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Adds proj from the welcome screen and removes it in the settings; adds a folder whose
// package.json is a FIFO (the scan must end); the picker's third answer is a folder whose name
// is not UTF-8 and is refused with a text.
helperSettings.wait = 30000;
const host = window.__QUILL_HOST__;
const proj = tree + '/ws/proj';
const button = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
const roots = () => JSON.parse(localStorage.getItem('workspaceRoots') ?? 'null');
const panelHeading = () => document.querySelector('.flex-1.overflow-hidden h1')?.textContent.trim();
const overlayButton = (test) => [...document.querySelectorAll('.fixed button')].find(test);

(await until(() => button('Add Workspace'), 'the welcome screen')).click();
await until(() => panelHeading() === 'proj', 'proj shown');

button('Settings').click();
(await until(() => overlayButton((b) => b.getAttribute('aria-label') === 'Remove'), 'the remove button')).click();
await until(() => roots()?.length === 0, 'the folder removed');
// Within the run the folder stays readable: the live scope only grows.
if ((await host.invoke('plugin:fs|exists', { path: proj + '/package.json' })) !== true) fail('proj no longer admitted in this run');

// The scan of a folder whose package.json is a FIFO ends; the project is listed without scripts.
(await until(() => overlayButton((b) => b.textContent.includes('Add Workspace')), 'the settings add button')).click();
await until(() => roots()?.length === 1, 'piped added');
await until(() => !document.querySelector('.w-64 button[disabled]') && [...document.querySelectorAll('.w-64 button span.truncate')].some((s) => s.textContent === 'piped'), 'the scan of piped to end');
let fifo = null;
try {
	await host.invoke('plugin:fs|read_text_file', { path: tree + '/ws/piped/package.json' });
} catch (error) {
	fifo = error;
}
if (fifo !== 'not a regular file: ' + tree + '/ws/piped/package.json') fail(`FIFO read: ${fifo}`);

let refused = null;
try {
	await host.invoke('plugin:dialog|open', { options: Object.freeze({ directory: true, multiple: false }) });
} catch (error) {
	refused = error;
}
if (refused !== 'the folder name is not valid UTF-8: ' + tree + '/ws/caf\uFFFD') fail(`non-UTF-8 pick: ${JSON.stringify(refused)}`);
return { roots: roots(), fifo, refused };
