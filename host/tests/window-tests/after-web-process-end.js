// The page loaded again after its web process died: it is on the app's origin and answers calls,
// and the child and grandchild that the dead page started (process ids in QUILL_TEST_PIDS) are
// gone while the host still runs. A zombie counts as gone: it runs no more.
if (location.origin !== 'quill://localhost') fail(`reloaded at ${location.href}`);
const gone =
	'running() { s=$(cut -d")" -f2 "/proc/$1/stat" 2>/dev/null | cut -c2); [ -n "$s" ] && [ "$s" != Z ]; }; ' +
	'read c g < "$QUILL_TEST_PIDS"; for i in $(seq 100); do ' +
	'if ! running "$c" && ! running "$g"; then exit 0; fi; sleep 0.1; done; exit 1';
const code = await runShell(gone);
if (code !== 0) fail(`the children of the dead page still run (check ended with ${code})`);
return { reloaded: location.href, childrenGone: true };
