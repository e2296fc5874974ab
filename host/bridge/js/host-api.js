// The host page API: installed in every page before the page's own scripts run.
(function () {
	'use strict';
	if (Object.prototype.hasOwnProperty.call(window, '__QUILL_HOST__')) return;

	const callbacks = new Map();

	function randomId() {
		return window.crypto.getRandomValues(new Uint32Array(1))[0];
	}

	function transformCallback(handler, once = false) {
		let id = randomId();
		while (callbacks.has(id)) id = randomId();
		callbacks.set(id, (value) => {
			// A "once" entry goes before its handler runs, so a re-entrant answer finds it gone.
			if (once) callbacks.delete(id);
			if (handler) handler(value);
		});
		return id;
	}

	function unregisterCallback(id) {
		callbacks.delete(id);
	}

	function runCallback(id, value) {
		const entry = callbacks.get(id);
		if (!entry) {
			console.warn(`[quill] no callback is registered under ${id}; the host's value was dropped`);
			return;
		}
		entry(value);
	}

	// ---- invoke, with the queue for a transport that is not there yet. ----

	const waiting = [];
	let polling = null;

	function transport() {
		return typeof window.__QUILL_IPC__ === 'function' ? window.__QUILL_IPC__ : null;
	}

	function flush() {
		const ready = transport();
		if (!ready) return;
		clearInterval(polling);
		polling = null;
		while (waiting.length > 0) {
			const call = waiting.shift();
			ready(call.cmd, call.callback, call.error, call.payload, call.options);
		}
	}

	function invoke(cmd, args = {}, options) {
		return new Promise((resolve, reject) => {
			const callback = transformCallback((value) => {
				unregisterCallback(error);
				resolve(value);
			}, true);
			const error = transformCallback((value) => {
				unregisterCallback(callback);
				reject(value);
			}, true);
			const call = { cmd, callback, error, payload: args, options };
			const ready = waiting.length === 0 ? transport() : null;
			if (ready) {
				ready(cmd, callback, error, args, options);
				return;
			}
			waiting.push(call);
			if (polling === null) polling = setInterval(flush, 50);
		});
	}

	Object.defineProperty(window, '__QUILL_HOST__', {
		value: Object.freeze({ invoke, transformCallback, unregisterCallback, runCallback }),
		writable: false,
		configurable: false,
		enumerable: false
	});
})();
