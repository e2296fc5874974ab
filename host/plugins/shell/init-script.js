// Sends "_blank" web, mail and telephone links to "plugin:shell|open" instead of navigating.
(function () {
  function listen() {
    document.body.addEventListener('click', function (event) {
      var link = event.target instanceof Element ? event.target.closest('a') : null;
      if (!link || link.target !== '_blank') return;
      var address = link.href;
      if (!address || !/^(https?:\/\/|mailto:|tel:)/.test(address)) return;
      event.preventDefault();
      window.__QUILL_HOST__.invoke('plugin:shell|open', { path: address });
    });
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', listen);
  else listen();
})();
