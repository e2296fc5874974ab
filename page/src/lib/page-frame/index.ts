export { mergeClasses, type ClassValue } from './merge-classes';
export { themeNames, themeLabel, applyTheme, defaultTheme } from './themes';
export {
	translate,
	locale,
	isLoading,
	setLanguage,
	initLocalisation,
	lookupChain
} from './localisation.svelte';
export { loadSettings, persistSettings, loadGitToken } from './settings';
export type { PersistedSettings, TokenField } from './settings';
export { settingsNotices, type Notice } from './notices.svelte';
export { default as RootLayout } from './RootLayout.svelte';
export { default as ErrorPage } from './ErrorPage.svelte';
export { gitServerExampleUrl } from './examples';
export { afterNextFrame } from './after-frame';
