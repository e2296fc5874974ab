export { default as ProjectPanel } from './ProjectPanel.svelte';
export { buildRemoteUrl, linkRemote, pushToRemote } from './git';
export type { GitProject, GitSettings } from './git';
