// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Adding folders through the real picker (--pick pnpm-app yarn-app bun-app npm-app lock-only pnpm-app):
// the scanning dots, the first project selected, each folder's package manager and desktop-shell
// flag, and a folder already listed not added twice.
helperSettings.wait = 20000;
const button = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
const sidebarNames = () => [...document.querySelectorAll('.w-64 button span.truncate')].map((s) => s.textContent);
const roots = () => JSON.parse(localStorage.getItem('workspaceRoots') ?? 'null');
const panelHeading = () => document.querySelector('.flex-1.overflow-hidden h1')?.textContent.trim();
const badges = () => [...document.querySelectorAll('.flex-1.overflow-hidden h1 ~ div, .flex-1.overflow-hidden h1 ~ *')].map((b) => b.textContent.trim());

const scans = [];
const log = console.log;
console.log = (...args) => {
	if (typeof args[0] === 'string' && /scan/i.test(args[0])) scans.push(args[0]);
	log(...args);
};

// The scanning dots exist only for a moment; a watcher sees them come.
let sawDots = false;
new MutationObserver(() => {
	if (document.querySelector('.loading.loading-dots.loading-lg')) sawDots = true;
}).observe(document.body, { childList: true, subtree: true });

(await until(() => button('Add Workspace'), 'the welcome screen')).click();
await until(() => panelHeading() === 'pnpm-app', 'the first project shown');
if (!sawDots) fail('no scanning dots while the first folder was scanned');
const first = roots();
if (first.length !== 1 || !first[0].endsWith('/fixtures/pnpm-app')) fail(`roots ${JSON.stringify(first)}`);
if (localStorage.getItem('selectedProjectId') !== first[0]) fail(`selected ${localStorage.getItem('selectedProjectId')}`);
const selected = [...document.querySelectorAll('.w-64 button')].find((b) => b.textContent.trim() === 'pnpm-app');
if (!selected?.classList.contains('bg-accent')) fail('the first project is not marked in the sidebar');

// Further folders come through the settings overlay's add button, one picker answer each.
async function addThroughSettings(expectedLength) {
	button('Settings').click();
	const add = await until(() => [...document.querySelectorAll('.fixed button')].find((b) => b.textContent.includes('Add Workspace')), 'the settings add button');
	add.click();
	await until(() => roots().length === expectedLength, `${expectedLength} folders`);
	await until(() => !document.querySelector('.w-64 button[disabled]'), 'the end of the scan');
	(await until(() => [...document.querySelectorAll('button')].find((b) => b.getAttribute('aria-label') === 'Close'), 'close')).click();
	await until(() => !document.querySelector('[data-testid="settings-backdrop"]'), 'the overlay closed');
}
for (let n = 2; n <= 5; n++) await addThroughSettings(n);
await until(() => sidebarNames().length === 5, 'five projects listed');
if (sidebarNames().join() !== 'pnpm-app,yarn-app,bun-app,npm-app,lock-only') fail(`sidebar order ${sidebarNames()}`);

// The sixth answer is pnpm-app again: nothing changes and no scan runs.
const scansBefore = scans.length;
button('Settings').click();
(await until(() => [...document.querySelectorAll('.fixed button')].find((b) => b.textContent.includes('Add Workspace')), 'the add button')).click();
await sleep(2500);
if (roots().length !== 5) fail(`a duplicate was added: ${JSON.stringify(roots())}`);
if (scans.length !== scansBefore) fail(`a duplicate started a scan: ${scans.slice(scansBefore)}`);
(await until(() => [...document.querySelectorAll('button')].find((b) => b.getAttribute('aria-label') === 'Close'), 'close')).click();
await until(() => !document.querySelector('[data-testid="settings-backdrop"]'), 'the overlay closed');

// Each project's manager and flag, as the panel shows them.
const seen = {};
for (const name of sidebarNames()) {
	[...document.querySelectorAll('.w-64 button')].find((b) => b.textContent.trim() === name).click();
	await until(() => panelHeading() === name, `the panel of ${name}`);
	const header = document.querySelector('.flex-1.overflow-hidden h1').parentElement;
	seen[name] = [...header.children].slice(1).map((c) => c.textContent.trim());
}
const expected = {
	'pnpm-app': ['pnpm'],
	'yarn-app': ['yarn'],
	'bun-app': ['bun'],
	'npm-app': ['npm', 'TAURI'],
	'lock-only': ['npm', 'TAURI']
};
for (const [name, want] of Object.entries(expected)) {
	if (JSON.stringify(seen[name]) !== JSON.stringify(want)) fail(`${name} shows ${JSON.stringify(seen[name])}, not ${JSON.stringify(want)}`);
}
// Leave bun-app selected for the restart test.
[...document.querySelectorAll('.w-64 button')].find((b) => b.textContent.trim() === 'bun-app').click();
await until(() => localStorage.getItem('selectedProjectId')?.endsWith('/bun-app'), 'bun-app saved as selected');
const marked = [...document.querySelectorAll('.w-64 button')].filter((b) => b.classList.contains('bg-accent')).map((b) => b.textContent.trim());
if (marked.join() !== 'bun-app') fail(`marked in the sidebar: ${marked}`);
return { roots: roots(), selected: localStorage.getItem('selectedProjectId'), seen };
