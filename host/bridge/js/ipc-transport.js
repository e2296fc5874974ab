// The call transport of the host page API: POST to the IPC scheme; after one failure, for good,
// the web view's script message handler. Installed right after the host page API.
(function () {
	'use strict';
	if (Object.prototype.hasOwnProperty.call(window, '__QUILL_IPC__')) return;
	// The host tells callers apart by web view, not by frame: a frame of another origin inside the
	// app's page gets no transport and never sees the invoke key, so it can't pass as the app.
	if (window !== window.top && window.location.origin !== 'quill://localhost') return;

	const invokeKey = __QUILL_INVOKE_KEY__;
	const host = window.__QUILL_HOST__;
	let useMessageHandler = false;

	function postMessage(cmd, callback, error, payload) {
		window.webkit.messageHandlers.quillIpc.postMessage(JSON.stringify({ cmd, callback, error, invokeKey, payload }));
	}

	async function readAnswer(response) {
		const type = response.headers.get('Content-Type') || '';
		if (type.startsWith('application/json')) return response.json();
		if (type.startsWith('application/octet-stream')) return response.arrayBuffer();
		return response.text();
	}

	async function send(cmd, callback, error, payload) {
		if (!useMessageHandler) {
			let response;
			try {
				response = await fetch('quill-ipc://localhost/' + encodeURIComponent(cmd), {
					method: 'POST',
					body: JSON.stringify(payload),
					headers: {
						'Content-Type': 'application/json',
						'Quill-Invoke-Key': invokeKey,
						'Quill-Callback': String(callback),
						'Quill-Error': String(error)
					}
				});
			} catch (failure) {
				response = null;
				console.warn('[quill] the IPC scheme failed; using the script message handler from now on', failure);
			}
			const marker = response && response.headers.get('Quill-Response');
			if (marker === 'ok' || marker === 'error') {
				let value;
				try {
					value = await readAnswer(response);
				} catch (failure) {
					host.runCallback(error, String(failure));
					return;
				}
				host.runCallback(marker === 'ok' ? callback : error, value);
				return;
			}
			if (response) console.warn('[quill] an IPC answer without its marker; using the script message handler from now on');
			useMessageHandler = true;
		}
		postMessage(cmd, callback, error, payload);
	}

	Object.defineProperty(window, '__QUILL_IPC__', { value: send, writable: false, configurable: false, enumerable: false });
})();
