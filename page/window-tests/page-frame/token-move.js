// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Run 2: at start the settings move the old key into the credential store and remove the key.
const end = performance.now() + 15000;
while (localStorage.getItem('gitToken') !== null) {
	if (performance.now() > end) throw new Error('the old "gitToken" key is still in local storage');
	await sleep(50);
}
await sleep(500);
return { stored: await window.__QUILL_HOST__.invoke('plugin:credentials|read_token', {}) };
