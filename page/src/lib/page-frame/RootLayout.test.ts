import { render, screen } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import ErrorPage from './ErrorPage.svelte';
import RootLayout from './RootLayout.svelte';
import { themeLabel, themeNames } from './themes';

const root = document.documentElement;

/** A controllable prefers-color-scheme query. */
function fakeColorScheme(dark: boolean) {
	const listeners = new Set<() => void>();
	const query = {
		get matches() {
			return dark;
		},
		addEventListener: (_: string, listener: () => void) => listeners.add(listener),
		removeEventListener: (_: string, listener: () => void) => listeners.delete(listener)
	};
	vi.stubGlobal('matchMedia', vi.fn(() => query));
	return {
		listeners,
		switchTo(nextDark: boolean) {
			dark = nextDark;
			listeners.forEach((listener) => listener());
		}
	};
}

const themeChange = (theme: string) => window.dispatchEvent(new CustomEvent('theme-change', { detail: { theme } }));

beforeEach(() => {
	localStorage.clear();
	root.removeAttribute('data-theme');
	root.style.colorScheme = '';
});

afterEach(() => {
	vi.unstubAllGlobals();
	vi.restoreAllMocks();
});

describe('RootLayout', () => {
	test.each([
		[null, 'night'],
		['', 'night'],
		['dracula', 'dracula'],
		['foo', 'foo']
	])('stored theme %j applies %s at mount', (stored, expected) => {
		fakeColorScheme(false);
		if (stored !== null) localStorage.setItem('theme', stored);
		render(RootLayout);
		expect(root.getAttribute('data-theme')).toBe(expected);
	});

	test('a theme-change applies another theme at once and ignores the same one', () => {
		fakeColorScheme(false);
		render(RootLayout);
		themeChange('cupcake');
		expect(root.getAttribute('data-theme')).toBe('cupcake');
		const setAttribute = vi.spyOn(root, 'setAttribute');
		themeChange('cupcake');
		expect(setAttribute).not.toHaveBeenCalled();
	});

	test('stops listening when destroyed', () => {
		const scheme = fakeColorScheme(false);
		const { unmount } = render(RootLayout);
		unmount();
		themeChange('retro');
		expect(root.getAttribute('data-theme')).toBe('night');
		expect(scheme.listeners.size).toBe(0);
	});

	test('the system preference sets only the inline color-scheme', () => {
		const scheme = fakeColorScheme(true);
		render(RootLayout);
		expect(root.style.colorScheme).toBe('dark');
		scheme.switchTo(false);
		expect(root.style.colorScheme).toBe('light');
		expect(root.getAttribute('data-theme')).toBe('night');
	});
});

describe('themes', () => {
	test('32 offered themes, shown with the first character upper-cased', () => {
		expect(themeNames).toHaveLength(32);
		expect(new Set(themeNames).size).toBe(32);
		expect([themeNames[0], themeNames[26], themeNames[31]]).toEqual(['light', 'night', 'sunset']);
		expect(['cmyk', 'lofi', 'night'].map(themeLabel)).toEqual(['Cmyk', 'Lofi', 'Night']);
	});
});

describe('ErrorPage', () => {
	test('shows the status as a heading and the message as a paragraph, without classes', () => {
		const { container } = render(ErrorPage, { status: 404, message: 'Not Found' });
		expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('404');
		expect(screen.getByText('Not Found').tagName).toBe('P');
		expect(container.querySelector('[class]')).toBeNull();
	});
});
