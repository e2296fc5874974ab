import { afterEach, describe, expect, it, vi } from 'vitest';
import { openFolderDialog } from './dialog';

afterEach(() => vi.unstubAllGlobals());

describe('openFolderDialog', () => {
	it('sends frozen folder options', async () => {
		const invoke = vi.fn().mockResolvedValue('/home/u/work');
		vi.stubGlobal('__QUILL_HOST__', { invoke });
		await openFolderDialog();
		const [key, args] = invoke.mock.calls[0];
		expect(key).toBe('plugin:dialog|open');
		expect(args).toEqual({ options: { directory: true, multiple: false } });
		expect(Object.isFrozen(args.options)).toBe(true);
	});

	it.each([
		['a text', '/home/u/work', '/home/u/work'],
		['null (cancelled)', null, null],
		['a list', ['/a', '/b'], null],
		['an object', { path: '/a' }, null],
		['undefined', undefined, null]
	])('answers the folder only for text: %s', async (_name, answer, expected) => {
		vi.stubGlobal('__QUILL_HOST__', { invoke: vi.fn().mockResolvedValue(answer) });
		await expect(openFolderDialog()).resolves.toBe(expected);
	});
});
