// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Keyboard focus with real keys (xdotool, into this window only): every control that Tab reaches
// shows a focus mark that stands out in every theme and isn't clipped, the settings hold focus while
// open and give it back when closed, and every button has a name. Run over the template projects.
await addAllWorkspaces();
await selectProject('react-tauri-app');
const problems = [];
const note = (what) => problems.push(what);

/**
 * Real key presses, sent to this program's window alone: another test's window never gets them.
 * A window that has lost the display's focus to another test's new window gets no keys and shows no
 * focus marks, so the window takes the focus back first.
 */
async function keys(...names) {
	await xdotool(`windowfocus --sync "$window" && xdotool key --window "$window" --delay 40 ${names.join(' ')}`);
	await frames(2);
}
async function xdotool(command) {
	const said = [];
	const code = await runShell(`${xWindow}\nwindow=$(x_window --pid $PPID --name '^Quillmere$') || exit 3\nxdotool ${command}`, (l) => said.push(l));
	if (code !== 0) fail(`xdotool ended with ${code}: ${said.join(' ')}`);
}
/** checkFocusMark in a window that has the display's focus, taken back first if it was lost. */
async function checkFocused(where, element) {
	for (let tries = 0; !document.hasFocus() && tries < 5; tries++) {
		await xdotool('windowfocus --sync "$window"');
		await until(() => document.hasFocus(), 'the window focused again', 5000).catch(() => null);
	}
	checkFocusMark(where, element);
}

// Colours as the page paints them, through a canvas: [r, g, b, alpha 0..1].
const paint = document.createElement('canvas').getContext('2d', { willReadFrequently: true });
function rgba(color) {
	paint.clearRect(0, 0, 1, 1);
	paint.fillStyle = '#000';
	paint.fillStyle = color;
	paint.fillRect(0, 0, 1, 1);
	const [r, g, b, a] = paint.getImageData(0, 0, 1, 1).data;
	return [r, g, b, a / 255];
}
// The premultiplied canvas loses the colour of a transparent fill; the alpha is what counts then.
const over = (top, below) => top.slice(0, 3).map((c, i) => c * top[3] + below[i] * (1 - top[3])).concat(1);
const luminance = (c) => {
	const [r, g, b] = c.slice(0, 3).map((v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
	return 0.2126 * r + 0.7152 * g + 0.0722 * b;
};
const contrast = (a, b) => (Math.max(luminance(a), luminance(b)) + 0.05) / (Math.min(luminance(a), luminance(b)) + 0.05);
const opacity = (element) => {
	let value = 1;
	for (let e = element; e; e = e.parentElement) value *= parseFloat(getComputedStyle(e).opacity);
	return value;
};
/** The colour behind an element: its ancestors' backgrounds laid one over the other. */
function surface(element) {
	const layers = [];
	for (let e = element.parentElement; e; e = e.parentElement) layers.push(rgba(getComputedStyle(e).backgroundColor));
	return layers.reverse().reduce((below, layer) => over(layer, below), [255, 255, 255, 1]);
}

/** The focus mark: an outline, or else the outermost ring of a box shadow; its width and gap. */
function focusMark(element) {
	const style = getComputedStyle(element);
	if (style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0)
		return { color: rgba(style.outlineColor), width: parseFloat(style.outlineWidth), gap: parseFloat(style.outlineOffset) };
	const rings = [...style.boxShadow.matchAll(/(rgba?\([^)]*\)|oklch\([^)]*\)|color\([^)]*\)|#\w+)\s+0px\s+0px\s+0px\s+([\d.]+)px(?!\s*inset)/g)]
		.map((m) => ({ color: rgba(m[1]), spread: parseFloat(m[2]) }))
		.filter((r) => r.color[3] > 0 && r.spread > 0)
		.sort((a, b) => b.spread - a.spread);
	if (!rings.length) return null;
	return { color: rings[0].color, width: rings[0].spread - (rings[1]?.spread ?? 0), gap: rings[1]?.spread ?? 0 };
}

/** Whether the focused element shows a mark a user can see; a problem is noted with `where`. */
function checkFocusMark(where, element) {
	const name = accessibleName(element) || element.outerHTML.slice(0, 60);
	for (const animation of element.getAnimations()) animation.finish();
	if (!element.matches(':focus-visible')) return note(`${where}: "${name}" is focused without :focus-visible`);
	const seen = opacity(element);
	if (seen < 0.95) note(`${where}: "${name}" is focused at opacity ${seen.toFixed(2)}`);
	const mark = focusMark(element);
	if (!mark) return note(`${where}: "${name}" has no focus mark`);
	const behind = surface(element);
	const drawn = over([...mark.color.slice(0, 3), mark.color[3] * seen], behind);
	const own = over(rgba(getComputedStyle(element).backgroundColor), behind);
	if (mark.width < 2) note(`${where}: "${name}" has a focus mark ${mark.width} px wide`);
	if (contrast(drawn, behind) < 3) note(`${where}: "${name}"'s focus mark has a contrast of ${contrast(drawn, behind).toFixed(2)} with what is behind it`);
	if (mark.gap < 1 && contrast(drawn, own) < 3) note(`${where}: "${name}"'s focus mark touches it in a colour of contrast ${contrast(drawn, own).toFixed(2)} with its own`);
	// Not cut off by a box that clips its content.
	const box = element.getBoundingClientRect();
	const reach = mark.gap + mark.width - 0.5;
	for (let e = element.parentElement; e; e = e.parentElement) {
		const clip = getComputedStyle(e);
		if (clip.overflowX === 'visible' && clip.overflowY === 'visible') continue;
		const edge = e.getBoundingClientRect();
		const inner = { left: edge.left + e.clientLeft, top: edge.top + e.clientTop, right: edge.left + e.clientLeft + e.clientWidth, bottom: edge.top + e.clientTop + e.clientHeight };
		if (box.left - reach < inner.left || box.top - reach < inner.top || box.right + reach > inner.right || box.bottom + reach > inner.bottom) {
			const at = (r) => [r.left, r.top, r.right, r.bottom].map(Math.round).join(',');
			note(`${where}: "${name}"'s focus mark is cut by ${e.className.slice(0, 50)} (${at(box)} in ${at(inner)})`);
			break;
		}
	}
}

function accessibleName(element) {
	const labelled = element.getAttribute('aria-labelledby');
	if (labelled) return labelled.split(' ').map((id) => document.getElementById(id)?.textContent.trim() ?? '').join(' ').trim();
	return (element.getAttribute('aria-label') || element.textContent.trim() || element.title || element.placeholder || '').trim().slice(0, 60);
}

const focused = () => document.activeElement;
// The settings panel, found by its look: being a dialog is not taken for granted.
const dialog = () => document.querySelector('.max-w-2xl');

// One recent command, so that its entry is among the controls.
typeInto(commandInput(), 'exit 7');
pressEnter(commandInput());
await until(() => consoleLines().some((l) => l.text.startsWith('Exited with code')), 'the end of exit 7');

// Tab from the top of the page through every control, back round to the first.
focused().blur();
const stops = [];
for (let i = 0; i < 80; i++) {
	await keys('Tab');
	const element = focused();
	if (element === document.body) continue; // past the end: the next Tab comes back in
	if (element === stops[0]) break;
	stops.push(element);
	await checkFocused('night', element);
}
const toolbar = document.querySelector('header').nextElementSibling;
const install = toolbar.querySelector('button');
for (const expected of [install, commandInput(), document.querySelector('[data-testid="recent-commands"] button')])
	if (!stops.includes(expected)) note(`Tab never reached "${accessibleName(expected)}"`);

// The same marks in every theme the settings offer, on one control of each kind.
await press('Settings');
const trigger = await until(() => document.querySelector('[role="combobox"]'), 'the theme select');
pointerClick(trigger, ...centreOf(trigger));
const themes = await until(() => {
	const options = [...document.querySelectorAll('[role="option"]')].map((o) => o.textContent.trim().toLowerCase());
	return options.length > 1 && options;
}, 'the theme list');
pointerClick(trigger, ...centreOf(trigger));
await until(() => !document.querySelector('[role="listbox"]'), 'the closed theme list');
await press('Done');
await until(() => !dialog(), 'the closed settings');
const kinds = [
	install,
	toolbar.querySelector('.border-blue-500\\/50'),
	[...toolbar.querySelectorAll('button')].find((b) => b.textContent.trim() === 'dev'),
	[...toolbar.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Push'),
	[...toolbar.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Audit'),
	document.querySelector('header button'),
	commandInput(),
	document.querySelector('[data-testid="recent-commands"] button'),
	document.querySelector('.project-list button'),
	document.querySelector('.w-64 button')
];
async function focusByTab(element) {
	const stop = stops.indexOf(element);
	if (stop < 0) fail(`"${accessibleName(element)}" is no Tab stop`);
	// The first is reached backwards: Tab from the last leaves the page first.
	const back = stop === 0;
	stops[(stop + (back ? 1 : -1) + stops.length) % stops.length].focus();
	await keys(back ? 'shift+Tab' : 'Tab');
	if (focused() !== element) fail(`Tab reached "${accessibleName(focused())}", not "${accessibleName(element)}"`);
}
const applyTheme = (theme) => window.dispatchEvent(new CustomEvent('theme-change', { detail: { theme } }));
for (const element of kinds) {
	await focusByTab(element);
	for (const theme of themes) {
		applyTheme(theme);
		await checkFocused(theme, element);
	}
	applyTheme('night');
}

// The Stop button on the dark running overlay.
typeInto(commandInput(), 'sleep 60');
pressEnter(commandInput());
const stop = await until(() => overlay()?.querySelector('button'), 'the running overlay');
document.querySelector('[data-testid="recent-commands"] button').focus();
await keys('shift+Tab');
if (focused() !== stop) note(`Shift+Tab from the recent command reached "${accessibleName(focused())}", not Stop`);
else {
	for (const theme of themes) {
		applyTheme(theme);
		await checkFocused(`${theme} overlay`, stop);
	}
	applyTheme('night');
	await keys('Return');
	await until(() => !overlay(), 'the program stopped by Return on Stop');
}

// The settings: opened by Return, they take focus; Tab and Shift+Tab stay inside; Return on
// Done closes them and focus is back on the Settings button.
const settingsButton = findButton('Settings');
await focusByTab(settingsButton);
await keys('Return');
await until(() => dialog(), 'the settings opened by Return');
const tookFocus = await until(() => dialog().contains(focused()), 'focus in the settings', 3000).catch(() => false);
if (!tookFocus) note(`the open settings left focus on "${accessibleName(focused())}"`);
const inside = new Set();
for (const [key, count] of [['Tab', 30], ['shift+Tab', 8]]) {
	for (let i = 0; i < count; i++) {
		await keys(key);
		const element = focused();
		if (!dialog().contains(element)) {
			note(`${key} took focus out of the open settings, to "${accessibleName(element)}"`);
			break;
		}
		inside.add(element);
		await checkFocused('settings', element);
	}
}
const removes = [...dialog().querySelectorAll('[aria-label="Remove"]')];
if (!removes.every((r) => inside.has(r))) note(`Tab reached ${removes.filter((r) => inside.has(r)).length} of ${removes.length} Remove buttons`);
const done = findButton('Done', dialog());
if (!inside.has(done)) note('Tab never reached Done');
else {
	while (focused() !== done) await keys('Tab');
	await keys('Return');
	await until(() => !dialog(), 'the settings closed by Return on Done');
	await frames(2);
	if (focused() !== settingsButton) note(`focus after closing the settings is on "${accessibleName(focused())}", not Settings`);
}

// Every button, the settings' too, has a name.
await press('Settings');
await until(() => dialog(), 'the settings again');
const nameless = buttons().filter((b) => !accessibleName(b)).map((b) => b.outerHTML.slice(0, 80));
if (nameless.length) note(`buttons without a name: ${nameless.join('; ')}`);
await press('Done');

if (problems.length) fail(`${problems.length} problems:\n${[...new Set(problems)].join('\n')}`);
return { stops: stops.length, settingsStops: inside.size, themes: themes.length };
