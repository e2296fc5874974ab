// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Run 2 of full-disk.sh, which fills the disk: each kind of edit is refused by the disk, and the
// settings panel says so, in both languages.
await until(() => document.querySelector('h1')?.textContent.trim() === 'alpha', 'the panel of alpha');
await press('Settings');
const panel = await until(() => document.querySelector('.max-w-2xl'), 'the settings');
const notice = () => panel.querySelector('[role="alert"]')?.textContent.trim() ?? '';
const unsaved = 'Your changes could not be saved and will be lost when Quillmere closes.';

// The disk fills up while the program runs.
const filled = await runShell(`dd if=/dev/zero of="${PROFILE}/filler" bs=4k 2>/dev/null; df --output=avail "${PROFILE}" | tail -n 1`);
if (filled !== 0) fail(`filling the disk ended with ${filled}`);
typeInto(document.getElementById('git-url'), 'https://new.example/org');
await until(() => notice().startsWith(unsaved), `the notice that the address was not saved (it reads "${notice()}")`);

await press('Add Workspace', panel);
const rows = () => [...panel.querySelectorAll('span.font-mono')].map((s) => s.textContent);
await until(() => rows().some((row) => row.endsWith('/beta')), 'beta in the list');
// The host rewrites its folder list when a folder leaves it; the full disk refuses that.
const alphaRow = [...panel.querySelectorAll('span.font-mono')].find((s) => s.textContent.endsWith('/alpha')).parentElement;
alphaRow.querySelector('[aria-label="Remove"]').click();
await until(() => rows().length === 1, 'alpha removed from the list');
await until(() => notice().includes('No space left on device'), `the host's refusal in the notice (it reads "${notice()}")`);
if (!notice().startsWith(unsaved)) fail(`the notice reads "${notice()}"`);

await press('日本語');
await until(() => document.documentElement.lang === 'ja', 'Japanese');
const shown = await until(() => document.querySelector('.max-w-2xl [role="alert"]'), 'the notice in Japanese');
if (!shown.textContent.includes('変更を保存できませんでした。Quillmere を閉じると失われます。')) fail(`in Japanese the notice reads "${shown.textContent}"`);
return { notice: shown.textContent.trim() };
