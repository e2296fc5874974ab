(function () {
  var schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var path = event.composedPath();
    var link = null;
    for (var i = 0; i < path.length; i++) {
      if (path[i] instanceof HTMLAnchorElement) { link = path[i]; break; }
    }
    if (!link || !link.href) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    var protocol;
    try { protocol = new URL(link.href).protocol; } catch (e) { return; }
    if (schemes.indexOf(protocol) < 0) return;
    event.preventDefault();
    window.__QUILL_HOST__.invoke('plugin:opener|open_url', { url: link.href }).catch(function (error) {
      console.error(error);
    });
  });
})();
