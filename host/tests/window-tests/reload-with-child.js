// Starts a child that writes its process id to the file named by QUILL_TEST_PIDS, says so, and
// writes once more when the file QUILL_TEST_PIDS.reloaded appears; then loads the page anew, as the
// context menu's Reload does. after-reload.js looks at the new page.
const host = window.__QUILL_HOST__;
let started = false;
const id = host.transformCallback((frame) => {
	if (frame?.message?.event === 'Stdout') started = true;
});
await host.invoke('plugin:shell|spawn', {
	program: 'sh',
	args: ['-c', 'echo $$ > "$QUILL_TEST_PIDS"; echo started; while [ ! -e "$QUILL_TEST_PIDS.reloaded" ]; do sleep 0.1; done; echo after the reload; exec sleep 600'],
	options: { cwd: '/' },
	onEvent: `__CHANNEL__:${id}`
});
await until(() => started, 'the child to start');
location.reload();
// A pending timer keeps this call reachable until the page goes.
for (;;) await sleep(1000);
