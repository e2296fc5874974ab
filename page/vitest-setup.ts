import '@testing-library/jest-dom/vitest';

// jsdom lays nothing out and has no scrollIntoView; the settings call it on every focus.
if (typeof Element !== 'undefined' && !Element.prototype.scrollIntoView) Element.prototype.scrollIntoView = () => {};
