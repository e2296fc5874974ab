import { afterEach, describe, expect, it, vi } from 'vitest';
import { revealItemInDir } from './opener';

afterEach(() => vi.unstubAllGlobals());

describe('revealItemInDir', () => {
	it.each([
		['one path as a one-element list', '/w/p', ['/w/p']],
		['a list unchanged', ['/w/a', '/w/b'], ['/w/a', '/w/b']]
	])('sends %s', async (_name, input, paths) => {
		const invoke = vi.fn().mockResolvedValue(null);
		vi.stubGlobal('__QUILL_HOST__', { invoke });
		await expect(revealItemInDir(input)).resolves.toBeUndefined();
		expect(invoke).toHaveBeenCalledWith('plugin:opener|reveal_item_in_dir', { paths });
	});

	it('rejects with the host text', async () => {
		vi.stubGlobal('__QUILL_HOST__', { invoke: vi.fn().mockRejectedValue("path doesn't exist") });
		await expect(revealItemInDir('/gone')).rejects.toBe("path doesn't exist");
	});
});
