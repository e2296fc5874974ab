import adapter from '@sveltejs/adapter-static';
import { vitePreprocess } from '@sveltejs/vite-plugin-svelte';

/** @type {import('@sveltejs/kit').Config} */
const config = {
	preprocess: vitePreprocess(),
	kit: {
		// A single-page app: every path falls back to index.html and is routed in the web view.
		adapter: adapter({ pages: '../build', assets: '../build', fallback: 'index.html', strict: false }),
		alias: { $lib: 'src/lib' },
		// The page is one route read from the host's own asset set: one script and one style sheet,
		// fetched at once, start it without a chain of module requests before the first render.
		output: { bundleStrategy: 'single' },
		typescript: {
			// The type check also reads the test set-up (its jest-dom matchers type the tests' expects)
			// and the build's own rules.
			config: (tsconfig) => {
				tsconfig.include.push('../vitest-setup.ts', '../build-rules/**/*.ts');
			}
		}
	}
};

export default config;
