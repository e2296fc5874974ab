import { clsx, type ClassValue } from 'clsx';
import { extendTailwindMerge } from 'tailwind-merge';

export type { ClassValue };

// The page's own colour words (bg-popover, text-destructive-foreground, ...). Naming them keeps the
// merger from mistaking one of them for a size or another group when a later class replaces it.
const colourTokens = [
	'background',
	'foreground',
	'card',
	'card-foreground',
	'popover',
	'popover-foreground',
	'muted',
	'muted-foreground',
	'border',
	'input',
	'ring',
	'primary',
	'primary-foreground',
	'primary-content',
	'secondary',
	'secondary-foreground',
	'secondary-content',
	'accent',
	'accent-foreground',
	'accent-content',
	'destructive',
	'destructive-foreground',
	'base-100',
	'base-200',
	'base-300',
	'base-content',
	'neutral',
	'neutral-content',
	'info',
	'info-content',
	'success',
	'success-content',
	'warning',
	'warning-content',
	'error',
	'error-content'
];

const merge = extendTailwindMerge({ extend: { theme: { color: colourTokens } } });

/** Joins class values clsx-style, then keeps only the last class of each utility group. */
export function mergeClasses(...inputs: ClassValue[]): string {
	return merge(clsx(inputs));
}
