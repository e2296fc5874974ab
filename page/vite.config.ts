import { sveltekit } from '@sveltejs/kit/vite';
import tailwindcss from '@tailwindcss/vite';
import { svelteTesting } from '@testing-library/svelte/vite';
import { defineConfig } from 'vitest/config';
import { perIconImports } from './build-rules/icon-imports';

export default defineConfig({
	plugins: [perIconImports(), tailwindcss(), sveltekit(), svelteTesting()],
	test: {
		environment: 'jsdom',
		include: ['src/**/*.test.ts', 'build-rules/**/*.test.ts'],
		setupFiles: ['./vitest-setup.ts']
	}
});
