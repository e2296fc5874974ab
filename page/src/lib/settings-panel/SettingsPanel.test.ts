import { fireEvent, render, screen, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { tick } from 'svelte';
import { writable } from 'svelte/store';
import { beforeEach, describe, expect, test, vi } from 'vitest';
import { openFolderDialog } from '$lib/host-bridge';
import { locale, setLanguage } from '$lib/page-frame';
import { standInForLayout } from '$lib/page-frame/ui/fixtures/layout-stand-ins';
import SettingsPanel from './SettingsPanel.svelte';

vi.mock('$lib/host-bridge', async (importOriginal) => ({
	...(await importOriginal<typeof import('$lib/host-bridge')>()),
	openFolderDialog: vi.fn()
}));

vi.mock('$lib/page-frame', async (importOriginal) => {
	const english: Record<string, string> = {
		settings: 'Settings',
		workspaceRoot: 'Workspace Roots',
		selectWorkspace: 'Add Workspace',
		language: 'Language',
		theme: 'Theme',
		gitServerUrl: 'Git Server URL',
		gitUsername: 'Git Username',
		gitToken: 'Git Token / Password',
		gitServerExample: 'Example: https://github.com/your-org (Use PAT for GitHub)'
	};
	const { writable } = await import('svelte/store');
	return {
		...(await importOriginal<typeof import('$lib/page-frame')>()),
		translate: (key: string) => english[key] ?? key,
		locale: writable<string | null>('en'),
		setLanguage: vi.fn()
	};
});

standInForLayout();

const currentLocale = locale as unknown as ReturnType<typeof writable<string | null>>;

function renderPanel(props: Record<string, unknown> = {}) {
	const callbacks = {
		onWorkspaceRootsChange: vi.fn(),
		onGitServerUrlChange: vi.fn(),
		onGitUsernameChange: vi.fn(),
		onGitTokenChange: vi.fn(),
		onThemeChange: vi.fn(),
		onClose: vi.fn()
	};
	const result = render(SettingsPanel, { ...callbacks, ...props });
	return { ...result, ...callbacks };
}

beforeEach(() => {
	vi.mocked(openFolderDialog).mockReset();
	vi.mocked(setLanguage).mockClear();
	currentLocale.set('en');
});

describe('folders', () => {
	test('an empty list shows the empty box above the add button', () => {
		renderPanel({ workspaceRoots: [] });
		expect(screen.getByText('No workspaces added yet.')).toBeInTheDocument();
		expect(screen.getByRole('button', { name: 'Add Workspace' })).toBeInTheDocument();
	});

	test('a row\'s remove button reports the list without every equal entry and stays clickable while hidden', async () => {
		const { onWorkspaceRootsChange } = renderPanel({ workspaceRoots: ['/a', '/b', '/a', '/A', '/a/'] });
		const removes = screen.getAllByRole('button', { name: 'Remove' });
		expect(removes).toHaveLength(5);
		expect(removes[0]).toHaveClass('opacity-0', 'group-hover:opacity-100');
		await userEvent.click(removes[0]);
		expect(onWorkspaceRootsChange).toHaveBeenCalledWith(['/b', '/A', '/a/']);
		// The row goes only when the owner hands back the new list.
		expect(screen.getAllByRole('button', { name: 'Remove' })).toHaveLength(5);
	});

	test.each([
		{ answer: '/new', roots: ['/a'], reported: ['/a', '/new'] },
		{ answer: '/a', roots: ['/a'], reported: null },
		{ answer: '/A', roots: ['/a'], reported: ['/a', '/A'] },
		{ answer: null, roots: ['/a'], reported: null },
		{ answer: '', roots: [], reported: null }
	])('the picker answering $answer to $roots reports $reported', async ({ answer, roots, reported }) => {
		vi.mocked(openFolderDialog).mockResolvedValue(answer);
		const { onWorkspaceRootsChange } = renderPanel({ workspaceRoots: roots });
		await userEvent.click(screen.getByRole('button', { name: 'Add Workspace' }));
		await vi.waitFor(() => expect(openFolderDialog).toHaveBeenCalled());
		await tick();
		if (reported) expect(onWorkspaceRootsChange).toHaveBeenCalledWith(reported);
		else expect(onWorkspaceRootsChange).not.toHaveBeenCalled();
	});

	test('a failed picker reports nothing and leaves the panel usable', async () => {
		const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
		vi.mocked(openFolderDialog).mockRejectedValue('dialog failed');
		const { onWorkspaceRootsChange } = renderPanel({ workspaceRoots: ['/a'] });
		await userEvent.click(screen.getByRole('button', { name: 'Add Workspace' }));
		await vi.waitFor(() => expect(consoleError).toHaveBeenCalled());
		expect(onWorkspaceRootsChange).not.toHaveBeenCalled();
		consoleError.mockRestore();
	});

	test('the duplicate test reads the list when the picker answers', async () => {
		let answer!: (path: string) => void;
		vi.mocked(openFolderDialog).mockReturnValue(new Promise((resolve) => (answer = resolve)));
		const { onWorkspaceRootsChange, rerender } = renderPanel({ workspaceRoots: [] });
		await userEvent.click(screen.getByRole('button', { name: 'Add Workspace' }));
		await rerender({ workspaceRoots: ['/x', '/y'] });
		answer('/x');
		await tick();
		expect(onWorkspaceRootsChange).not.toHaveBeenCalled();
	});
});

describe('Git fields', () => {
	test('every keystroke reports the whole text, blanks kept', async () => {
		const { onGitUsernameChange, onGitServerUrlChange } = renderPanel();
		await userEvent.type(document.getElementById('git-user')!, 'ab ');
		expect(onGitUsernameChange.mock.calls).toEqual([['a'], ['ab'], ['ab ']]);
		await userEvent.type(document.getElementById('git-url')!, ' h');
		expect(onGitServerUrlChange.mock.calls).toEqual([[' '], [' h']]);
	});

	test('a paste into the masked token field is one report of the whole text', async () => {
		const { onGitTokenChange } = renderPanel({ gitToken: '' });
		const token = document.getElementById('git-token') as HTMLInputElement;
		expect(token).toHaveAttribute('type', 'password');
		expect(token).toHaveAttribute('placeholder', 'PAT');
		token.focus();
		await userEvent.paste('ghp_pasted token');
		expect(onGitTokenChange.mock.calls).toEqual([['ghp_pasted token']]);
	});

	test('labels name their fields and the fields show the given values', () => {
		renderPanel({ gitServerUrl: 'https://git.example/org', gitUsername: 'alice', gitToken: 'tok' });
		expect(screen.getByLabelText('Git Server URL')).toHaveValue('https://git.example/org');
		expect(screen.getByLabelText('Git Username')).toHaveValue('alice');
		expect(screen.getByLabelText('Git Token / Password')).toHaveValue('tok');
		expect(screen.getByText('Example: https://github.com/your-org (Use PAT for GitHub)')).toBeInTheDocument();
	});
});

describe('language', () => {
	test.each([
		{ tag: 'en', highlighted: 'English' },
		{ tag: 'en-US', highlighted: 'English' },
		{ tag: 'de-DE', highlighted: 'English' },
		{ tag: 'jam', highlighted: 'English' },
		{ tag: 'ja', highlighted: '日本語' },
		{ tag: 'ja-JP', highlighted: '日本語' }
	])('locale $tag highlights $highlighted', ({ tag, highlighted }) => {
		currentLocale.set(tag);
		renderPanel();
		const other = highlighted === 'English' ? '日本語' : 'English';
		expect(screen.getByRole('button', { name: highlighted })).toHaveClass('bg-primary');
		expect(screen.getByRole('button', { name: other })).toHaveClass('border-input');
	});

	test('a click calls setLanguage, also on the highlighted button; the highlight follows the locale', async () => {
		renderPanel();
		await userEvent.click(screen.getByRole('button', { name: '日本語' }));
		expect(setLanguage).toHaveBeenLastCalledWith('ja');
		// Until the catalogue is in, the old language stays highlighted.
		expect(screen.getByRole('button', { name: 'English' })).toHaveClass('bg-primary');
		currentLocale.set('ja');
		await tick();
		expect(screen.getByRole('button', { name: '日本語' })).toHaveClass('bg-primary');
		await userEvent.click(screen.getByRole('button', { name: '日本語' }));
		expect(setLanguage).toHaveBeenCalledTimes(2);
		expect(setLanguage).toHaveBeenLastCalledWith('ja');
	});
});

// jsdom has no PointerEvent, so the list is opened from the keyboard; the mouse is the real window's test.
async function openThemeList() {
	const trigger = screen.getByRole('combobox');
	trigger.focus();
	await fireEvent.keyDown(trigger, { key: 'ArrowDown' });
	return screen.findAllByRole('option');
}

async function pickTheme(label: string) {
	const option = (await screen.findAllByRole('option')).find((o) => o.textContent?.trim() === label)!;
	await fireEvent.pointerUp(option, { button: 0, pointerType: 'mouse' });
}

describe('theme', () => {
	test('the trigger shows the stored name, the items the capitalised label with a check on the current one', async () => {
		renderPanel({ currentTheme: 'night' });
		expect(screen.getByRole('combobox')).toHaveTextContent(/^night$/);
		const options = await openThemeList();
		expect(options).toHaveLength(32);
		expect(options.map((o) => o.textContent?.trim())).toContain('Cmyk');
		const night = options.find((o) => o.textContent?.trim() === 'Night')!;
		expect(night.querySelector('svg')).not.toBeNull();
		expect(options.filter((o) => o.querySelector('svg'))).toHaveLength(1);
	});

	test.each([
		{ current: 'night', pick: 'Night', reported: null },
		{ current: 'night', pick: 'Dracula', reported: 'dracula' },
		{ current: 'not-a-theme', pick: 'Light', reported: 'light' }
	])('with $current, picking $pick reports $reported', async ({ current, pick, reported }) => {
		const { onThemeChange } = renderPanel({ currentTheme: current });
		await openThemeList();
		await pickTheme(pick);
		if (reported) expect(onThemeChange.mock.calls).toEqual([[reported]]);
		else expect(onThemeChange).not.toHaveBeenCalled();
	});

	test('Escape closes the theme list, not the panel', async () => {
		const { onClose } = renderPanel();
		await openThemeList();
		await userEvent.keyboard('{Escape}');
		await vi.waitFor(() => expect(screen.queryAllByRole('option')).toHaveLength(0));
		expect(onClose).not.toHaveBeenCalled();
		expect(screen.getByRole('heading', { name: 'Settings' })).toBeInTheDocument();
	});
});

describe('closing', () => {
	test.each(['backdrop', 'Close', 'Done'])('%s closes the panel', async (control) => {
		const { onClose } = renderPanel();
		if (control === 'backdrop') await fireEvent.click(screen.getByTestId('settings-backdrop'));
		else await userEvent.click(screen.getByRole('button', { name: control }));
		expect(onClose).toHaveBeenCalledTimes(1);
	});

	test('clicks inside the panel never reach the backdrop; the panel is a modal dialog named by its heading', async () => {
		const { onClose } = renderPanel();
		const heading = screen.getByRole('heading', { name: 'Settings' });
		await userEvent.click(heading);
		await userEvent.click(heading.closest('.rounded-xl')!);
		await userEvent.click(screen.getByText('Customize your Quillmere experience.'));
		expect(onClose).not.toHaveBeenCalled();
		expect(screen.getByRole('dialog', { name: 'Settings' })).toHaveAttribute('aria-modal', 'true');
		expect(within(document.body).getByTestId('settings-backdrop')).toHaveAttribute('aria-hidden', 'true');
	});
});
