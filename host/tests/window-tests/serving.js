// The app origin serves the embedded page with the content type of each kind, and falls back to
// the index document for paths the set doesn't hold.
const expect = (condition, message) => {
  if (!condition) throw new Error(message);
};
const fetched = async (path) => {
  const response = await fetch(path);
  return { status: response.status, type: response.headers.get('content-type'), text: await response.text() };
};

expect(location.origin === 'quill://localhost', `origin is ${location.origin}`);
expect(location.pathname === '/', `the window loaded ${location.href}`);

const index = await fetched('/index.html');
expect(index.status === 200 && index.type.startsWith('text/html'), `index: ${index.status} ${index.type}`);

const root = await fetched('/');
expect(root.text === index.text, 'the root is not the index document');

const unknown = await fetched('/no/such/page');
expect(unknown.status === 200 && unknown.text === index.text, 'an unknown path does not fall back to the index document');

const script = [...document.querySelectorAll('script[src], link[rel="modulepreload"]')].map((element) => element.getAttribute('src') ?? element.getAttribute('href'))[0]
  ?? (index.text.match(/["'](\/_app\/immutable\/[^"']+\.js)["']/) ?? [])[1];
expect(script, 'the index document names no script');
const module = await fetched(script);
expect(module.status === 200 && module.type.startsWith('text/javascript'), `${script}: ${module.type}`);

const stamp = await fetched('/_app/version.json');
expect(stamp.type.startsWith('application/json') && JSON.parse(stamp.text), `version.json: ${stamp.type}`);

const icon = await fetch('/favicon.png');
expect(icon.headers.get('content-type').startsWith('image/png'), `favicon: ${icon.headers.get('content-type')}`);
const bytes = new Uint8Array(await icon.arrayBuffer());
expect(bytes[1] === 0x50 && bytes[2] === 0x4e && bytes[3] === 0x47, 'favicon is not a PNG');

return { script, indexBytes: index.text.length };
