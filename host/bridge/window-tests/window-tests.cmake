# The bridge from the real page. bench-roundtrip.js is run by scripts/bench-bridge, not as a test.
quill_window_test(window.bridge.admission admission.js --timeout 60)
quill_window_test(window.bridge.channel-fetch channel-fetch.js --timeout 60)
quill_window_test(window.bridge.hostile-calls hostile-calls.js --expose-invoke-key --timeout 120)
add_test(NAME window.bridge.foreign-frames
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/foreign-frames.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(window.bridge.foreign-frames PROPERTIES LABELS "window" TIMEOUT 180)
