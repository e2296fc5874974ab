import { mergeClasses, type ClassValue } from '../merge-classes';

/**
 * The keyboard focus mark of every control: an outline in the text colour, 2 px clear of the
 * control. The ring colour (the theme's primary) is the very colour of a default button, and in
 * several light themes nearly that of the page; the text colour stands out on every theme's surfaces.
 */
export const focusOutline = 'focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-foreground';

export const buttonBase = `inline-flex items-center justify-center rounded-md text-sm font-medium whitespace-nowrap transition-colors ${focusOutline} disabled:pointer-events-none disabled:opacity-50`;

export const buttonVariants = {
	default: 'bg-primary text-primary-content shadow hover:bg-primary/90',
	destructive: 'bg-destructive text-destructive-foreground shadow-sm hover:bg-destructive/90',
	outline: 'border border-input bg-background shadow-sm hover:bg-accent hover:text-accent-foreground',
	secondary: 'bg-secondary text-secondary-foreground shadow-sm hover:bg-secondary/80',
	ghost: 'hover:bg-accent hover:text-accent-foreground',
	link: 'text-primary underline-offset-4 hover:underline'
} as const;

export const buttonSizes = {
	default: 'h-9 px-4 py-2',
	sm: 'h-8 rounded-md px-3 text-xs',
	lg: 'h-10 rounded-md px-8',
	icon: 'h-9 w-9'
} as const;

export const badgeBase =
	'inline-flex items-center rounded-md border px-2.5 py-0.5 text-xs font-semibold transition-colors focus:outline-none focus:ring-2 focus:ring-ring focus:ring-offset-2';

export const badgeVariants = {
	default: 'border-transparent bg-primary text-primary-foreground shadow hover:bg-primary/80',
	secondary: 'border-transparent bg-secondary text-secondary-foreground hover:bg-secondary/80',
	destructive: 'border-transparent bg-destructive text-destructive-foreground shadow hover:bg-destructive/80',
	outline: 'text-foreground'
} as const;

export type ButtonVariant = keyof typeof buttonVariants;
export type ButtonSize = keyof typeof buttonSizes;
export type BadgeVariant = keyof typeof badgeVariants;

// A name the set doesn't hold contributes nothing; Object.hasOwn keeps "toString" and the like out.
function pick(table: Record<string, string>, name: string | undefined): string {
	const key = name ?? 'default';
	return Object.hasOwn(table, key) ? table[key] : '';
}

export function buttonClasses(variant?: string, size?: string, extra?: ClassValue): string {
	return mergeClasses(buttonBase, pick(buttonVariants, variant), pick(buttonSizes, size), extra);
}

export function badgeClasses(variant?: string, extra?: ClassValue): string {
	return mergeClasses(badgeBase, pick(badgeVariants, variant), extra);
}
