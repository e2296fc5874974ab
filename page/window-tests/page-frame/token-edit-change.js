// @ts-nocheck: run by quillmere-page-test after token-edit-common.js, as the body of an async function.
// Run 2: the token field shows the stored token; a new token as the only change of the run.
const field = await openSettings();
await loadedToken(field, TOKEN);
const token = `second-${crypto.randomUUID()}`;
typeInto(field, token);
await storeHolds(token);
return { token };
