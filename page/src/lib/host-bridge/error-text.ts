// Shared by the callers of the host rather than exported by the bridge, which tests replace whole.
/** A failed host command rejects with a plain text; anything else thrown on the way is named too. */
export function errorText(error: unknown): string {
	if (typeof error === 'string') return error;
	if (error instanceof Error) return `${error.name}: ${error.message}`;
	return String(error);
}
