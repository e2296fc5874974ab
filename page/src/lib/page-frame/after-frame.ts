/**
 * Runs `run` in a task of its own once the next frame has been drawn, so that the work lands in
 * neither that frame nor the one before it. Returns what cancels it, for an effect's clean-up.
 */
export function afterNextFrame(run: () => void): () => void {
	let timer: ReturnType<typeof setTimeout> | undefined;
	const frame = requestAnimationFrame(() => (timer = setTimeout(run)));
	return () => {
		cancelAnimationFrame(frame);
		clearTimeout(timer);
	};
}
