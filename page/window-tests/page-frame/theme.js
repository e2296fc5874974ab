// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Themes in the real window, fresh profile: the default, stored themes, unknown names, borders, animations.
const root = document.documentElement;

// First start: "night" from the first frame after mount, and on every later frame.
await until(() => root.getAttribute('data-theme'), 'data-theme');
for (let i = 0; i < 30; i++) {
	if (root.getAttribute('data-theme') !== 'night') fail(`frame ${i}: data-theme is ${root.getAttribute('data-theme')}`);
	await frame();
}
if (localStorage.getItem('theme') !== 'night') fail(`stored theme is ${localStorage.getItem('theme')}`);
const scheme = root.style.colorScheme;
if (scheme !== 'light' && scheme !== 'dark') fail(`inline color-scheme is "${scheme}"`);

// A theme-change applies before the next frame; the same name writes nothing.
window.dispatchEvent(new CustomEvent('theme-change', { detail: { theme: 'cupcake' } }));
if (root.getAttribute('data-theme') !== 'cupcake') fail('cupcake was not applied at once');
const observer = new MutationObserver(() => {});
observer.observe(root, { attributes: true, attributeFilter: ['data-theme'] });
window.dispatchEvent(new CustomEvent('theme-change', { detail: { theme: 'cupcake' } }));
if (observer.takeRecords().length !== 0) fail('the same theme was written again');
observer.disconnect();
window.dispatchEvent(new CustomEvent('theme-change', { detail: { theme: 'night' } }));

// A border with no colour class draws in the element's text colour.
const box = document.createElement('div');
box.className = 'border';
box.style.color = 'rgb(10, 200, 30)';
document.body.append(box);
const boxStyle = getComputedStyle(box);
if (boxStyle.borderTopWidth !== '1px') fail(`border width ${boxStyle.borderTopWidth}`);
if (boxStyle.borderTopColor !== 'rgb(10, 200, 30)') fail(`border colour ${boxStyle.borderTopColor}`);

// Of "animate-in" and "zoom-in-95" only the zoom plays; state variants of them don't exist.
const animated = document.createElement('div');
animated.className = 'animate-in zoom-in-95';
document.body.append(animated);
const animation = getComputedStyle(animated);
if (animation.animationName !== 'zoom-in' || animation.animationDuration !== '0.15s')
	fail(`animate-in zoom-in-95 plays ${animation.animationName} ${animation.animationDuration}`);
const closing = document.createElement('div');
closing.className = 'data-[state=closed]:animate-out';
closing.dataset.state = 'closed';
document.body.append(closing);
if (getComputedStyle(closing).animationName !== 'none') fail('a state variant of animate-out took effect');
box.remove();
animated.remove();
closing.remove();

// The scan's two animations move: the refresh icon's spin turns it, the scanning dots' frames follow
// one another (both change a few times a second, so a loaded machine still sees several of each).
const spinner = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
spinner.setAttribute('class', 'h-4 w-4 animate-spin');
const dots = document.createElement('span');
dots.className = 'loading loading-dots loading-lg';
document.body.append(spinner, dots);
const turns = new Set();
const dotFrames = new Set();
const watchEnd = performance.now() + 3000;
while ((turns.size < 6 || dotFrames.size < 6) && performance.now() < watchEnd) {
	turns.add(getComputedStyle(spinner).transform);
	dotFrames.add(getComputedStyle(dots).maskImage || getComputedStyle(dots).webkitMaskImage);
	await frame();
}
spinner.remove();
dots.remove();
if (turns.size < 6) fail(`the spinning icon took ${turns.size} positions in 3 s`);
if (dotFrames.size < 6) fail(`the scanning dots showed ${dotFrames.size} frames in 3 s`);

// Stored themes, each in a page of its own that shares this profile's storage.
async function pageWithTheme(theme) {
	localStorage.setItem('theme', theme);
	const iframe = document.createElement('iframe');
	iframe.style.cssText = 'width:400px;height:300px';
	iframe.src = '/';
	document.body.append(iframe);
	const doc = await until(() => iframe.contentDocument?.documentElement.getAttribute('data-theme') && iframe.contentDocument, `the page with ${theme}`);
	await until(() => doc.body && getComputedStyle(doc.body).backgroundColor !== 'rgba(0, 0, 0, 0)', 'a body colour');
	const result = {
		dataTheme: doc.documentElement.getAttribute('data-theme'),
		base100: getComputedStyle(doc.documentElement).getPropertyValue('--color-base-100').trim(),
		background: getComputedStyle(doc.body).backgroundColor,
		border: getComputedStyle(doc.documentElement).getPropertyValue('--color-border').trim()
	};
	iframe.remove();
	return result;
}

const light = await pageWithTheme('light');
const dracula = await pageWithTheme('dracula');
const foo = await pageWithTheme('foo');
const empty = await pageWithTheme('');
localStorage.setItem('theme', 'night');

if (dracula.dataTheme !== 'dracula') fail(`dracula page shows ${dracula.dataTheme}`);
if (dracula.base100 === light.base100) fail('dracula shows light colours');
if (foo.dataTheme !== 'foo') fail(`an unknown theme became ${foo.dataTheme}`);
if (foo.base100 !== light.base100 || foo.background !== light.background) fail('an unknown theme does not show light colours');
if (empty.dataTheme !== 'night') fail(`an empty stored theme shows ${empty.dataTheme}`);
if (!light.border) fail('the theme-bridge token --color-border is missing');

return { scheme, light, dracula, foo, empty };
