// Second run: a new process with the same profile finds what the first stored.
const value = localStorage.getItem('quill-persistence-check');
if (value !== 'kept across runs') throw new Error(`local storage holds ${JSON.stringify(value)}`);
return value;
