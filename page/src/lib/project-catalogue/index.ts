export { default as MainPage } from './MainPage.svelte';
export { default as Sidebar } from './Sidebar.svelte';
export { Catalogue, type CatalogueSettings } from './catalogue.svelte';
export { detectPackageManager, scanProject, scanWorkspace, projectName } from './scanner';
export type { Project, PackageManager } from './scanner';
