// Page code tries every way of taking the main window to another origin. Each time the window must
// stay where it is: this script's own page lives on (a navigation would end it) and still answers.
// stays-on-origin.sh checks that the http and https addresses went to the browser. WEB is the
// address of its http server, OPENED the file where its browser records what it opens.
const web = 'WEB';
const start = location.href;
const form = (action, method, target) => {
	const element = document.createElement('form');
	element.action = action;
	element.method = method;
	if (target) element.target = target;
	const field = document.createElement('input');
	field.name = 'q';
	field.value = '1';
	element.append(field);
	document.body.append(element);
	return element;
};
const link = (href, target) => {
	const element = document.createElement('a');
	element.href = href;
	if (target) element.target = target;
	element.textContent = 'away';
	document.body.append(element);
	return element;
};
const host = window.__QUILL_HOST__;
// A real click of the pointer (through the X server) on a layer over the whole window, whose
// handler then runs with the user's gesture: only then may page code open a window at all.
const layer = document.createElement('div');
layer.style.cssText = 'position: fixed; inset: 0; z-index: 2147483647';
const userClick = async (action) => {
	let clicked = false;
	layer.onclick = (event) => {
		clicked = true;
		action(event);
	};
	document.body.append(layer);
	const click = `${xWindow}\nwindow=$(x_window --pid $PPID --name '^Quillmere$') || exit 3\nxdotool windowraise "$window" mousemove --window "$window" 40 40 click 1`;
	const code = await runShell(click);
	if (code !== 0) fail(`xdotool ended with ${code}`);
	await until(() => clicked, 'the click');
	layer.remove();
};
// Each case with the address the browser gets once the navigation has been refused at its decision.
const cases = [
	['window.open', () => userClick(() => window.open(`${web}/window-open`)), `${web}/window-open`],
	['a form into a new window', () => userClick(() => form(`${web}/form-blank`, 'get', '_blank').submit()), `${web}/form-blank?q=1`],
	['a link the user follows', () => userClick(() => link(`${web}/user-link`).click()), `${web}/user-link`],
	['location.href', () => (location.href = `${web}/href`), `${web}/href`],
	['location', () => (location = `${web}/location`), `${web}/location`],
	['location.assign', () => location.assign(`${web}/assign`), `${web}/assign`],
	['location.replace', () => location.replace(`${web}/replace`), `${web}/replace`],
	['followed link', () => link(`${web}/link`).click(), `${web}/link`],
	['_blank link', () => link(`${web}/blank-link`, '_blank').click(), `${web}/blank-link`],
	['form post', () => form(`${web}/form-post`, 'post').submit(), `${web}/form-post`],
	['form get', () => form(`${web}/form-get`, 'get').requestSubmit(), `${web}/form-get?q=1`],
	['meta refresh', () => {
		const meta = document.createElement('meta');
		meta.httpEquiv = 'refresh';
		meta.content = `0;url=${web}/meta`;
		document.head.append(meta);
	}, `${web}/meta`],
	['server redirect', () => (location.href = `${web}/moved`), `${web}/moved`],
	['a frame of another origin', () => {
		const frame = document.createElement('iframe');
		frame.src = `${web}/frame.html`;
		document.body.append(frame);
	}, `${web}/frame.html`],
	['https that fails to load', () => (location.href = 'https://host.invalid/https'), 'https://host.invalid/https'],
	// These go to no browser, so nothing tells that they are over: the window is given time.
	['data:', () => (location.href = 'data:text/html,<p>away</p>')],
	['file:', () => (location.href = 'file:///etc/hostname')],
	// Shown at once, without a response to refuse: the window goes back to the app's page, as it was.
	['about:blank', () => (location.href = 'about:blank')]
];
const stayed = [];
for (const [name, navigate, handedOn] of cases) {
	await navigate();
	if (handedOn) await untilShell(`grep -qxF '${handedOn}' 'OPENED'`, `${name}: ${handedOn} to reach the browser`);
	else await sleep(1500);
	if (location.href !== start) fail(`${name}: the window moved to ${location.href}`);
	const joined = await host.invoke('plugin:path|join', { paths: ['/w', name] });
	if (joined !== `/w/${name}`) fail(`${name}: the page answered ${JSON.stringify(joined)}`);
	stayed.push(name);
}
return { stayed };
