// @ts-nocheck: run by quillmere-page-test after token-edit-common.js, as the body of an async function.
// Run 1: a workspace, then a token typed in the settings.
(await until(() => buttonWithText('Add Workspace'), 'the welcome screen')).click();
const field = await openSettings();
await loadedToken(field, await storedToken());
const token = `first-${crypto.randomUUID()}`;
typeInto(field, token);
await storeHolds(token);
return { token };
