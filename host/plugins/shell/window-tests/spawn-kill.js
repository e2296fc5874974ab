// Kill stops the child and everything in its process group; "Terminated" still comes, promptly.
const host = window.__QUILL_HOST__;

function start(program, args) {
	const frames = [];
	let finish;
	const ended = new Promise((resolve) => (finish = resolve));
	const id = host.transformCallback((frame) => {
		frames.push(frame);
		if (frame.end) finish();
	});
	const pid = host.invoke('plugin:shell|spawn', { program, args, options: { cwd: '/' }, onEvent: `__CHANNEL__:${id}` });
	const finished = ended.then(() => {
		host.unregisterCallback(id);
		return frames
			.filter((frame) => !frame.end)
			.sort((a, b) => a.index - b.index)
			.map((frame) => frame.message);
	});
	const within = (ms, what) => Promise.race([finished, sleep(ms).then(() => Promise.reject(new Error(`${what}: no end marker after ${ms} ms`)))]);
	return { pid, frames, within };
}

const kill = (pid) => host.invoke('plugin:shell|kill', { cmd: 'killChild', pid });

// A process is gone when /proc has no entry for it or only a zombie.
async function isRunning(pid) {
	const probe = start('sh', ['-c', `state=$(cut -d')' -f2 /proc/${pid}/stat 2>/dev/null | cut -c2); [ -n "$state" ] && [ "$state" != Z ]`]);
	const events = await probe.within(10000, 'probe');
	return events[events.length - 1].payload.code === 0;
}

const killed = { event: 'Terminated', payload: { code: null, signal: 9 } };
const answers = {};

answers.unknownPid = await kill(2147483000);

// sh runs a long-lived grandchild that keeps the pipes open; both go, and the end comes at once.
const group = start('sh', ['-c', 'sleep 1000 & echo $!; wait']);
const groupPid = await group.pid;
while (group.frames.length === 0) await sleep(10);
const grandchild = Number(group.frames[0].message.payload);
if (!(await isRunning(grandchild))) throw new Error('the grandchild is not running');
const killedAt = performance.now();
answers.firstKill = await kill(groupPid);
answers.secondKill = await kill(groupPid);
const events = await group.within(5000, 'group kill');
answers.terminatedAfterMs = Math.round(performance.now() - killedAt);
if (JSON.stringify(events.slice(1)) !== JSON.stringify([killed])) throw new Error(`group kill: ${JSON.stringify(events)}`);
if (await isRunning(grandchild)) throw new Error('the grandchild survived the kill');
if (await isRunning(groupPid)) throw new Error('the child survived the kill');
answers.killAfterTerminated = await kill(groupPid);

// A child that reads standard input waits: nothing is written to it and its end stays open.
const reader = start('sh', ['-c', 'read line; echo "got $line"']);
const readerPid = await reader.pid;
// Asleep in a read of its standard input (the call's number as <sys/syscall.h> gives it), it has
// found that input open and empty.
const read = `$(printf '#include <sys/syscall.h>\\nSYS_read\\n' | cpp -P | tail -n 1)`;
await untilShell(`set -- $(cat /proc/${readerPid}/syscall 2>/dev/null); [ "$1" = "${read}" ] && [ "$2" = 0x0 ]`, 'the reader to wait on its input');
if (reader.frames.length !== 0) throw new Error(`the reader did not wait: ${JSON.stringify(reader.frames)}`);
if (!(await isRunning(readerPid))) throw new Error('the reader ended by itself');
await kill(readerPid);
const readerEvents = await reader.within(5000, 'reader kill');
if (JSON.stringify(readerEvents) !== JSON.stringify([killed])) throw new Error(`reader: ${JSON.stringify(readerEvents)}`);

for (const [name, value] of Object.entries(answers))
	if (name !== 'terminatedAfterMs' && value !== null) throw new Error(`${name} answered ${JSON.stringify(value)}`);
return answers;
