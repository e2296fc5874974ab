import { getContext, setContext } from 'svelte';

interface SelectContext {
	readonly value: string;
}

const key = Symbol('select');

export function setSelectContext(context: SelectContext): void {
	setContext(key, context);
}

export function getSelectContext(): SelectContext {
	return getContext<SelectContext>(key);
}
