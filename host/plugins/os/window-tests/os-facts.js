// The os facts are defined read-only before any page script, in every frame.
const expect = (condition, message) => {
  if (!condition) throw new Error(message);
};

const descriptor = Object.getOwnPropertyDescriptor(window, '__QUILL_OS__');
expect(descriptor, '__QUILL_OS__ is not defined');
expect(descriptor.writable === false, '__QUILL_OS__ is writable');
expect(descriptor.configurable === false, '__QUILL_OS__ can be redefined');

const facts = window.__QUILL_OS__;
window.__QUILL_OS__ = { os_type: 'windows' };
let redefined = true;
try {
  Object.defineProperty(window, '__QUILL_OS__', { value: { os_type: 'windows' } });
} catch {
  redefined = false;
}
expect(!redefined, '__QUILL_OS__ was redefined');
try {
  facts.os_type = 'windows';
} catch {
  // frozen: strict-mode assignment throws, which is fine
}
expect(window.__QUILL_OS__ === facts && facts.os_type === 'linux', 'the facts changed');

const expected = { eol: '\n', os_type: 'linux', platform: 'linux', family: 'unix', exe_extension: '' };
for (const [key, value] of Object.entries(expected)) {
  expect(facts[key] === value, `${key} is ${JSON.stringify(facts[key])}`);
}
expect(/^\d+(\.\d+)*$/.test(facts.version), `version is ${facts.version}`);
expect(typeof facts.arch === 'string' && facts.arch.length > 0, 'no arch');

// A new document's first inline script already sees the facts.
const seenByFirstScript = await new Promise((resolve, reject) => {
  const frame = document.createElement('iframe');
  window.addEventListener('message', (event) => {
    if (event.source === frame.contentWindow) resolve(event.data);
  });
  frame.srcdoc = '<script>parent.postMessage(typeof window.__QUILL_OS__ === "object" ? window.__QUILL_OS__.os_type : "missing", "*")</script>';
  setTimeout(() => reject(new Error('the frame never answered')), 10000);
  document.body.append(frame);
});
expect(seenByFirstScript === 'linux', `a new document's first script saw ${seenByFirstScript}`);
return facts;
