# Child-process window tests. The fixtures folder comes first on PATH, so "npm" is the fixture.
set(_quill_shell_path "PATH=${CMAKE_CURRENT_LIST_DIR}/fixtures/bin:/usr/local/bin:/usr/bin:/bin")
foreach(_case spawn-stream spawn-refusals spawn-kill spawn-throwing-callback spawn-threads open-links)
    quill_window_test(window.shell.${_case} ${_case}.js --timeout 120)
    set_tests_properties(window.shell.${_case} PROPERTIES ENVIRONMENT "${_quill_shell_path}")
endforeach()
quill_window_test(window.shell.spawn-flood spawn-flood.js --timeout 590)
# One flood at a time, with the console's floods.
set_tests_properties(window.shell.spawn-flood PROPERTIES TIMEOUT 600 RESOURCE_LOCK output-flood)
# Fifty children at once: each one's lines in order.
quill_window_test(window.shell.spawn-burst spawn-burst.js --timeout 110)
set_tests_properties(window.shell.spawn-burst PROPERTIES TIMEOUT 120 RESOURCE_LOCK output-flood)
# Rounds of long lines: the host's resident memory between them.
quill_window_test(window.shell.spawn-memory spawn-memory.js --timeout 590)
set_tests_properties(window.shell.spawn-memory PROPERTIES TIMEOUT 600 RESOURCE_LOCK output-flood)
# One 20 MB line: in pieces, in order, while page calls go on.
quill_window_test(window.shell.spawn-long-line spawn-long-line.js --timeout 590)
set_tests_properties(window.shell.spawn-long-line PROPERTIES TIMEOUT 600 RESOURCE_LOCK output-flood)
add_test(NAME window.shell.exit-stops-children
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/exit-check.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR}/spawn-exit.js)
set_tests_properties(window.shell.exit-stops-children PROPERTIES LABELS "window" TIMEOUT 120)
# Ending the host from outside: by a signal, or by taking its display away.
foreach(_end TERM:143 HUP:129 INT:130 SEGV:139 ABRT:134 BUS:135 FPE:136 ILL:132 KILL:137:grandchild display:1)
    string(REPLACE ":" ";" _end "${_end}")
    list(GET _end 0 _how)
    list(GET _end 1 _code)
    list(LENGTH _end _parts)
    set(_left none)
    if(_parts GREATER 2)
        list(GET _end 2 _left)
    endif()
    add_test(NAME window.shell.host-ends-by-${_how}
        COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/host-end-check.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR}/spawn-and-hold.js ${_how} ${_code} ${_left})
    set_tests_properties(window.shell.host-ends-by-${_how} PROPERTIES LABELS "window" TIMEOUT 180)
endforeach()
