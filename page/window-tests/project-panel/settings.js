// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// The settings overlay in the real window. Run with --pick alpha --pick beta --pick alpha.
const pointerPress = (x, y) => {
	const target = document.elementFromPoint(x, y);
	if (!target) fail(`nothing at ${x},${y} in a ${innerWidth}x${innerHeight} window`);
	pointerClick(target, x, y);
	return target;
};
// The panel's body scrolls in a small window: bring the element into view, then press its centre.
async function pressElement(element) {
	element.scrollIntoView({ block: 'nearest' });
	await frames(2);
	return pointerPress(...centreOf(element));
}
const panel = () => document.querySelector('.max-w-2xl');
const rows = () => [...(panel()?.querySelectorAll('.font-mono.truncate') ?? [])].map((s) => s.textContent);
const results = {};

(await until(() => findButton('Add Workspace'), 'the welcome screen')).click();
await until(() => findButton('Settings'), 'the sidebar');
await press('Settings');
await until(() => rows().length === 1, 'the first folder');
const alpha = rows()[0];

// The add button: a new folder is appended; the one already listed is not added again.
await press('Add Workspace', panel());
await until(() => rows().length === 2, 'the second folder');
await press('Add Workspace', panel());
await sleep(1500);
if (rows().length !== 2) fail(`a listed folder was added again: ${rows()}`);
if (JSON.parse(localStorage.getItem('workspaceRoots')).length !== 2) fail('the stored list changed');

// The remove button is invisible until hovered, yet in place and hit by a press at its spot.
const removeBeta = panel().querySelectorAll('[aria-label="Remove"]')[1];
if (getComputedStyle(removeBeta).opacity !== '0') fail(`remove button opacity ${getComputedStyle(removeBeta).opacity}`);
const hit = await pressElement(removeBeta);
if (!removeBeta.contains(hit)) fail(`a press on the hidden remove button hit ${hit.outerHTML.slice(0, 80)}`);
await until(() => rows().length === 1 && rows()[0] === alpha, 'the folder removed');

// Fields report every edit at once; the token field masks, and its value never reaches local storage.
typeInto(document.getElementById('git-user'), 'a');
typeInto(document.getElementById('git-user'), ' ab ');
typeInto(document.getElementById('git-token'), 'pasted-token-91');
await frames(2);
if (localStorage.getItem('gitUsername') !== ' ab ') fail(`stored user "${localStorage.getItem('gitUsername')}"`);
if (document.getElementById('git-token').type !== 'password') fail('the token field is not masked');
for (let i = 0; i < localStorage.length; i++)
	if (localStorage.getItem(localStorage.key(i)).includes('pasted-token-91')) fail(`the token is in local storage under ${localStorage.key(i)}`);

// A picked theme takes effect on the whole page while the panel stays open.
const trigger = document.querySelector('[role="combobox"]');
await pressElement(trigger);
const list = await until(() => document.querySelector('[role="listbox"]'), 'the theme list');
// The list has opened once its selected item is highlighted and scrolled into view.
await until(() => list.querySelector('[data-highlighted]'), 'the highlighted item');
await frames(2);
const dracula = [...list.querySelectorAll('[role="option"]')].find((o) => o.textContent.trim() === 'Dracula');
await pressElement(dracula);
await until(() => document.documentElement.getAttribute('data-theme') === 'dracula', 'the new theme');
if (!panel()) fail('picking a theme closed the panel');
if (trigger.textContent.trim() !== 'dracula') fail(`trigger shows ${trigger.textContent.trim()}`);

// Escape closes the open list, not the panel.
await pressElement(trigger);
await until(() => document.querySelector('[role="listbox"]'), 'the theme list again');
trigger.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
await until(() => !document.querySelector('[role="listbox"]'), 'the list to close');
await sleep(200);
if (!panel()) fail('Escape closed the panel');

// The language highlight follows the loaded language.
const english = findButton('English');
const japanese = findButton('日本語');
if (!english.className.includes('bg-primary') || japanese.className.includes('bg-primary')) fail('English is not highlighted at start');
japanese.click();
if (localStorage.getItem('language') !== 'ja') fail('the language was not saved at the click');
await until(() => findButton('日本語')?.className.includes('bg-primary'), 'the Japanese highlight');
await until(() => panel()?.querySelector('h2')?.textContent === '設定', 'Japanese texts in the open panel');
results.japaneseHeading = panel().querySelector('h2').textContent;
findButton('English').click();
await until(() => findButton('English')?.className.includes('bg-primary') && panel().querySelector('h2').textContent === 'Settings', 'English again');

// Presses inside the panel, also next to its edges, never close it; the dimmed area does.
const box = panel().getBoundingClientRect();
for (const [x, y] of [[box.left + 2, box.top + 2], [box.right - 2, box.bottom - 2], [box.left + 2, box.bottom - 2], [box.right - 3, box.top + box.height / 2]]) {
	pointerPress(x, y);
	await frames(1);
	if (!panel()) fail(`a press at ${x},${y} inside the panel closed it`);
}
if (!panel().matches('[role="dialog"][aria-modal="true"]')) fail('the panel is not a modal dialog');
pointerPress(4, 4);
await until(() => !panel(), 'the backdrop closing the panel');

// Removing the last folder shows the welcome screen beneath the still open panel.
await press('Settings');
await until(() => panel(), 'the panel again');
panel().querySelector('[aria-label="Remove"]').click();
await until(() => [...document.querySelectorAll('button.btn-primary')].some((b) => b.textContent.trim() === 'Add Workspace'), 'the welcome screen');
if (!panel()) fail('removing the last folder closed the panel');
if (!panel().textContent.includes('No workspaces added yet.')) fail('no empty box');
await press('Done');
await until(() => !panel(), 'Done closing the panel');
return results;
