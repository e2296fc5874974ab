# Calls travel by the web-process extension's pipe, and get the same answers as by the message handler.
add_test(NAME window.calls.pipe COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/pipe.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(window.calls.pipe PROPERTIES LABELS "window" TIMEOUT 180)
# The program keeps answering page calls by the pipe while outside processes crowd it with idle connections.
add_test(NAME window.calls.pipe-outside COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/pipe-outside.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(window.calls.pipe-outside PROPERTIES LABELS "window" TIMEOUT 180)
# A host that is slow to read the pipe never holds up the page's thread.
add_test(NAME window.calls.pipe-slow-host COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/pipe-slow-host.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(window.calls.pipe-slow-host PROPERTIES LABELS "window" TIMEOUT 180)
