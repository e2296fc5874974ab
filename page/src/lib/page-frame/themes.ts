/** The themes the settings panel offers, in the order it lists them. */
export const themeNames: readonly string[] = Object.freeze([
	'light',
	'dark',
	'cupcake',
	'bumblebee',
	'emerald',
	'corporate',
	'synthwave',
	'retro',
	'cyberpunk',
	'valentine',
	'halloween',
	'garden',
	'forest',
	'aqua',
	'lofi',
	'pastel',
	'fantasy',
	'wireframe',
	'black',
	'luxury',
	'dracula',
	'cmyk',
	'autumn',
	'business',
	'acid',
	'lemonade',
	'night',
	'coffee',
	'winter',
	'dim',
	'nord',
	'sunset'
]);

export const defaultTheme = 'night';

/** How a theme name is shown: first character upper-cased, the rest as it is. */
export function themeLabel(name: string): string {
	return name.charAt(0).toUpperCase() + name.slice(1);
}

/** Names that no theme bears are applied as they are; the stylesheet then falls back to light. */
export function applyTheme(name: string): void {
	document.documentElement.setAttribute('data-theme', name);
}

/** The theme saved by the settings, or the default when none is saved. */
export function storedTheme(): string {
	let value: string | null = null;
	try {
		value = localStorage.getItem('theme');
	} catch {
		// Storage can be unavailable; the default theme still applies.
	}
	return value ? value : defaultTheme;
}
