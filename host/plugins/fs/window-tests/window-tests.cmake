# The file-system scope from the real page: picks, reads, refusals, and a restart on the same profile.
add_test(NAME window.fs.scope-and-restart
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/scope-and-restart.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(window.fs.scope-and-restart PROPERTIES LABELS "window" TIMEOUT 180)
# Removed folders are forgotten across a restart; FIFOs and non-UTF-8 folder names from the real page.
add_test(NAME window.fs.forget-removed
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/forget-removed.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(window.fs.forget-removed PROPERTIES LABELS "window" TIMEOUT 300)
