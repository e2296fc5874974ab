import { mount, unmount, type Component } from 'svelte';

// An icon component of the icon set, given only a class.
type IconComponent = Component<{ class?: string }>;

const drawn = new Map<IconComponent, Map<string, string>>();

/**
 * The markup of `icon` drawn with `className`, for lists that show the same icon on every row:
 * the icon component runs once per (icon, class) and each row inserts the result with `{@html}`,
 * which costs a fraction of a component per row. Only for fixed classes, never for text a user gave.
 */
export function iconMarkup(icon: IconComponent, className: string): string {
	let byClass = drawn.get(icon);
	if (!byClass) drawn.set(icon, (byClass = new Map()));
	let markup = byClass.get(className);
	if (markup === undefined) {
		const target = document.createElement('div');
		const instance = mount(icon, { target, props: { class: className } });
		// The framework's empty comment anchors mean nothing outside the component.
		markup = target.innerHTML.replace(/<!--[^]*?-->/g, '');
		void unmount(instance);
		byClass.set(className, markup);
	}
	return markup;
}
