# The bridge from the real page. bench-roundtrip.js is run by scripts/bench-bridge, not as a test.
quill_window_test(window.bridge.admission admission.js --timeout 60)
quill_window_test(window.bridge.channel-fetch channel-fetch.js --timeout 60)
