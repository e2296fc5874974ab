// The bare web view's own round trips, in the bare window of quill-bench-baseline: a POST to a
// custom scheme and a message to a script message handler with reply, both answered at once.
// Measured as bench-roundtrip.js measures the bridge: batches of sequential calls.
const batches = 20;
const perBatch = 200;
const measure = async (call) => {
	for (let i = 0; i < 200; i++) await call();
	const means = [];
	for (let batch = 0; batch < batches; batch++) {
		const start = performance.now();
		for (let i = 0; i < perBatch; i++) await call();
		means.push((performance.now() - start) / perBatch);
	}
	const mean = means.reduce((sum, value) => sum + value, 0) / means.length;
	const sorted = [...means].sort((a, b) => a - b);
	return { mean_ms: +mean.toFixed(4), median_of_batch_means_ms: +sorted[sorted.length >> 1].toFixed(4), calls_per_second: Math.round(1000 / mean) };
};
return {
	post: await measure(() => fetch('bench-ipc://localhost/call', { method: 'POST', body: '{"paths":["/work/app","package.json"]}' }).then((response) => response.json())),
	reply: await measure(() => window.webkit.messageHandlers.bench.postMessage('{"paths":["/work/app","package.json"]}').then((text) => JSON.parse(text)))
};
