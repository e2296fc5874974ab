quill_window_test(window.shell.serving ${CMAKE_CURRENT_LIST_DIR}/serving.js)
add_test(NAME window.shell.local-storage-persists
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/persistence.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR})
add_test(NAME window.harness.results-errors-timeouts-snapshots
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/harness.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(window.shell.local-storage-persists window.harness.results-errors-timeouts-snapshots PROPERTIES LABELS "window" TIMEOUT 180)
# A killed web process: the page is loaded again and the children its page started are ended.
add_test(NAME window.host.web-process-end
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/web-process-end.sh $<TARGET_FILE:quillmere-page-test>
        ${PROJECT_SOURCE_DIR}/host/plugins/shell/window-tests/spawn-and-hold.js ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(window.host.web-process-end PROPERTIES LABELS "window" TIMEOUT 200)
# A reload: the children the old page started are ended, and nothing of theirs reaches the new page.
add_test(NAME window.host.page-reload
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/page-reload.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR})
# A web process that ends at every load: after the third end in a short time the window shows why.
add_test(NAME window.host.crash-loop
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/crash-loop.sh $<TARGET_FILE:quillmere-page-test>
        ${PROJECT_SOURCE_DIR}/host/plugins/shell/window-tests/spawn-and-hold.js ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(window.host.page-reload window.host.crash-loop PROPERTIES LABELS "window" TIMEOUT 200)
