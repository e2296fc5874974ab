// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Run 1 of non-text-roots.sh: a stored folder list whose one entry is not text.
// The page saves its own (empty) list at mount and again once the credential store has answered;
// the list is written after both, so neither save replaces it.
await until(() => document.querySelector('.btn-primary'), 'the welcome screen');
await sleep(1500);
localStorage.setItem('workspaceRoots', '[5]');
// Give the web view a moment to hand the write to its storage process before the run ends.
await sleep(500);
return { stored: localStorage.getItem('workspaceRoots') };
