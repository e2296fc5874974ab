// Rendered only in the web view: no server rendering, no pre-rendered content.
export const ssr = false;
export const prerender = false;
