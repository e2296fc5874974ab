// Small rules of the settings overlay.

/** Japanese shows for "ja" and its regional forms; every other tag falls back to English. */
export function isJapanese(tag: string | null | undefined): boolean {
	return tag === 'ja' || (typeof tag === 'string' && tag.startsWith('ja-'));
}

// Plain comparison: paths differing only in case or separators are different folders.
export function withoutFolder(roots: readonly unknown[], folder: unknown): unknown[] {
	return roots.filter((root) => root !== folder);
}
