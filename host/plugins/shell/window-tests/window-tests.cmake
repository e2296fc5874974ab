# Child-process window tests. The fixtures folder comes first on PATH, so "npm" is the fixture.
set(_quill_shell_path "PATH=${CMAKE_CURRENT_LIST_DIR}/fixtures/bin:/usr/local/bin:/usr/bin:/bin")
foreach(_case spawn-stream spawn-refusals spawn-kill spawn-throwing-callback open-links)
    quill_window_test(window.shell.${_case} ${_case}.js --timeout 120)
    set_tests_properties(window.shell.${_case} PROPERTIES ENVIRONMENT "${_quill_shell_path}")
endforeach()
quill_window_test(window.shell.spawn-flood spawn-flood.js --timeout 590)
set_tests_properties(window.shell.spawn-flood PROPERTIES TIMEOUT 600)
add_test(NAME window.shell.exit-stops-children
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/exit-check.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR}/spawn-exit.js)
set_tests_properties(window.shell.exit-stops-children PROPERTIES LABELS "window" TIMEOUT 120)
