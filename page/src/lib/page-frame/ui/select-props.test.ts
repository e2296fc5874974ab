// The select parts are typed by the primitive's own props: the type check (npm run check) refuses a
// prop the primitive doesn't have and gives the ones it has their types. Nothing here runs.
import type { ComponentProps } from 'svelte';
import { expectTypeOf, test } from 'vitest';
import SelectContent from './SelectContent.svelte';
import SelectItem from './SelectItem.svelte';

type ContentProps = ComponentProps<typeof SelectContent>;
type ItemProps = ComponentProps<typeof SelectItem>;

test('the select parts take the primitive props with their types and no others', () => {
	expectTypeOf<ContentProps['sideOffset']>().toEqualTypeOf<number | undefined>();
	expectTypeOf<ItemProps['value']>().toEqualTypeOf<string>();
	expectTypeOf<ItemProps['disabled']>().toEqualTypeOf<boolean | undefined>();
	// @ts-expect-error a misspelt prop
	expectTypeOf<ContentProps>().toHaveProperty('sideOfset');
	// @ts-expect-error a misspelt prop
	expectTypeOf<ItemProps>().toHaveProperty('valeu');
});
