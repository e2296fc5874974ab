# The main window never leaves the app's origin; web addresses go to the user's browser instead.
add_test(NAME window.shell.stays-on-origin
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/stays-on-origin.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR})
# A web link dragged from another program and dropped onto the window.
add_executable(quill-drag-source ${CMAKE_CURRENT_LIST_DIR}/DragSource.cpp)
target_link_libraries(quill-drag-source PRIVATE PkgConfig::GTK)
add_test(NAME window.shell.dropped-link
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/dropped-link.sh $<TARGET_FILE:quillmere-page-test> $<TARGET_FILE:quill-drag-source> ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(window.shell.stays-on-origin window.shell.dropped-link PROPERTIES LABELS "window" TIMEOUT 240)
# The real program's web process paints on the CPU without a GPU, and allocates with malloc.
add_test(NAME window.shell.web-process-environment COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/web-process-environment.sh $<TARGET_FILE:quillmere>)
set_tests_properties(window.shell.web-process-environment PROPERTIES LABELS "window" TIMEOUT 120)
# Calls travel by the web-process extension's pipe, and get the same answers as by the message handler.
add_test(NAME window.shell.pipe COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/pipe.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(window.shell.pipe PROPERTIES LABELS "window" TIMEOUT 180)
# What the host sets for WebKit's processes reaches neither a spawned program nor a launched application.
add_test(NAME window.shell.program-environment
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/program-environment.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(window.shell.program-environment PROPERTIES LABELS "window" TIMEOUT 180)
# The program keeps answering page calls by the pipe while outside processes crowd it with idle connections.
add_test(NAME window.shell.pipe-outside COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/pipe-outside.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(window.shell.pipe-outside PROPERTIES LABELS "window" TIMEOUT 180)
# A host that is slow to read the pipe never holds up the page's thread.
add_test(NAME window.shell.pipe-slow-host COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/pipe-slow-host.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(window.shell.pipe-slow-host PROPERTIES LABELS "window" TIMEOUT 180)
