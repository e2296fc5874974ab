import { render, screen, waitFor } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { beforeAll, describe, expect, test, vi } from 'vitest';
import SelectFixture from './fixtures/SelectFixture.svelte';
import { standInForLayout } from './fixtures/layout-stand-ins';

const names = Array.from({ length: 25 }, (_, i) => `theme${String(i).padStart(2, '0')}`);
names.splice(3, 0, 'night', 'nord');

beforeAll(standInForLayout);

function setup(value = 'night') {
	const onValueChange = vi.fn();
	const user = userEvent.setup();
	render(SelectFixture, { value, names, onValueChange });
	const trigger = screen.getByRole('combobox');
	return { user, trigger, onValueChange };
}

const highlighted = () => document.querySelector('[data-select-item][data-highlighted]')?.textContent?.trim();
// jsdom can't position the floating list, so it stays visibility: hidden; query the DOM directly.
const isOpen = () => screen.getByRole('combobox').getAttribute('aria-expanded') === 'true';
const options = () => screen.getAllByRole('option', { hidden: true });
const option = (value: string) => document.querySelector<HTMLElement>(`[data-select-item][data-value="${value}"]`)!;

describe('Select', () => {
	test('the trigger shows the raw value, not the item text; the current item carries the check mark', async () => {
		const { user, trigger } = setup('night');
		expect(trigger).toHaveTextContent('night');
		expect(trigger).not.toHaveTextContent('Night');
		expect(trigger).toHaveAttribute('type', 'button');
		expect(trigger).toHaveAttribute('aria-haspopup', 'listbox');
		expect(trigger).toHaveAttribute('aria-expanded', 'false');
		await user.click(trigger);
		expect(trigger).toHaveAttribute('aria-expanded', 'true');
		const checked = options().filter((option) => option.querySelector('svg'));
		expect(checked.map((option) => option.textContent?.trim())).toEqual(['Night']);
	});

	test.each([
		['', 'Pick one'],
		['foo', 'foo']
	])('value %j shows %s and no item is checked', async (value, shown) => {
		const { user, trigger } = setup(value);
		expect(trigger).toHaveTextContent(shown);
		await user.click(trigger);
		expect(options().filter((option) => option.querySelector('svg'))).toHaveLength(0);
	});

	test.each(['{Enter}', ' ', '{ArrowDown}', '{ArrowUp}'])('%s on the focused trigger opens the list on the selected item', async (key) => {
		const { user, trigger } = setup('night');
		trigger.focus();
		await user.keyboard(key);
		expect(isOpen()).toBe(true);
		expect(highlighted()).toBe('Night');
		expect(document.activeElement).toBe(trigger);
	});

	test('arrows, page keys, Home and End move the highlight; Enter picks', async () => {
		const { user, trigger, onValueChange } = setup('night');
		trigger.focus();
		await user.keyboard('{Enter}');
		await user.keyboard('{ArrowDown}');
		expect(highlighted()).toBe('Nord');
		await user.keyboard('{PageDown}');
		expect(highlighted()).toBe('Theme12');
		await user.keyboard('{PageUp}');
		expect(highlighted()).toBe('Nord');
		await user.keyboard('{End}');
		expect(highlighted()).toBe('Theme24');
		await user.keyboard('{ArrowDown}');
		expect(highlighted()).toBe('Theme24');
		await user.keyboard('{Home}');
		expect(highlighted()).toBe('Theme00');
		await user.keyboard('{ArrowUp}');
		expect(highlighted()).toBe('Theme00');
		await user.keyboard('{Enter}');
		expect(onValueChange).toHaveBeenCalledExactlyOnceWith('theme00');
		expect(isOpen()).toBe(false);
		expect(trigger).toHaveTextContent('theme00');
	});

	test('typed characters move to the next item that begins with them', async () => {
		const { user, trigger, onValueChange } = setup('theme00');
		trigger.focus();
		await user.keyboard('{Enter}');
		await user.keyboard('no');
		expect(highlighted()).toBe('Nord');
		await user.keyboard(' ');
		// Space while a search is collecting belongs to the search, not a pick.
		expect(isOpen()).toBe(true);
		expect(onValueChange).not.toHaveBeenCalled();
		await new Promise((resolve) => setTimeout(resolve, 1100));
		await user.keyboard('t');
		expect(highlighted()).toBe('Theme03');
		await user.keyboard('{ArrowDown}');
		await new Promise((resolve) => setTimeout(resolve, 1100));
		await user.keyboard(' ');
		expect(onValueChange).toHaveBeenCalledExactlyOnceWith('theme04');
		expect(isOpen()).toBe(false);
	});

	test('picking the current item only closes the list', async () => {
		const { user, trigger, onValueChange } = setup('night');
		await user.click(trigger);
		await user.click(option('night'));
		expect(isOpen()).toBe(false);
		expect(onValueChange).not.toHaveBeenCalled();
		expect(trigger).toHaveTextContent('night');
	});

	test('a click on another item picks it', async () => {
		const { user, trigger, onValueChange } = setup('night');
		await user.click(trigger);
		await user.click(option('nord'));
		expect(onValueChange).toHaveBeenCalledExactlyOnceWith('nord');
		expect(trigger).toHaveTextContent('nord');
		await waitFor(() => expect(document.querySelector('[role="listbox"]')).toBeNull());
	});

	test.each(['{Escape}', '{Tab}'])('%s closes without a change', async (key) => {
		const { user, trigger, onValueChange } = setup('night');
		trigger.focus();
		await user.keyboard('{Enter}{ArrowDown}');
		expect(isOpen()).toBe(true);
		await user.keyboard(key);
		expect(isOpen()).toBe(false);
		expect(onValueChange).not.toHaveBeenCalled();
		expect(trigger).toHaveTextContent('night');
	});
});
