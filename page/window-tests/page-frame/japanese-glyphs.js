// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Japanese texts are drawn with real glyphs, not the missing-glyph box: each character, drawn in
// the font its element uses, differs from a character that no font has and from the others.
const buttonWithText = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text);

(await until(() => buttonWithText('Add Workspace'), 'the welcome screen')).click();
(await until(() => buttonWithText('Settings'), 'the sidebar')).click();
// Shown in English too; then the texts of the catalogue, in sans-serif and in the console's monospace.
const english = await until(() => buttonWithText('日本語'), 'the Japanese language button');
// Taken as each element shows: the settings texts are gone once the panel closes.
const samples = [];
const sample = (element) => {
	const style = getComputedStyle(element);
	samples.push({ text: element.textContent.trim(), font: `${style.fontWeight} 40px ${style.fontFamily}`, family: style.fontFamily });
};
sample(english);
english.click();
await until(() => document.documentElement.lang === 'ja', 'the Japanese texts');
const heading = await until(() => [...document.querySelectorAll('h2')].find((h) => h.textContent.trim() === '設定'), 'the heading 設定');
sample(heading);
(await until(() => buttonWithText('完了') ?? buttonWithText('Done'), 'the Done button')).click();
const install = await until(() => buttonWithText('インストール'), 'the install button');
sample(install);
const monospace = document.createElement('span');
monospace.className = 'font-mono text-sm';
monospace.textContent = '終了コード:';
document.body.append(monospace);
sample(monospace);

const canvas = document.createElement('canvas');
canvas.width = 64;
canvas.height = 64;
const context = canvas.getContext('2d', { willReadFrequently: true });
function picture(character, font) {
	context.clearRect(0, 0, canvas.width, canvas.height);
	context.font = font;
	context.fillStyle = '#000';
	context.textBaseline = 'middle';
	context.fillText(character, 8, 32);
	return context.getImageData(0, 0, canvas.width, canvas.height).data.join();
}
const blank = picture('', '40px sans-serif');

const checked = {};
monospace.remove();
for (const { text, font, family } of samples) {
	// U+10FFFD is a private-use character that no font carries: it shows the missing-glyph box.
	const missing = picture('\u{10FFFD}', font);
	const characters = [...new Set([...text].filter((c) => /[\u3040-\u30ff\u4e00-\u9fff]/.test(c)))];
	if (characters.length < 2) fail(`"${text}" holds no Japanese to compare`);
	const pictures = new Map();
	for (const character of characters) {
		const drawn = picture(character, font);
		if (drawn === blank) fail(`"${character}" draws nothing in ${font}`);
		if (drawn === missing) fail(`"${character}" draws the missing-glyph box in ${font}`);
		const same = [...pictures].find(([, other]) => other === drawn);
		if (same) fail(`"${character}" and "${same[0]}" draw the same box in ${font}`);
		pictures.set(character, drawn);
	}
	checked[text] = family;
}
return checked;
