// The opener's click listener: links opened with Ctrl or Shift go to "plugin:opener|open_url"
// (whose default handler links.sh records in OPENED); other clicks and other schemes are left to
// the page.
const click = (href, init) => {
	const link = document.createElement('a');
	link.href = href;
	const inner = document.createElement('span');
	link.appendChild(inner);
	document.body.appendChild(link);
	// Navigation is stopped here in every case, so an unhandled click can't leave the page.
	let prevented = null;
	const stop = (event) => {
		prevented = event.defaultPrevented;
		event.preventDefault();
	};
	window.addEventListener('click', stop);
	inner.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, composed: true, ...init }));
	window.removeEventListener('click', stop);
	link.remove();
	return prevented;
};
const cases = [
	['https://example.org/a', { ctrlKey: true }, true],
	['http://example.org/b', { shiftKey: true }, true],
	['mailto:someone@example.org', { ctrlKey: true }, true],
	['tel:+123', { shiftKey: true }, true],
	['https://example.org/c', {}, false],
	['https://example.org/d', { ctrlKey: true, altKey: true }, false],
	['https://example.org/e', { ctrlKey: true, metaKey: true }, false],
	['https://example.org/f', { ctrlKey: true, button: 1 }, false],
	['file:///etc/passwd', { ctrlKey: true }, false],
	['javascript:void(0)', { ctrlKey: true }, false]
];
for (const [href, init, taken] of cases) {
	const prevented = click(href, init);
	if (prevented !== taken) throw new Error(`${href} ${JSON.stringify(init)}: taken ${prevented}, expected ${taken}`);
}
// The launches are asynchronous: the run ends once the four taken links have reached the handler.
await untilShell(`[ "$(wc -l < 'OPENED')" -ge 4 ]`, 'the taken links to reach the handler');
return { clicked: cases.length };
