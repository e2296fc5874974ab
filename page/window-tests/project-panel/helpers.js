// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Shared by the panel's window tests: run.sh puts this in front of each test script.
// The harness's fail and until, with the last console lines on every failure and a longer wait.
helperSettings.wait = 20000;
helperSettings.detail = () => {
	const recent = typeof consoleLines === 'function' ? consoleLines().slice(-8).map((l) => `${l.kind}: ${l.text}`) : [];
	return `console:\n${recent.join('\n')}`;
};

function buttons(root = document) {
	return [...root.querySelectorAll('button')];
}

function findButton(name, root = document) {
	return buttons(root).find((b) => b.textContent.trim() === name || b.title === name || b.getAttribute('aria-label') === name);
}

async function press(name, root = document) {
	const button = await until(() => findButton(name, root), `the button "${name}"`);
	if (button.disabled) fail(`"${name}" is disabled`);
	button.click();
	return button;
}

// What a keystroke leaves behind: the new text and one input event.
function typeInto(input, text) {
	input.focus();
	input.value = text;
	input.dispatchEvent(new InputEvent('input', { bubbles: true, data: text, inputType: 'insertText' }));
}

function pressEnter(input) {
	input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
}

const commandInput = () => document.querySelector('input[placeholder="e.g. npm install -D tauri-icon"]');

/**
 * The console's lines by position: their type colour and text without the prompt mark. The console
 * draws only the rows near its view, so positions it has not drawn are holes; at the bottom, where it
 * follows the newest line, the newest lines are there.
 */
function consoleLines() {
	const body = document.querySelector('[data-testid="console-body"]');
	if (!body) return [];
	const spacer = body.lastElementChild;
	// An empty log hides the rows; the first line shows a frame before the rows are counted.
	if (spacer.classList.contains('hidden') || spacer.dataset.rows === undefined) return [];
	const lines = new Array(Number(spacer.dataset.rows));
	for (const row of spacer.querySelectorAll('.console-row')) lines[Number(row.dataset.index)] = consoleLine(row);
	return lines;
}

function consoleLine(row) {
	const text = row.lastElementChild;
	const kind = text.className.includes('rose') ? 'stderr' : text.className.includes('sky') ? 'info' : 'stdout';
	return { kind, text: text.textContent.replace(/^❯?\s/, '') };
}

/** Every line of the console, read by scrolling it from the top to the bottom. */
async function wholeConsole() {
	const body = document.querySelector('[data-testid="console-body"]');
	const count = consoleLines().length;
	const lines = new Array(count);
	let seen = 0;
	body.dispatchEvent(new WheelEvent('wheel', { deltaY: -120, bubbles: true }));
	body.scrollTop = 0;
	for (;;) {
		await frames(2);
		const rows = body.querySelectorAll('.console-row');
		for (const row of rows) {
			const index = Number(row.dataset.index);
			if (lines[index] === undefined) seen++;
			lines[index] = consoleLine(row);
		}
		if (body.scrollTop + body.clientHeight >= body.scrollHeight - 1) break;
		// On to where the last row in the page comes to the top of the view.
		const last = rows[rows.length - 1].getBoundingClientRect().top - body.getBoundingClientRect().top;
		body.scrollTop += Math.max(body.clientHeight, last - body.clientHeight / 4);
	}
	if (seen !== count) fail(`the console showed ${seen} of its ${count} lines`);
	return lines;
}

/** Whether a console row is laid out and at least partly inside the console's view. */
function inSight(row) {
	const box = row.getBoundingClientRect();
	const view = document.querySelector('[data-testid="console-body"]').getBoundingClientRect();
	return box.height > 0 && box.bottom > view.top && box.top < view.bottom;
}

const consoleText = () => consoleLines().map((l) => l.text).join('\n');

async function selectProject(name) {
	const button = await until(
		() => buttons(document.querySelector('.w-64') ?? document).find((b) => b.textContent.trim() === name),
		`the sidebar entry ${name}`
	);
	button.click();
	await until(() => document.querySelector('h1')?.textContent.trim() === name, `the panel of ${name}`);
	await frames(3);
}

// The console view draws its rows once per animation frame.
async function frames(count = 2) {
	for (let i = 0; i < count; i++) await frame();
}

/** Adds every folder the picker hands out: first from the welcome screen, then in the settings. */
async function addAllWorkspaces() {
	const welcome = await until(() => findButton('Add Workspace'), 'the welcome screen');
	welcome.click();
	await until(() => findButton('Settings'), 'the sidebar');
	await press('Settings');
	for (;;) {
		const before = document.querySelectorAll('[aria-label="Remove"]').length;
		await press('Add Workspace', document.querySelector('.max-w-2xl'));
		const end = performance.now() + 5000;
		while (document.querySelectorAll('[aria-label="Remove"]').length === before && performance.now() < end) await sleep(50);
		if (document.querySelectorAll('[aria-label="Remove"]').length === before) break;
	}
	await press('Done');
}

const overlay = () => document.querySelector('[data-testid="running-overlay"]');

// The display is shared with other tests' windows, and real input stops the console following
// the newest line: a wait for the bottom that times out names any that reached this page.
const realInput = [];
for (const name of ['wheel', 'pointerdown', 'keydown', 'touchstart']) {
	const note = (event) => {
		if (event.isTrusted) realInput.push(`${name} on ${event.target?.tagName} at ${Math.round(performance.now())} ms`);
	};
	document.addEventListener(name, note, { capture: true, passive: true });
}

/** Waits until the console's view is at the bottom; a timeout tells where it stood and whether it still moved. */
async function untilAtBottom(ms = 30000) {
	const body = document.querySelector('[data-testid="console-body"]');
	const end = performance.now() + ms;
	let mark = { at: performance.now(), top: body.scrollTop };
	let moved = 0;
	while (body.scrollTop + body.clientHeight < body.scrollHeight - 2) {
		const now = performance.now();
		if (now - mark.at >= 1000) {
			moved = body.scrollTop - mark.top;
			mark = { at: now, top: body.scrollTop };
		}
		if (now > end) {
			const max = body.scrollHeight - body.clientHeight;
			fail(
				`timed out waiting for the scroll to the bottom: the view is at ${body.scrollTop} of ${max} px, ` +
					`${moved} px on in its last second; real input: ${realInput.join(', ') || 'none'}`
			);
		}
		await sleep(20);
	}
}
