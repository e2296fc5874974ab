// Deliveries that reach the page together: a callback that throws on some of them still gets
// every other message, each once and in order, the held ones among them, and then the end marker.
const host = window.__QUILL_HOST__;
const lines = 3000;
const long = 'x'.repeat(20000);

const seen = [];
let endIndex = null;
let finish;
const ended = new Promise((resolve) => (finish = resolve));

const id = host.transformCallback((frame) => {
	if (frame.end) {
		endIndex = frame.index;
		finish();
		return;
	}
	seen.push(frame.index);
	if (frame.index % 3 === 1) throw new Error(`thrown on purpose at ${frame.index}`);
});

// Every 500th line is long enough for the host to hold it and the page to fetch it.
await host.invoke('plugin:shell|spawn', {
	program: 'sh',
	args: ['-c', `i=1; while [ $i -le ${lines} ]; do if [ $((i % 500)) -eq 0 ]; then echo ${long}; else echo $i; fi; i=$((i + 1)); done`],
	options: { cwd: '/' },
	onEvent: `__CHANNEL__:${id}`
});
await Promise.race([ended, new Promise((_, reject) => setTimeout(() => reject(new Error(`stalled after ${seen.length} messages`)), 100000))]);
// A held message is fetched, so it may come after the end marker; give it a moment.
await until(() => seen.length === lines + 1, `all ${lines + 1} messages`, 5000);
host.unregisterCallback(id);

const sorted = [...seen].sort((a, b) => a - b);
if (sorted.some((index, i) => index !== i)) fail(`indexes ${JSON.stringify(sorted.slice(0, 20))}...`);
if (endIndex !== lines + 1) fail(`end index ${endIndex}`);
return { messages: seen.length };
