// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// The kit's select and scroll area in the real window, reached through the settings panel.
// Run with --pick DIR so that the welcome screen's add button gets a workspace folder.
// On a loaded machine a frame that first draws something new (the list, the scroll bar) can take
// seconds while the software renderer builds its shaders, so every wait here is a long one.
helperSettings.wait = 45000;
const buttonWithText = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text);

(await until(() => buttonWithText('Add Workspace'), 'the welcome screen')).click();
(await until(() => buttonWithText('Settings'), 'the sidebar')).click();
const trigger = await until(() => document.querySelector('[role="combobox"]'), 'the theme select');
if (trigger.textContent.trim() !== 'night') fail(`the trigger shows "${trigger.textContent.trim()}"`);

pointerClick(trigger, ...centreOf(trigger));
const list = await until(() => document.querySelector('[role="listbox"]'), 'the open list');
// Every class the list and its items carry is one that a rule of the page's stylesheets defines.
const definedClasses = new Set();
const collectClasses = (rules) => {
	for (const rule of rules) {
		for (const [, name] of (rule.selectorText ?? '').matchAll(/\.((?:\\.|[\w-])+)/g)) definedClasses.add(name.replace(/\\(.)/g, '$1'));
		if (rule.cssRules) collectClasses(rule.cssRules);
	}
};
for (const sheet of document.styleSheets) collectClasses(sheet.cssRules);
const firstItem = await until(() => list.querySelector('[role="option"]'), 'the first item');
const undefinedClasses = [...list.classList, ...firstItem.classList].filter((name) => !definedClasses.has(name));
if (undefinedClasses.length) fail(`no rule defines the classes ${undefinedClasses.join(' ')}`);
const animation = getComputedStyle(list);
const opened = { name: animation.animationName, duration: animation.animationDuration };
if (opened.name !== 'zoom-in' || opened.duration !== '0.15s') fail(`the list opens with ${opened.name} ${opened.duration}`);
// offsetWidth: the box itself, without the opening zoom.
const listWidth = list.offsetWidth;
if (listWidth < 128) fail(`the list is ${listWidth}px wide`);
const highlighted = await until(() => list.querySelector('[data-highlighted]'), 'a highlighted item');
if (highlighted.textContent.trim() !== 'Night') fail(`"${highlighted.textContent.trim()}" is highlighted`);
if (document.activeElement !== trigger) fail('focus left the trigger');
const highlightColour = getComputedStyle(highlighted).backgroundColor;
const accent = getComputedStyle(document.documentElement).getPropertyValue('--color-accent').trim();
if (highlightColour === 'rgba(0, 0, 0, 0)') fail('the highlighted item has no accent background');

// The selected item opens scrolled into view, and the keyboard's highlight stays in view, moved
// to the nearest edge only when it would leave.
const viewport = list.querySelector('[data-scroll-area-viewport]');
const items = [...list.querySelectorAll('[role="option"]')];
const gaps = (item) => {
	const a = item.getBoundingClientRect();
	const v = viewport.getBoundingClientRect();
	return { top: a.top - v.top, bottom: v.bottom - a.bottom };
};
const inView = (item) => gaps(item).top >= -0.5 && gaps(item).bottom >= -0.5;
await until(() => inView(highlighted), `Night in view (${JSON.stringify(gaps(highlighted))})`);
const key = (name) => trigger.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true }));
const moves = [
	[['Home'], 0, 'top'],
	[Array(9).fill('ArrowDown'), 9, 'bottom'],
	[Array(3).fill('ArrowUp'), 6, 'unmoved'],
	[['End'], items.length - 1, 'bottom']
];
for (const [keys, index, edge] of moves) {
	const scrolledBefore = viewport.scrollTop;
	for (const name of keys) key(name);
	const item = await until(() => items[index].hasAttribute('data-highlighted') && items[index], `item ${index} highlighted after ${keys}`);
	await until(() => inView(item), `item ${index} in view after ${keys} (${JSON.stringify(gaps(item))})`);
	await frame();
	const gap = gaps(item);
	if (edge === 'top' && Math.abs(gap.top) > 1) fail(`after ${keys} item ${index} is ${gap.top}px below the top`);
	if (edge === 'bottom' && Math.abs(gap.bottom) > 1) fail(`after ${keys} item ${index} is ${gap.bottom}px above the bottom`);
	if (edge === 'unmoved' && viewport.scrollTop !== scrolledBefore) fail(`after ${keys} the list scrolled though item ${index} was in view`);
}
if (document.activeElement !== trigger) fail('focus left the trigger while the keys moved the highlight');

// The scroll area: 32 themes in 192 pixels, a bar with a thumb while the pointer is over it.
const area = list.querySelector('[data-scroll-area-root]');
if (!area || area.offsetHeight !== 192) fail('no 192-pixel scroll area in the list');
area.dispatchEvent(new PointerEvent('pointerenter', { pointerType: 'mouse' }));
const thumb = await until(() => area.querySelector('[data-scroll-area-thumb]'), 'the scroll bar thumb');
const thumbHeight = thumb.offsetHeight;
if (thumbHeight < 18 || thumbHeight >= 192) fail(`thumb ${thumbHeight}px`);
area.dispatchEvent(new PointerEvent('pointerleave', { pointerType: 'mouse' }));
await sleep(300);
if (!area.querySelector('[data-scroll-area-thumb]')) fail('the bar hid before 600 ms');
await until(() => !area.querySelector('[data-scroll-area-scrollbar], [data-scroll-area-thumb]'), 'the bar to hide');

// A press outside closes the list at once, without a change.
pointerClick(document.body, 5, 5);
const closedAt = performance.now();
let frames = 0;
while (document.querySelector('[role="listbox"]')) {
	if (++frames > 5) fail('the list stayed after the press outside');
	await frame();
}
if (trigger.textContent.trim() !== 'night') fail('a press outside changed the value');

return { opened, listWidth, highlightColour, accent, thumbHeight, framesToClose: frames, closeMs: performance.now() - closedAt };
