import Folder from '@lucide/svelte/icons/folder';
import Settings from '@lucide/svelte/icons/settings';
import { mount, unmount } from 'svelte';
import { describe, expect, test } from 'vitest';
import { iconMarkup } from './icon-markup';

// What the icon component itself puts into a page.
function drawnDirectly(icon: typeof Folder, className: string): Element {
	const target = document.createElement('div');
	const instance = mount(icon, { target, props: { class: className } });
	const svg = target.querySelector('svg')!.cloneNode(true) as Element;
	void unmount(instance);
	// Leave out the framework's empty anchors, which draw nothing.
	const walker = document.createTreeWalker(svg, NodeFilter.SHOW_COMMENT);
	const anchors: Node[] = [];
	while (walker.nextNode()) anchors.push(walker.currentNode);
	for (const anchor of anchors) anchor.parentNode!.removeChild(anchor);
	return svg;
}

function parsed(markup: string): Element {
	const holder = document.createElement('div');
	holder.innerHTML = markup;
	expect(holder.children).toHaveLength(1);
	return holder.children[0];
}

describe('iconMarkup', () => {
	test.each([
		{ name: 'folder', icon: Folder, className: 'h-4 w-4 text-muted-foreground' },
		{ name: 'folder', icon: Folder, className: 'h-5 w-5' },
		{ name: 'settings', icon: Settings, className: 'h-4 w-4' }
	])('$name with "$className" is the icon as its component draws it', ({ name, icon, className }) => {
		const copy = parsed(iconMarkup(icon, className));
		expect(copy.outerHTML).toBe(drawnDirectly(icon, className).outerHTML);
		expect(copy.namespaceURI).toBe('http://www.w3.org/2000/svg');
		expect(copy).toHaveClass(`lucide-${name}`, ...className.split(' '));
		expect(copy).toHaveAttribute('aria-hidden', 'true');
		expect(copy).toHaveAttribute('stroke-width', '2');
	});

	test('one icon drawn with two classes gives two copies', () => {
		expect(iconMarkup(Folder, 'h-4 w-4')).not.toBe(iconMarkup(Folder, 'h-5 w-5'));
		expect(iconMarkup(Folder, 'h-4 w-4')).toBe(iconMarkup(Folder, 'h-4 w-4'));
	});
});
