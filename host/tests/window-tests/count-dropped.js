// Counts, in window.__quillDropped, the host's values that reach no registered callback of this
// page: the host page API warns of each.
window.__quillDropped = 0;
const warnOfHost = console.warn;
console.warn = (...args) => {
	if (String(args[0]).includes('no callback is registered')) window.__quillDropped += 1;
	return warnOfHost.apply(console, args);
};
