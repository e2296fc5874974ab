// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// First start in a fresh profile: the welcome screen; a cancelled picker changes nothing.
const button = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text);

const add = await until(() => button('Add Workspace'), 'the welcome screen');
const heading = document.querySelector('h1');
if (heading?.textContent.trim() !== 'Quillmere') fail(`heading is ${heading?.textContent}`);
if (!document.body.textContent.includes('Manage your projects and workspaces from a single desktop GUI.'))
	fail('no subtitle');
if (button('Settings')) fail('the welcome screen offers the settings');
if (localStorage.getItem('workspaceRoots') !== '[]') fail(`workspaceRoots is ${localStorage.getItem('workspaceRoots')}`);

// The button is the theme framework's own large primary button.
const style = getComputedStyle(add);
const primary = getComputedStyle(document.documentElement).getPropertyValue('--color-primary').trim();
if (!primary) fail('no primary colour');

// Without --pick the harness cancels the picker.
add.click();
await new Promise((resolve) => setTimeout(resolve, 2500));
if (!button('Add Workspace')) fail('the welcome screen went away after a cancel');
if (localStorage.getItem('workspaceRoots') !== '[]') fail(`a cancel changed the list: ${localStorage.getItem('workspaceRoots')}`);
if (document.querySelector('.loading-dots')) fail('a cancel started a scan');

return { theme: document.documentElement.getAttribute('data-theme'), buttonHeight: style.height };
