// alert and confirm go to dialog commands that the capability set refuses: alert shows nothing
// and answers nothing, confirm's promise rejects with the refusal of its command.
const alerted = window.alert('hello');
const bare = window.alert();
if (alerted !== undefined || bare !== undefined) throw new Error('alert answered something');
const answer = window.confirm(42);
if (!(answer instanceof Promise)) throw new Error('confirm answered no promise');
let refusal = null;
await answer.then(
	() => {
		throw new Error('confirm resolved');
	},
	(error) => {
		refusal = error;
	}
);
if (refusal !== 'Command plugin:dialog|confirm not allowed by ACL') throw new Error(`confirm: ${refusal}`);
return { refusal };
