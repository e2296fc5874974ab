// The timing loop of the round-trip benches, put before each bench script by scripts/bench-bridge:
// a warm-up, then batches of sequential calls. The page's timer may count whole milliseconds, so
// single calls are not timed: the figures are the mean over the batches and the median of the
// batch means.
const batchFigures = (means) => {
	const mean = means.reduce((sum, value) => sum + value, 0) / means.length;
	const sorted = [...means].sort((a, b) => a - b);
	return {
		mean_ms: +mean.toFixed(4),
		median_of_batch_means_ms: +sorted[sorted.length >> 1].toFixed(4),
		calls_per_second: Math.round(1000 / mean),
		batch_means_ms: means.map((value) => +value.toFixed(4))
	};
};
const measureBatches = async (call, batches = 20, perBatch = 200) => {
	for (let i = 0; i < 200; i++) await call();
	const means = [];
	for (let batch = 0; batch < batches; batch++) {
		const start = performance.now();
		for (let i = 0; i < perBatch; i++) await call();
		means.push((performance.now() - start) / perBatch);
	}
	return batchFigures(means);
};
// The same for several calls at once, their batches taking turns, so that a change in the load of a
// shared machine falls on all of them alike; each gets the figures of measureBatches. Batch i of
// every call belongs to round i, so a call's batches can be divided by another's round by round.
const measureInterleaved = async (calls, batches = 20, perBatch = 200) => {
	const names = Object.keys(calls);
	for (const name of names) for (let i = 0; i < 200; i++) await calls[name]();
	const means = Object.fromEntries(names.map((name) => [name, []]));
	for (let batch = 0; batch < batches; batch++) {
		// Each round starts with the next call, so that no call always follows the same one.
		for (let turn = 0; turn < names.length; turn++) {
			const name = names[(batch + turn) % names.length];
			const call = calls[name];
			const start = performance.now();
			for (let i = 0; i < perBatch; i++) await call();
			means[name].push((performance.now() - start) / perBatch);
		}
	}
	return Object.fromEntries(names.map((name) => [name, batchFigures(means[name])]));
};
