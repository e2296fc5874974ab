// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Headings and muted texts keep a contrast of 4.5:1 against what they are drawn on, in every theme
// that the settings offer (--pick a folder, so that the project panel shows its path and footer).
helperSettings.wait = 20000;
const themes = ['light', 'dark', 'cupcake', 'bumblebee', 'emerald', 'corporate', 'synthwave', 'retro', 'cyberpunk', 'valentine',
	'halloween', 'garden', 'forest', 'aqua', 'lofi', 'pastel', 'fantasy', 'wireframe', 'black', 'luxury', 'dracula', 'cmyk',
	'autumn', 'business', 'acid', 'lemonade', 'night', 'coffee', 'winter', 'dim', 'nord', 'sunset'];
const button = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text);

(await until(() => button('Add Workspace'), 'the welcome screen')).click();
await until(() => document.querySelector('h1')?.textContent.trim() === 'app', 'the panel of app');
button('Settings').click();
const panel = await until(() => document.querySelector('.max-w-2xl'), 'the settings');

const byText = (selector, text, root = document) =>
	[...root.querySelectorAll(selector)].find((e) => e.textContent.trim() === text) ?? fail(`no ${selector} reading "${text}"`);
const texts = {
	...Object.fromEntries([...panel.querySelectorAll('h3')].map((h) => [`settings heading ${h.textContent.trim()}`, h])),
	'settings subtitle': byText('p', 'Customize your Quillmere experience.', panel),
	'server example': byText('p', 'Example: https://github.com/your-org (Use PAT for GitHub)', panel),
	'project path': document.querySelector('h1').closest('header').querySelector('p.font-mono'),
	'custom command label': byText('span', 'Run Custom Command'),
	'sidebar heading': byText('h2', 'Projects')
};
if (Object.keys(texts).length !== 9) fail(`found ${Object.keys(texts)}`);

// The browser turns any colour syntax (oklch, color(srgb ...), a mix) into sRGB pixels; painting the
// backgrounds from the bottom up, then the text with its opacity, gives what the eye gets.
const canvas = document.createElement('canvas');
canvas.width = canvas.height = 1;
const paint = canvas.getContext('2d', { willReadFrequently: true });
function fill(colour, alpha = 1) {
	paint.fillStyle = '#fe01fe';
	paint.fillStyle = colour;
	if (paint.fillStyle === '#fe01fe' && colour !== '#fe01fe') fail(`the canvas does not read the colour ${colour}`);
	paint.globalAlpha = alpha;
	paint.fillRect(0, 0, 1, 1);
	paint.globalAlpha = 1;
	return [...paint.getImageData(0, 0, 1, 1).data.slice(0, 3)];
}
function drawn(element) {
	const chain = [];
	let opacity = 1;
	for (let e = element; e; e = e.parentElement) {
		chain.unshift(getComputedStyle(e).backgroundColor);
		opacity *= Number(getComputedStyle(e).opacity);
	}
	paint.clearRect(0, 0, 1, 1);
	let background = fill('#ffffff');
	for (const colour of chain) background = fill(colour);
	const text = fill(getComputedStyle(element).color, opacity);
	return { text, background };
}
const luminance = (rgb) =>
	rgb.map((v) => v / 255).map((c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4)).reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i], 0);
const contrast = (a, b) => {
	const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
	return (high + 0.05) / (low + 0.05);
};

const root = document.documentElement;
const low = [];
const lowest = {};
for (const theme of themes) {
	root.setAttribute('data-theme', theme);
	await frame();
	for (const [what, element] of Object.entries(texts)) {
		const { text, background } = drawn(element);
		const ratio = contrast(text, background);
		if (!(what in lowest) || ratio < lowest[what]) lowest[what] = ratio;
		if (ratio < 4.5) low.push(`${theme}: ${what} ${ratio.toFixed(2)}:1 (rgb ${text} on ${background})`);
	}
}
if (low.length) fail(`${low.length} texts below 4.5:1:\n${low.join('\n')}`);
return Object.fromEntries(Object.entries(lowest).map(([k, v]) => [k, Number(v.toFixed(2))]));
