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

/** The utility-class merger itself, for a joined class text. */
export const mergeJoined = extendTailwindMerge({ extend: { theme: { color: colourTokens } } });

/**
 * The class texts that the page merges before its first scan has ended (the console's row classes,
 * the sidebar's buttons and the refresh icon), joined, with the merger's result for each. The merger
 * builds its tables on its first call, which would cost the start some tens of milliseconds; the
 * tests check every result against the merger and that the sidebar asks for these texts.
 */
export const mergedAtStart: ReadonlyMap<string, string> = new Map([
	[
		'inline-flex items-center justify-center rounded-md text-sm font-medium whitespace-nowrap transition-colors focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-foreground disabled:pointer-events-none disabled:opacity-50 hover:bg-accent hover:text-accent-foreground h-9 px-4 py-2 w-full justify-start gap-3 px-3 h-10 font-medium',
		'inline-flex items-center rounded-md text-sm whitespace-nowrap transition-colors focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-foreground disabled:pointer-events-none disabled:opacity-50 hover:bg-accent hover:text-accent-foreground py-2 w-full justify-start gap-3 px-3 h-10 font-medium'
	],
	[
		'inline-flex items-center justify-center rounded-md text-sm font-medium whitespace-nowrap transition-colors focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-foreground disabled:pointer-events-none disabled:opacity-50 bg-secondary text-secondary-foreground shadow-sm hover:bg-secondary/80 h-9 px-4 py-2 w-full justify-start gap-3 px-3 h-10 font-medium bg-accent text-accent-foreground',
		'inline-flex items-center rounded-md text-sm whitespace-nowrap transition-colors focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-foreground disabled:pointer-events-none disabled:opacity-50 shadow-sm hover:bg-secondary/80 py-2 w-full justify-start gap-3 px-3 h-10 font-medium bg-accent text-accent-foreground'
	],
	[
		'inline-flex items-center justify-center rounded-md text-sm font-medium whitespace-nowrap transition-colors focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-foreground disabled:pointer-events-none disabled:opacity-50 hover:bg-accent hover:text-accent-foreground h-9 w-9 h-8 w-8',
		'inline-flex items-center justify-center rounded-md text-sm font-medium whitespace-nowrap transition-colors focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-foreground disabled:pointer-events-none disabled:opacity-50 hover:bg-accent hover:text-accent-foreground h-8 w-8'
	],
	// Texts that merging leaves as they are.
	...[
		'whitespace-pre-wrap break-all flex-1 text-rose-400',
		'whitespace-pre-wrap break-all flex-1 text-sky-400 font-bold',
		'whitespace-pre-wrap break-all flex-1 text-zinc-300',
		'h-4 w-4 animate-spin',
		'h-4 w-4',
		'inline-flex items-center justify-center rounded-md text-sm font-medium whitespace-nowrap transition-colors focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-foreground disabled:pointer-events-none disabled:opacity-50 border border-input bg-background shadow-sm hover:bg-accent hover:text-accent-foreground h-9 px-4 py-2 w-full gap-2'
	].map((text): [string, string] => [text, text])
]);

/** Joins class values clsx-style, then keeps only the last class of each utility group. */
export function mergeClasses(...inputs: ClassValue[]): string {
	const joined = clsx(inputs);
	return mergedAtStart.get(joined) ?? mergeJoined(joined);
}
