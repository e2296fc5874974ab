import { initLocalisation } from '$lib/page-frame';
import type { LayoutLoad } from './$types';

// Rendered only in the web view: no server rendering, no pre-rendered content.
export const ssr = false;
export const prerender = false;

export const load: LayoutLoad = ({ route }) => {
	// Only the main page needs texts; the error page stays out of the localisation.
	if (route.id === '/') initLocalisation();
};
