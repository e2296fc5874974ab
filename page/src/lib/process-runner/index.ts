export { runCommand, runShellCommand, stopProcess, mapProgramName, displayedCommandLine } from './runner';
export type { ExitPayload, RunExtra } from './runner';
export { logs, runningSlots, runningProcesses, runningCommands, isProjectBusy, appendLog, ProjectLogs } from './stores';
export { LogSnapshot, timeOfDay } from './log-list';
export type { LogEntry, LogList } from './log-list';
export { default as ConsoleOutput } from './ConsoleOutput.svelte';
