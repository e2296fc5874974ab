// The host's own bootstrap scripts, run in a fresh jsdom window. jsdom has no quill-ipc scheme and
// no WebKit message handler, so the test stands in for both; the scripts themselves are the real ones.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { JSDOM } from 'jsdom';
import { describe, expect, test, vi } from 'vitest';

// Tests run from page/; the scripts live with the host.
const scriptDir = resolve(process.cwd(), '../host/bridge/js') + '/';
const hostApi = readFileSync(scriptDir + 'host-api.js', 'utf8');
const transport = readFileSync(scriptDir + 'ipc-transport.js', 'utf8').replace('__QUILL_INVOKE_KEY__', JSON.stringify('key-of-this-run'));

type Win = JSDOM['window'] & Record<string, any>;

function freshWindow(): Win {
	const dom = new JSDOM('', { runScripts: 'outside-only' });
	return dom.window as Win;
}

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function answer(body: unknown, marker: 'ok' | 'error', type = 'application/json') {
	const text = type === 'application/json' ? JSON.stringify(body) : String(body);
	return new Response(text, { headers: { 'Quill-Response': marker, 'Content-Type': type } });
}

describe('host page API', () => {
	test('a call made before the transport exists waits and is sent in order once it appears', async () => {
		const win = freshWindow();
		win.eval(hostApi);
		const sent: string[] = [];
		const first = win.__QUILL_HOST__.invoke('plugin:path|join', { paths: ['/a', 'b'] });
		const second = win.__QUILL_HOST__.invoke('plugin:fs|exists', { path: '/a/b' });
		await pause(120);
		expect(sent).toEqual([]);
		win.__sent = sent;
		win.eval(`Object.defineProperty(window, '__QUILL_IPC__', { value: (cmd, callback) => {
			window.__sent.push(cmd);
			setTimeout(() => window.__QUILL_HOST__.runCallback(callback, cmd), 0);
		} })`);
		await expect(first).resolves.toBe('plugin:path|join');
		await expect(second).resolves.toBe('plugin:fs|exists');
		expect(sent).toEqual(['plugin:path|join', 'plugin:fs|exists']);
	});

	test('once entries remove themselves and their partner; an unknown id only warns', () => {
		const win = freshWindow();
		win.eval(hostApi);
		const host = win.__QUILL_HOST__;
		const seen: unknown[] = [];
		const once = host.transformCallback((value: unknown) => seen.push(value), true);
		const kept = host.transformCallback((value: unknown) => seen.push(value));
		const warn = vi.spyOn(win.console, 'warn').mockImplementation(() => {});
		host.runCallback(once, 1);
		host.runCallback(once, 2);
		host.runCallback(kept, 3);
		host.runCallback(kept, 4);
		host.unregisterCallback(kept);
		host.runCallback(kept, 5);
		expect(seen).toEqual([1, 3, 4]);
		expect(warn).toHaveBeenCalledTimes(2);
	});

	test('the host page API cannot be replaced by the page', () => {
		const win = freshWindow();
		win.eval(hostApi);
		const api = win.__QUILL_HOST__;
		expect(() => win.eval(`'use strict'; window.__QUILL_HOST__ = {}`)).toThrow();
		expect(() => win.eval(`'use strict'; window.__QUILL_HOST__.invoke = null`)).toThrow();
		expect(win.__QUILL_HOST__).toBe(api);
	});
});

describe('call transport', () => {
	function installed(fetch: (url: string, init: RequestInit) => Promise<Response>) {
		const win = freshWindow();
		const posted: string[] = [];
		win.fetch = fetch;
		win.webkit = { messageHandlers: { quillIpc: { postMessage: (text: string) => posted.push(text) } } };
		win.eval(hostApi);
		win.eval(transport);
		return { win, posted, host: win.__QUILL_HOST__ };
	}

	test('posts the key, both callback ids and the arguments; the marker picks the handler', async () => {
		const requests: { url: string; init: RequestInit }[] = [];
		const { host } = installed(async (url, init) => {
			requests.push({ url, init });
			return url.endsWith(encodeURIComponent('plugin:fs|exists')) ? answer(true, 'ok') : answer('forbidden path: /x', 'error', 'text/plain');
		});
		await expect(host.invoke('plugin:fs|exists', { path: '/a' })).resolves.toBe(true);
		await expect(host.invoke('plugin:fs|read_text_file', { path: '/x' })).rejects.toBe('forbidden path: /x');
		expect(requests[0].url).toBe('quill-ipc://localhost/plugin%3Afs%7Cexists');
		const headers = requests[0].init.headers as Record<string, string>;
		expect(headers['Quill-Invoke-Key']).toBe('key-of-this-run');
		expect(Number(headers['Quill-Callback'])).not.toBe(Number(headers['Quill-Error']));
		expect(JSON.parse(String(requests[0].init.body))).toEqual({ path: '/a' });
	});

	test('raw bytes arrive as an ArrayBuffer', async () => {
		const { host } = installed(async () => new Response(new Uint8Array([0xef, 0xbb, 0xbf, 0x41]), {
			headers: { 'Quill-Response': 'ok', 'Content-Type': 'application/octet-stream' }
		}));
		const value = await host.invoke('plugin:fs|read_text_file', { path: '/a' });
		expect(Array.from(new Uint8Array(value as ArrayBuffer))).toEqual([0xef, 0xbb, 0xbf, 0x41]);
	});

	test('after one transport failure every call goes to the message handler', async () => {
		let fetches = 0;
		const { win, posted, host } = installed(async () => {
			fetches += 1;
			throw new TypeError('Load failed');
		});
		vi.spyOn(win.console, 'warn').mockImplementation(() => {});
		const first = host.invoke('plugin:path|join', { paths: ['/a', 'b'] });
		await pause(10);
		host.invoke('plugin:fs|exists', { path: '/a/b' });
		await pause(10);
		expect(fetches).toBe(1);
		expect(posted).toHaveLength(2);
		const message = JSON.parse(posted[0]);
		expect(message).toMatchObject({ cmd: 'plugin:path|join', invokeKey: 'key-of-this-run', payload: { paths: ['/a', 'b'] } });
		host.runCallback(message.callback, '/a/b');
		await expect(first).resolves.toBe('/a/b');
	});
});
