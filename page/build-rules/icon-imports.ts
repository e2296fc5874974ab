import type { Plugin } from 'vite';

// The package root of @lucide/svelte pulls in every one of its icons, which doubles the time of the
// page build and of the page tests; each icon is imported on its own instead.
const wholeSet = new Set(['@lucide/svelte', '@lucide/svelte/icons']);

export function perIconImports(): Plugin {
	return {
		name: 'quill-per-icon-imports',
		enforce: 'pre',
		resolveId(source, importer) {
			if (wholeSet.has(source)) {
				this.error(
					`${importer ?? 'a module'} imports '${source}', which pulls in every icon: import each icon from '@lucide/svelte/icons/<name>'`
				);
			}
			return null;
		}
	};
}
