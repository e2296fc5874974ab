export { invoke, transformCallback, unregisterCallback, osType } from './host-api';
export type { HostApi, OsFacts } from './host-api';
export { joinPath } from './path';
export { exists, readTextFile, syncWorkspaceRoots } from './fs';
export { openFolderDialog } from './dialog';
export { revealItemInDir } from './opener';
export { readGitToken, writeGitToken } from './credentials';
export { SpawnCommand, ChildHandle, EventChannel } from './spawn';
export type { SpawnEvent, ChannelMessage, TerminatedPayload, SpawnOptions } from './spawn';
