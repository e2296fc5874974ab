// What the window shows after its web process ended at every load: crash-loop.sh looks for the reason.
return { shown: location.href, text: document.body.innerText };
