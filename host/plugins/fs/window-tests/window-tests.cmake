# The file-system scope from the real page: picks, reads, refusals, and a restart on the same profile.
add_test(NAME window.fs.scope-and-restart
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/scope-and-restart.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(window.fs.scope-and-restart PROPERTIES LABELS "window" TIMEOUT 180)
