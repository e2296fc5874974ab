# Page-frame window tests: themes, routes and texts in a fresh profile; the token across restarts.
quill_window_test(window.page-frame.theme theme.js --timeout 90)
add_test(NAME window.page-frame.routes
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/routes-check.sh $<TARGET_FILE:quillmere-page-test>)
add_test(NAME window.page-frame.token-restart
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/token-restart.sh $<TARGET_FILE:quillmere-page-test>)
set_tests_properties(window.page-frame.routes window.page-frame.token-restart PROPERTIES LABELS "window" TIMEOUT 200)
quill_window_test(window.page-frame.select select.js --timeout 170 --pick ${CMAKE_CURRENT_LIST_DIR}/fixtures/workspace)
# It writes the one Git token entry of the session's Secret Service, as do some panel tests.
set_tests_properties(window.page-frame.token-restart PROPERTIES RESOURCE_LOCK git-token-store)
add_test(NAME window.page-frame.token-edit
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/token-edit.sh $<TARGET_FILE:quillmere-page-test>)
set_tests_properties(window.page-frame.token-edit PROPERTIES LABELS "window" TIMEOUT 200 RESOURCE_LOCK git-token-store)
quill_window_test(window.page-frame.japanese-glyphs japanese-glyphs.js --timeout 90 --pick ${CMAKE_CURRENT_LIST_DIR}/fixtures/workspace)
quill_window_test(window.page-frame.contrast contrast.js --timeout 120 --pick ${CMAKE_CURRENT_LIST_DIR}/fixtures/workspace/app)
