// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// No file manager on the test session's bus and no program for folders: "Open in File Explorer"
// says so in the project's console, and the panel stays usable.
(await until(() => findButton('Add Workspace'), 'the welcome screen')).click();
await until(() => document.querySelector('h1')?.textContent.trim() === 'alpha', 'the panel of alpha');
await press('Open in File Explorer');
const failed = 'Could not open the folder in the file manager: ';
const line = await until(() => consoleLines().find((l) => l?.text.startsWith(failed)), 'the failure in the console');
if (line.kind !== 'stderr') fail(`the failure is a ${line.kind} line`);
if (line.text.length <= failed.length) fail(`the line gives no reason: "${line.text}"`);
if (overlay()) fail('a failed reveal shows the running overlay');
await press('Install');
await until(() => consoleLines().some((l) => l?.text.startsWith('$ npm install')), 'Install after the failed reveal');
return { line: line.text };
