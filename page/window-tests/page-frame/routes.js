// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Routes and texts in the real window: other paths show the error page; texts follow a stored "ja".
// routes-check.sh looks for the "Not found: " console errors in the harness's console output.

if (document.documentElement.lang !== 'en') fail(`lang is ${document.documentElement.lang} on an English start`);

// A page in its own frame, sharing this profile's storage.
async function open(path) {
	const iframe = document.createElement('iframe');
	iframe.style.cssText = 'width:600px;height:400px';
	iframe.src = path;
	document.body.append(iframe);
	await until(() => iframe.contentDocument?.documentElement.getAttribute('data-theme'), `the page at ${path}`);
	return iframe;
}

const missing = [];
for (const path of ['/no/such/page', '/settings.json']) {
	const iframe = await open(path);
	const doc = iframe.contentDocument;
	const heading = await until(() => doc.querySelector('h1'), `the heading at ${path}`);
	const paragraph = doc.querySelector('p');
	if (heading.textContent.trim() !== '404') fail(`${path}: heading ${heading.textContent}`);
	if (paragraph?.textContent.trim() !== 'Not Found') fail(`${path}: paragraph ${paragraph?.textContent}`);
	if (doc.documentElement.getAttribute('data-theme') !== 'night') fail(`${path}: no theme on the error page`);
	missing.push(path);
	iframe.remove();
}

// A stored "ja" gives Japanese texts and lang "ja".
localStorage.setItem('language', 'ja');
const japanese = await open('/');
const jdoc = japanese.contentDocument;
await until(() => jdoc.documentElement.lang === 'ja', 'lang "ja"');
await until(() => jdoc.body.textContent.includes('追加'), 'the Japanese add button');
localStorage.removeItem('language');
const japaneseText = jdoc.body.innerText.trim().slice(0, 200);
japanese.remove();

return { missing, japaneseText };
