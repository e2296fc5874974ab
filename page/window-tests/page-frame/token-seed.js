// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Run 1: leave an old "gitToken" key behind, as an earlier version kept the token in local storage.
const token = `tok-${crypto.randomUUID()}`;
localStorage.setItem('gitToken', token);
// Give the web view a moment to hand the write to its storage process before the run ends.
await sleep(500);
return { token };
