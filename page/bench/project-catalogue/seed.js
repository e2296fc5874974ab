// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Bench set-up: stores the workspace folders listed in the profile's fs-scope.json as the page's
// list, after the page's own first saves, so the next start scans them.
const roots = BENCH_ROOTS;
await new Promise((resolve) => setTimeout(resolve, 2000));
localStorage.setItem('workspaceRoots', JSON.stringify(roots));
localStorage.removeItem('selectedProjectId');
return { roots: roots.length };
