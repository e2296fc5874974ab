import { fireEvent, render, screen } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { describe, expect, test, vi } from 'vitest';
import KitFixture from './fixtures/KitFixture.svelte';

const byId = (id: string) => document.getElementById(id)!;
const classList = (id: string) => [...byId(id).classList];

describe('kit components', () => {
	test('Button resolves its variant and size and passes other inputs through', async () => {
		const onclick = vi.fn();
		render(KitFixture, { onclick });
		const plain = screen.getByRole('button', { name: 'Plain' });
		expect(plain.tagName).toBe('BUTTON');
		expect([...plain.classList]).toEqual(expect.arrayContaining(['bg-primary', 'text-primary-content', 'h-9', 'px-4']));
		await userEvent.click(plain);
		expect(onclick).toHaveBeenCalledOnce();

		const odd = byId('odd');
		expect(odd).toBeDisabled();
		expect(odd).toHaveAttribute('title', 'Odd');
		expect(classList('odd')).toEqual(expect.arrayContaining(['inline-flex', 'h-7', 'w-7', 'disabled:opacity-50']));
		expect(classList('odd')).not.toEqual(expect.arrayContaining(['h-9']));
		expect(odd.className).not.toMatch(/bg-primary|hover:bg-accent/);
	});

	test('Badge is a div with the caller padding replacing its own', () => {
		render(KitFixture);
		expect(byId('badge').tagName).toBe('DIV');
		expect(classList('badge')).toEqual(expect.arrayContaining(['text-foreground', 'px-2', 'py-0', 'font-mono']));
		expect(classList('badge')).not.toContain('px-2.5');
	});

	test('Input writes each input event into its value and takes a value from outside', async () => {
		const { rerender } = render(KitFixture, { value: 'ab' });
		const field = byId('field') as HTMLInputElement;
		expect(field.value).toBe('ab');
		expect(field).toHaveAttribute('placeholder', 'Type');
		expect(field.type).toBe('text');
		expect(classList('field')).toContain('h-10');
		expect(classList('field')).not.toContain('h-9');
		await userEvent.type(field, 'c');
		expect(byId('mirror')).toHaveTextContent('abc');
		await rerender({ value: 'reset' });
		expect(field.value).toBe('reset');
	});

	test('a double click on a Label does not select its text', async () => {
		render(KitFixture);
		const label = byId('label');
		expect(label.tagName).toBe('LABEL');
		expect(label).toHaveAttribute('for', 'field');
		const first = fireEvent.mouseDown(label, { detail: 1 });
		const second = new MouseEvent('mousedown', { detail: 2, bubbles: true, cancelable: true });
		label.dispatchEvent(second);
		expect(await first).toBe(true);
		expect(second.defaultPrevented).toBe(true);
	});

	test('Separator roles and sizes follow decorative and orientation', () => {
		render(KitFixture);
		expect(byId('line')).toHaveAttribute('role', 'none');
		expect(byId('line')).toHaveAttribute('aria-hidden', 'true');
		expect(classList('line')).toEqual(['shrink-0', 'bg-border', 'h-[1px]', 'w-full']);
		expect(byId('upright')).toHaveAttribute('role', 'separator');
		expect(byId('upright')).toHaveAttribute('aria-orientation', 'vertical');
		expect(byId('upright')).not.toHaveAttribute('aria-hidden');
		expect(classList('upright')).toEqual(['shrink-0', 'bg-border', 'w-[1px]', 'h-8']);
	});
});
