// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Shared by the token-edit runs: token-edit.sh puts this in front of each run's script.
const buttonWithText = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
const storedToken = async () => (await window.__QUILL_HOST__.invoke('plugin:credentials|read_token', {})) ?? '';

async function openSettings() {
	(await until(() => buttonWithText('Settings'), 'the sidebar')).click();
	return until(() => document.getElementById('git-token'), 'the token field');
}

// What a keystroke or a cut leaves behind: the new text and one input event.
function typeInto(input, text) {
	input.focus();
	input.value = text;
	input.dispatchEvent(new InputEvent('input', { bubbles: true, data: text, inputType: 'insertText' }));
}

/** Waits for the field to show what the store held at start, that is for the token load to end. */
async function loadedToken(field, expected) {
	await until(() => field.value === expected, `the token field to show "${expected}" (it shows "${field.value}")`);
}

async function storeHolds(expected) {
	const end = performance.now() + 10000;
	let stored = await storedToken();
	while (stored !== expected) {
		if (performance.now() > end) fail(`the store holds "${stored}", not "${expected}": the edit was not saved`);
		await sleep(100);
		stored = await storedToken();
	}
}
