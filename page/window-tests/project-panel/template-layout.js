// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Real projects from the create-vite templates (template-layout.sh) at the default 800x600, in
// English and in Japanese: every toolbar action whole and in sight, title and path on one line
// each, the command box in the window, the console down to a few lines at the least, and every
// recent command readable. Every problem of every project is gathered, then reported at once.
await addAllWorkspaces();
if (innerWidth !== 800 || innerHeight !== 600) fail(`a ${innerWidth}x${innerHeight} window`);
const problems = [];
const note = (what) => problems.push(what);
const names = [...document.querySelectorAll('.w-64 .project-list button')].map((b) => b.textContent.trim());
if (names.length !== 12) fail(`the sidebar lists ${names.length} projects: ${names}`);
const manyScripts = 'forty-scripts-app';
const withRecent = 'react-ts-app';

const inWindow = (box) => box.left >= -0.5 && box.top >= -0.5 && box.right <= innerWidth + 0.5 && box.bottom <= innerHeight + 0.5;
const inside = (box, outer) =>
	box.left >= outer.left - 0.5 && box.top >= outer.top - 0.5 && box.right <= outer.right + 0.5 && box.bottom <= outer.bottom + 0.5;
const label = (element) => element.title || element.textContent.trim() || element.getAttribute('aria-label') || element.placeholder;

/** Whole, in the window, and what a press on its centre reaches. */
function checkReachable(where, element) {
	const box = element.getBoundingClientRect();
	if (box.width < 1 || box.height < 1 || !inWindow(box)) return note(`${where}: "${label(element)}" at ${Math.round(box.left)},${Math.round(box.top)}..${Math.round(box.right)},${Math.round(box.bottom)}`);
	// A disabled button lets presses through to what lies under it; for the test, it takes them.
	const through = element.style.pointerEvents;
	element.style.pointerEvents = 'auto';
	const hit = document.elementFromPoint(...centreOf(element));
	element.style.pointerEvents = through;
	if (!element.contains(hit)) note(`${where}: a press on "${label(element)}" hits ${hit?.outerHTML.slice(0, 60)}`);
}

/** One line, cut with an ellipsis when too long, with the full text as its title. */
function checkOneLine(where, element, text) {
	const style = getComputedStyle(element);
	const box = element.getBoundingClientRect();
	if (box.height > parseFloat(style.lineHeight) * 1.5 + parseFloat(style.paddingTop) + parseFloat(style.paddingBottom))
		note(`${where}: "${text.slice(0, 20)}…" takes ${Math.round(box.height)} px, more than one line`);
	if (box.right > element.closest('header').getBoundingClientRect().right + 0.5) note(`${where}: "${text.slice(0, 20)}…" runs out of the header`);
	if (element.scrollWidth > element.clientWidth + 1 && style.textOverflow !== 'ellipsis') note(`${where}: "${text.slice(0, 20)}…" is cut without an ellipsis`);
	if (element.scrollWidth > element.clientWidth + 1 && element.title !== text) note(`${where}: the cut "${text.slice(0, 20)}…" has the title "${element.title}"`);
}

function checkPanel(where, name) {
	const header = document.querySelector('header');
	const panel = header.parentElement;
	if (panel.scrollHeight > panel.clientHeight + 1) note(`${where}: the panel scrolls (${panel.scrollHeight} px in ${panel.clientHeight})`);
	checkOneLine(where, header.querySelector('h1'), name);
	const path = [...header.querySelectorAll('p')].find((p) => p.textContent.endsWith(name));
	checkOneLine(where, path, path.textContent);
	for (const button of header.querySelectorAll('button')) checkReachable(`${where} header`, button);

	// Every action whole inside the toolbar's view, the toolbar not scrolled; only a project with
	// far more scripts than fit may scroll it, and then it shows a scroll bar.
	const toolbar = header.nextElementSibling;
	const scrolling = (box) => box.scrollHeight > box.clientHeight + 1 && getComputedStyle(box).overflowY !== 'visible';
	if (scrolling(toolbar)) note(`${where}: the toolbar scrolls (${toolbar.scrollHeight} px in ${toolbar.clientHeight})`);
	for (const button of toolbar.querySelectorAll('button')) {
		// The scripts' own box may scroll, with a scroll bar, when they are far more than fit.
		const box = [...toolbar.querySelectorAll('div')].find((div) => div.contains(button) && scrolling(div));
		if (box && (name !== manyScripts || box.offsetWidth - box.clientWidth < 4)) note(`${where}: toolbar "${label(button)}" scrolls in ${box.className}`);
		if (box) continue;
		if (!inside(button.getBoundingClientRect(), toolbar.getBoundingClientRect())) note(`${where}: toolbar "${label(button)}" is cut`);
		checkReachable(`${where} toolbar`, button);
	}

	const footer = document.querySelector('footer');
	checkReachable(`${where} footer`, commandInput());
	checkReachable(`${where} footer`, footer.querySelector('input + button'));
	// The console's own view holds at least three lines of text.
	const body = document.querySelector('[data-testid="console-body"]');
	const style = getComputedStyle(body);
	const room = body.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
	if (room < 3 * parseFloat(style.lineHeight)) note(`${where}: the console has ${Math.round(room)} px for its lines`);
	if (body.closest('.bg-zinc-950.relative').getBoundingClientRect().bottom > footer.getBoundingClientRect().top + 0.5) note(`${where}: the console reaches into the footer`);
}

/** Every entry in the footer, newest first in reading order, apart, and at least 10 characters of it shown. */
function checkRecent(where, commands) {
	const entries = [...document.querySelectorAll('[data-testid="recent-commands"] button')];
	if (entries.map((b) => b.title).join('|') !== commands.join('|')) return note(`${where}: recent entries ${entries.map((b) => b.title)}`);
	const footer = document.querySelector('footer').getBoundingClientRect();
	const char = document.createElement('span');
	char.className = 'text-[10px] font-mono absolute';
	char.textContent = 'MMMMMMMMMM';
	document.querySelector('footer').append(char);
	const charWidth = char.getBoundingClientRect().width / 10;
	char.remove();
	let previous = null;
	for (const entry of entries) {
		const box = entry.getBoundingClientRect();
		checkReachable(`${where} recent`, entry);
		if (!inside(box, footer)) note(`${where}: recent "${entry.title}" is outside the footer`);
		const style = getComputedStyle(entry);
		const shown = (entry.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight)) / charWidth;
		if (shown + 0.25 < Math.min(entry.title.length, 10)) note(`${where}: recent "${entry.title}" shows ${shown.toFixed(1)} characters`);
		if (previous) {
			const before = previous.getBoundingClientRect();
			const sameLine = Math.abs(box.top - before.top) < 1;
			if (sameLine ? box.left < before.right - 0.5 : box.top < before.bottom - 0.5) note(`${where}: recent "${entry.title}" is not after "${previous.title}"`);
		}
		previous = entry;
	}
}

async function switchLanguage(language) {
	await press(translate('settings'));
	await until(() => document.querySelector('.max-w-2xl'), 'the settings');
	await press(language === 'ja' ? '日本語' : 'English');
	await until(() => document.documentElement.lang === language, `the language ${language}`);
	await press('Done');
	await until(() => !document.querySelector('.max-w-2xl'), 'the closed settings');
}
const translate = (key) => ({ settings: document.documentElement.lang === 'ja' ? '設定' : 'Settings' })[key];

// Five typed commands in one project: short ones and long ones.
await selectProject(withRecent);
const typed = ['ls -la', 'exit 7', 'git status --short', 'npm run build -- --watch', 'echo "hello from the console"'];
for (const command of typed) {
	await until(() => !overlay() && !document.querySelector('header').nextElementSibling.querySelector('button').disabled, 'an idle project');
	const before = consoleLines().length;
	typeInto(commandInput(), command);
	pressEnter(commandInput());
	await until(() => consoleLines().slice(before).some((l) => l.text.startsWith('Exited with code')), `the end of ${command}`);
}

const measured = {};
for (const language of ['en', 'ja']) {
	if (document.documentElement.lang !== language) await switchLanguage(language);
	for (const name of names) {
		await selectProject(name);
		await frames(2);
		checkPanel(`${language} ${name}`, name);
		if (name === withRecent) checkRecent(`${language} ${name}`, [...typed].reverse());
		measured[`${language} ${name}`] = Math.round(document.querySelector('header').nextElementSibling.getBoundingClientRect().height);
	}
}
if (problems.length) fail(`${problems.length} problems:\n${problems.join('\n')}`);
return measured;
