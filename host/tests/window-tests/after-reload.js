// The page loaded anew after reload-with-child.js: the child that the old page started (process id
// in QUILL_TEST_PIDS) is gone, and what it would write after the reload never reaches this page,
// which has no record of its channel (count-dropped.js counts the values that reach no callback).
if (location.origin !== 'quill://localhost') fail(`reloaded at ${location.href}`);
await runShell('touch "$QUILL_TEST_PIDS.reloaded"');
const gone =
	'running() { s=$(cut -d")" -f2 "/proc/$1/stat" 2>/dev/null | cut -c2); [ -n "$s" ] && [ "$s" != Z ]; }; ' +
	'read c < "$QUILL_TEST_PIDS"; for i in $(seq 100); do if ! running "$c"; then exit 0; fi; sleep 0.1; done; exit 1';
const childGone = (await runShell(gone)) === 0;
const dropped = window.__quillDropped;
if (!childGone || dropped !== 0)
	fail(`after the reload the old page's child ${childGone ? 'is gone' : 'still runs'}, and ${dropped} of its values reached the new page`);
return { reloaded: location.href, childGone, dropped };
