// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Run 1 of full-disk.sh, with room on the disk: one folder and a server address.
(await until(() => findButton('Add Workspace'), 'the welcome screen')).click();
await until(() => document.querySelector('h1')?.textContent.trim() === 'alpha', 'the panel of alpha');
await press('Settings');
typeInto(await until(() => document.getElementById('git-url'), 'the address field'), 'https://old.example/org');
await until(() => localStorage.getItem('gitServerUrl') === 'https://old.example/org', 'the saved address');
return { roots: localStorage.getItem('workspaceRoots') };
