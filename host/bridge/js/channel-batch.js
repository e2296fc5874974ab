// One batch of a channel's deliveries, run as the body of an async function with the arguments
// `id` (the channel's callback id) and `deliveries` (the JSON text of a list). Each item is a
// frame for the callback ({message, index} or the end marker {end, index}) or a held message
// ({held, index}) that the page fetches first. One JSON text parses far faster than as many
// script statements. Each delivery keeps its own try, so one that throws costs no other. Once a
// stretch has taken `sliceMs`, the rest wait for the next frame, so the page draws in between;
// a hidden page draws no frames, so no wait is longer than `frameWaitMs`. The host sends the
// next batch when this one's promise settles.
const host = window.__QUILL_HOST__;
let slice = performance.now();
const drawn = () =>
	new Promise((go) => {
		requestAnimationFrame(() => go());
		setTimeout(go, frameWaitMs);
	});
for (const item of JSON.parse(deliveries)) {
	try {
		if (item.held !== undefined) {
			host.invoke('plugin:__QUILL_CHANNEL__|fetch', { id: item.held }).then(
				(message) => host.runCallback(id, { message, index: item.index }),
				(error) => console.error('a held channel message could not be fetched: ' + error)
			);
		} else {
			host.runCallback(id, item);
		}
	} catch (error) {
		console.error(error);
	}
	if (performance.now() - slice > sliceMs) {
		await drawn();
		slice = performance.now();
	}
}
await drawn();
