/**
 * Whether a console follows its newest line: it does once it has scrolled there itself, until
 * the user scrolls. The web view's smooth scroll to the newest line, restarted by each correction,
 * sometimes stops short of it on a busy machine and moves no more; a console that follows and has
 * stood still short of the bottom for two frames takes the rest of the way at once.
 */
export class FollowMode {
	#following = false;
	// Frames in a row in which a console that follows stood still short of the bottom.
	#stalledFrames = 0;

	get following(): boolean {
		return this.#following;
	}

	/** We scrolled to the newest line. */
	followed(): void {
		this.#following = true;
		this.#stalledFrames = 0;
	}

	/** The user scrolled. */
	stop(): void {
		this.#following = false;
	}

	/**
	 * A frame in which nothing new came: finishes a smooth scroll that stopped short. Answers
	 * whether the next frame should look again, as it should while the view is short of the bottom.
	 */
	finish(body: HTMLElement, scrollTop: number, lastScrollTop: number): boolean {
		if (scrollTop + body.clientHeight >= body.scrollHeight - 1) {
			this.#stalledFrames = 0;
			return false;
		}
		this.#stalledFrames = scrollTop === lastScrollTop ? this.#stalledFrames + 1 : 0;
		if (this.#stalledFrames >= 2) {
			body.scrollTop = body.scrollHeight;
			this.#stalledFrames = 0;
		}
		return true;
	}
}
