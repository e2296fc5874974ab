export { invoke, transformCallback, unregisterCallback, osType } from './host-api';
export type { HostApi, OsFacts } from './host-api';
