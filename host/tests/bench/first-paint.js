// Start-up figures from inside the page: the epoch time of the first contentful paint (or of the
// first frame after load when the engine reports no paint entry), then a pause so that the
// benchmark can read the processes' resident memory with the page loaded.
const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
await frame();
await frame();
let paint = performance.getEntriesByType('paint').find((entry) => entry.name === 'first-contentful-paint')
  ?? performance.getEntriesByType('paint')[0];
const paintEpochMs = performance.timeOrigin + (paint ? paint.startTime : performance.now());
const marker = `${Date.now()}`;
await new Promise((resolve) => setTimeout(resolve, 1500));
return { paintEpochMs, paintEntry: paint ? paint.name : 'frame', marker };
