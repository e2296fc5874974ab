// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// bun-lock.sh puts the panel's helpers in front: the folder with only bun.lock reads as Bun.
(await until(() => findButton('Add Workspace'), 'the welcome screen')).click();
await until(() => document.querySelector('h1')?.textContent.trim() === 'solid-app', 'the panel of solid-app');
const badge = () => document.querySelector('h1').parentElement.querySelector('.font-mono.uppercase')?.textContent.trim();
await until(() => badge(), 'the package-manager badge');
if (badge() !== 'bun') fail(`the badge reads ${badge()}, not bun`);
// The template's own scripts are listed.
for (const script of ['dev', 'build', 'preview']) if (!findButton(script)) fail(`no button for the script ${script}`);
await press('Install');
await until(() => consoleText().includes('argv:') && !overlay(), 'the install to end');
const started = consoleLines().find((line) => line?.text.startsWith('fixture '))?.text.trim();
if (started !== 'fixture bun argv: [install]') fail(`Install started "${started}"`);
return { badge: badge(), started };
