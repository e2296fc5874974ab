// @vitest-environment node
import { build } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, test } from 'vitest';
import { perIconImports } from './icon-imports';

let folder = '';
afterEach(async () => {
	if (folder) await rm(folder, { recursive: true, force: true });
});

// Bundles one component with the rule in a real Vite build, as the page build does; the component
// sits inside the page folder so that its imports resolve to the page's own packages.
async function bundle(imports: string) {
	folder = await mkdtemp(join(dirname(fileURLToPath(import.meta.url)), '.bundle-'));
	const entry = join(folder, 'Icons.svelte');
	await writeFile(entry, `<script>\n${imports}\n</script>\n<Folder />\n`);
	return build({
		configFile: false,
		logLevel: 'silent',
		root: folder,
		plugins: [perIconImports(), svelte()],
		build: { write: false, lib: { entry, formats: ['es'], fileName: 'icons' } }
	});
}

describe('icon imports', () => {
	test.each([
		["import { Folder } from '@lucide/svelte';", '@lucide/svelte'],
		["import { Folder } from '@lucide/svelte/icons';", '@lucide/svelte/icons']
	])('%s fails the build', async (imports, source) => {
		await expect(bundle(imports)).rejects.toThrow(`imports '${source}', which pulls in every icon`);
	});

	test('an import of one icon builds', async () => {
		await expect(bundle("import Folder from '@lucide/svelte/icons/folder';")).resolves.toBeTruthy();
	});
});
