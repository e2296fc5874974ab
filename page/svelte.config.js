import adapter from '@sveltejs/adapter-static';
import { vitePreprocess } from '@sveltejs/vite-plugin-svelte';

/** @type {import('@sveltejs/kit').Config} */
const config = {
	preprocess: vitePreprocess(),
	kit: {
		// A single-page app: every path falls back to index.html and is routed in the web view.
		adapter: adapter({ pages: '../build', assets: '../build', fallback: 'index.html', strict: false }),
		alias: { $lib: 'src/lib' }
	}
};

export default config;
