import { describe, expect, test } from 'vitest';
import { mergeClasses, mergedAtStart, mergeJoined } from './merge-classes';
import { clsx } from 'clsx';
import { badgeClasses, buttonBase, buttonClasses, buttonSizes, buttonVariants } from './ui/variants';

const classes = (text: string) => text.split(' ');

describe('mergeClasses', () => {
	test.each([
		['h-9 w-9', 'h-7 w-7', 'h-7 w-7'],
		['h-9 px-4 py-2', 'px-8', 'h-9 py-2 px-8'],
		['rounded-md text-sm', 'rounded-full', 'text-sm rounded-full'],
		['text-sm', 'h-8 rounded-md px-3 text-xs', 'h-8 rounded-md px-3 text-xs'],
		['px-2.5 py-0.5 text-foreground', 'font-mono uppercase px-2 py-0', 'text-foreground font-mono uppercase px-2 py-0'],
		[
			'border border-input hover:bg-accent hover:text-accent-foreground',
			'border-blue-500/50 hover:bg-blue-500/10 gap-2',
			'border hover:text-accent-foreground border-blue-500/50 hover:bg-blue-500/10 gap-2'
		],
		['opacity-0', 'group-hover:opacity-100', 'opacity-0 group-hover:opacity-100'],
		['px-2', 'p-4', 'p-4'],
		['p-4', 'px-2', 'p-4 px-2'],
		['h-4 w-4', 'h-4', 'w-4 h-4'],
		['text-primary-content bg-primary', 'text-destructive-foreground bg-destructive', 'text-destructive-foreground bg-destructive'],
		['text-sm text-primary-foreground', 'text-xs', 'text-primary-foreground text-xs'],
		['bg-primary hover:bg-primary/90', 'hover:bg-popover', 'bg-primary hover:bg-popover'],
		['group custom-scrollbar', 'group', 'group custom-scrollbar group'],
		['leading-none', 'text-sm', 'text-sm'],
		['text-sm', 'leading-none', 'text-sm leading-none']
	])('%s then %s gives %s', (base, caller, expected) => {
		expect(mergeClasses(base, caller)).toBe(expected);
	});

	test('joins texts, numbers, nested lists and maps in order, dropping empty parts', () => {
		expect(mergeClasses('a', 0, 1, ['b', ['c', null, false]], { d: true, e: false, f: 1 }, undefined, '')).toBe(
			'a 1 b c d f'
		);
	});

	test.each([[[false, null, '']], [[undefined, 0, [], {}]]])('nothing but empty parts gives the empty text', (parts) => {
		expect(mergeClasses(...parts)).toBe('');
	});

	test('a false part leaves the rest alone', () => {
		expect(mergeClasses('h-4 w-4', false)).toBe('h-4 w-4');
	});

	test('collapses whitespace runs', () => {
		expect(mergeClasses('  h-4\n\tw-4  ')).toBe('h-4 w-4');
	});
});

describe('variant resolution', () => {
	test('a button with no inputs carries the base, the default variant and the default size', () => {
		expect(classes(buttonClasses())).toEqual(
			expect.arrayContaining(['inline-flex', 'bg-primary', 'text-primary-content', 'h-9', 'px-4', 'py-2'])
		);
	});

	test.each(['missing', 'toString', 'constructor'])('an unknown variant name %s gives the base and the size alone', (name) => {
		expect(buttonClasses(name)).toBe(mergeClasses(buttonClasses('nothing-here', 'default')));
		expect(buttonClasses(name)).not.toMatch(/bg-|text-primary/);
		expect(classes(buttonClasses(name))).toEqual(expect.arrayContaining(classes(buttonSizes.default)));
	});

	test('a size wins over the base; the caller wins over both', () => {
		const small = classes(buttonClasses('default', 'sm'));
		expect(small).toContain('text-xs');
		expect(small).not.toContain('text-sm');
		const icon = classes(buttonClasses('ghost', 'icon', 'h-8 w-8'));
		expect(icon).toEqual(expect.arrayContaining(['h-8', 'w-8']));
		expect(icon).not.toContain('h-9');
		expect(icon).not.toContain('w-9');
	});

	test('an outline badge with the caller padding keeps the caller padding only', () => {
		const badge = classes(badgeClasses('outline', 'font-mono uppercase px-2 py-0'));
		expect(badge).toEqual(expect.arrayContaining(['px-2', 'py-0', 'text-foreground', 'border']));
		expect(badge).not.toContain('px-2.5');
		expect(badge).not.toContain('py-0.5');
	});
});

describe('the texts merged at start', () => {
	test.each([...mergedAtStart])('%s gives what the merger gives', (joined, merged) => {
		expect(merged).toBe(mergeJoined(joined));
	});

	test.each([
		['a sidebar row', 'ghost', 'default', 'w-full justify-start gap-3 px-3 h-10 font-medium'],
		['the selected row', 'secondary', 'default', 'w-full justify-start gap-3 px-3 h-10 font-medium bg-accent text-accent-foreground'],
		['the refresh button', 'ghost', 'icon', 'h-8 w-8'],
		['the settings button', 'outline', 'default', 'w-full gap-2']
	] as const)('%s is among them', (_, variant, size, extra) => {
		expect(mergedAtStart.has(clsx(buttonBase, buttonVariants[variant], buttonSizes[size], extra))).toBe(true);
	});
});
