// The shell plug-in's page script takes over "_blank" links to web, mail and telephone addresses;
// other links are left to the page. No handler for tel: exists in the test session, so nothing opens.
function click(href, target) {
	const link = document.createElement('a');
	link.href = href;
	if (target) link.target = target;
	const inner = document.createElement('span');
	inner.textContent = 'link';
	link.append(inner);
	document.body.append(link);
	let prevented = null;
	// A document listener runs after the plug-in's listener on the body and before the opener
	// plug-in's on the window: note what the body's listener did, then keep the page where it is.
	const watch = (event) => {
		prevented = event.defaultPrevented;
		event.preventDefault();
	};
	document.addEventListener('click', watch);
	inner.click();
	document.removeEventListener('click', watch);
	link.remove();
	return prevented;
}

const results = {
	blankTel: click('tel:+100', '_blank'),
	sameWindowTel: click('tel:+100', null),
	blankFile: click('file:///etc/hostname', '_blank')
};
if (results.blankTel !== true) throw new Error(`a _blank tel: link was not taken over: ${JSON.stringify(results)}`);
if (results.sameWindowTel !== false || results.blankFile !== false) throw new Error(`a link was taken over that should not be: ${JSON.stringify(results)}`);
return results;
