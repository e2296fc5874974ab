// First run of the persistence test: stores a value in this profile's local storage.
localStorage.setItem('quill-persistence-check', 'kept across runs');
return localStorage.getItem('quill-persistence-check');
