// Starts children that keep running (one with a grandchild) and returns their process ids; the
// harness then ends the application, and exit-check.sh looks for survivors.
const host = window.__QUILL_HOST__;
const ids = [];
for (const script of ['sleep 1000 & echo $!; wait', 'read line', 'sleep 1000']) {
	const frames = [];
	const id = host.transformCallback((frame) => frames.push(frame));
	const pid = await host.invoke('plugin:shell|spawn', { program: 'sh', args: ['-c', script], options: { cwd: '/' }, onEvent: `__CHANNEL__:${id}` });
	ids.push(pid);
	if (script.includes('echo $!')) {
		for (let i = 0; i < 500 && frames.length === 0; i++) await sleep(10);
		ids.push(Number(frames[0].message.payload));
	}
}
return { pids: ids };
