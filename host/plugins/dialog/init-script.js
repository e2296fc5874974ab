(function () {
  function send(command, args) {
    return window.__QUILL_HOST__.invoke(command, { message: args.length ? String(args[0]) : '' });
  }
  window.alert = function () {
    // alert answers nothing; a refusal of the command has nowhere to go.
    send('plugin:dialog|message', arguments).catch(function () {});
  };
  window.confirm = function () {
    return send('plugin:dialog|confirm', arguments);
  };
})();
