// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// At 800x600 with 16 scripts and a long path: the console keeps a few lines and stays out of the
// footer, five recent commands are in view, and every icon keeps its square size.
await addAllWorkspaces();
const name = 'many-scripts-app-with-a-name-too-long-for-the-sidebar';
await selectProject(name);
if (innerWidth !== 800 || innerHeight !== 600) fail(`a ${innerWidth}x${innerHeight} window`);

const recent = ['npm run build -- --watch', 'git status --short', 'pnpm install --frozen-lockfile', 'echo "hello from the console"', 'seq 1 20'];
for (const command of recent) {
	await until(() => !overlay() && !findButton('Install').disabled, 'an idle project');
	const before = consoleLines().length;
	typeInto(commandInput(), command);
	pressEnter(commandInput());
	await until(() => consoleLines().slice(before).some((l) => l.text.startsWith('Exited with code')), `the end of ${command}`);
}
await frames(3);

// The console area: the toolbar and the footer come first, but at least three whole lines stay in
// view, and nothing of it is over the footer.
const footer = document.querySelector('footer');
const body = document.querySelector('[data-testid="console-body"]');
const area = body.closest('.bg-zinc-950.relative') ?? body.parentElement.parentElement;
const view = body.getBoundingClientRect();
const whole = [...body.querySelectorAll('.console-row')].filter((row) => {
	const box = row.getBoundingClientRect();
	return box.height > 0 && box.top >= view.top - 0.5 && box.bottom <= view.bottom + 0.5;
});
if (whole.length < 3) fail(`${whole.length} whole console lines in view (${Math.round(view.height)}px)`);
if (area.getBoundingClientRect().bottom > footer.getBoundingClientRect().top + 0.5) fail('the console area reaches into the footer');
const firstRow = footer.firstElementChild.getBoundingClientRect();
const hitFooter = document.elementFromPoint(firstRow.left + 8, firstRow.top + firstRow.height / 2);
if (!footer.contains(hitFooter)) fail(`the footer's first row is covered by ${hitFooter?.outerHTML.slice(0, 80)}`);

// Five recent commands, newest first, each in view in its row and hit by a press on its centre.
const row = document.querySelector('[data-testid="recent-commands"]');
const entries = [...row.querySelectorAll('button')];
if (entries.map((b) => b.title).join('|') !== [...recent].reverse().join('|')) fail(`recent ${entries.map((b) => b.title)}`);
const rowBox = row.getBoundingClientRect();
for (const entry of entries) {
	const box = entry.getBoundingClientRect();
	if (box.width < 20 || !(box.left >= rowBox.left - 0.5 && box.right <= Math.min(rowBox.right, innerWidth) + 0.5 && box.top >= rowBox.top - 0.5 && box.bottom <= rowBox.bottom + 0.5))
		fail(`"${entry.title}" at ${box.left},${box.top}..${box.right},${box.bottom}`);
	const hit = document.elementFromPoint(...centreOf(entry));
	if (hit !== entry) fail(`a press on "${entry.title}" hits ${hit?.outerHTML.slice(0, 80)}`);
	if (entry.scrollWidth > entry.clientWidth && getComputedStyle(entry).textOverflow !== 'ellipsis') fail(`"${entry.title}" is cut without an ellipsis`);
}
pointerClick(entries[4], ...centreOf(entries[4]));
await frames(2);
if (commandInput().value !== entries[4].title) fail(`the entry filled the input with "${commandInput().value}"`);

// Icons beside cut text keep their size: the sidebar, the header, the toolbar, the footer, the settings.
function squeezedIcons() {
	return [...document.querySelectorAll('svg.lucide')]
		.map((icon) => ({ icon, box: icon.getBoundingClientRect() }))
		.filter(({ box }) => box.width > 0 || box.height > 0)
		.filter(({ box }) => Math.abs(box.width - box.height) > 0.5)
		.map(({ icon, box }) => `${icon.getAttribute('class')} ${box.width}x${box.height}`);
}
const sidebarIcon = [...document.querySelectorAll('.w-64 button')].find((b) => b.textContent.trim() === name).querySelector('svg');
if (Math.round(sidebarIcon.getBoundingClientRect().width) !== 16) fail(`the sidebar's folder icon is ${sidebarIcon.getBoundingClientRect().width}px wide`);
let squeezed = squeezedIcons();
if (squeezed.length) fail(`squeezed icons: ${squeezed.join('; ')}`);
// A project list taller than its room scrolls with the page's own scrollbar, which takes 8 px of
// it; the web view's overlay one takes none, and redraws the window at every frame of its fade
// for seconds after each scan.
const projectList = sidebarIcon.closest('button').parentElement;
const filler = document.createElement('div');
filler.style.height = `${2 * innerHeight}px`;
projectList.append(filler);
await frames(2);
const listBar = projectList.offsetWidth - projectList.clientWidth;
filler.remove();
if (listBar !== 8) fail(`the project list's scrollbar takes ${listBar}px`);
await press('Settings');
await until(() => document.querySelector('.max-w-2xl'), 'the settings');
await frames(3);
squeezed = squeezedIcons();
if (squeezed.length) fail(`squeezed icons in the settings: ${squeezed.join('; ')}`);
await press('Done');

// A project whose toolbar fits shows every toolbar button whole, none of them scrolled away.
await selectProject('npm-app');
const toolbar = document.querySelector('header').nextElementSibling;
const shown = toolbar.getBoundingClientRect();
for (const button of toolbar.querySelectorAll('button')) {
	const box = button.getBoundingClientRect();
	if (box.top < shown.top - 0.5 || box.bottom > shown.bottom + 0.5) fail(`npm-app's "${button.textContent.trim()}" is cut by the toolbar`);
}
if (toolbar.scrollTop !== 0) fail('the npm-app toolbar is scrolled');
return { lines: whole.length, recent: entries.map((b) => Math.round(b.getBoundingClientRect().width)) };
