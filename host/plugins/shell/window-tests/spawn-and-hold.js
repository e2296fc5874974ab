// Starts a child that starts a silent grandchild; the child writes both process ids to the file
// named by QUILL_TEST_PIDS (children inherit the host's environment). Then the script waits for
// good: host-end-check.sh ends the host from outside and looks for survivors.
const host = window.__QUILL_HOST__;
const id = host.transformCallback(() => {});
await host.invoke('plugin:shell|spawn', {
	program: 'sh',
	args: ['-c', 'sleep 1000 </dev/null >/dev/null 2>&1 & echo $$ $! > "$QUILL_TEST_PIDS.part" && mv "$QUILL_TEST_PIDS.part" "$QUILL_TEST_PIDS"; wait'],
	options: { cwd: '/' },
	onEvent: `__CHANNEL__:${id}`
});
// A pending timer keeps this call reachable: a promise that nothing can settle would be collected
// with the call, and the harness would end early.
for (;;) await sleep(1000);
