// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Run 1 of non-text-roots.sh: a stored folder list whose one entry is not text.
localStorage.setItem('workspaceRoots', '[5]');
// Give the web view a moment to hand the write to its storage process before the run ends.
await sleep(500);
return { stored: localStorage.getItem('workspaceRoots') };
