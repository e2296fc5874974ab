# The main window never leaves the app's origin; web addresses go to the user's browser instead.
add_test(NAME window.platform.stays-on-origin
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/stays-on-origin.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR})
# A web link dragged from another program and dropped onto the window.
add_executable(quill-drag-source ${CMAKE_CURRENT_LIST_DIR}/DragSource.cpp)
target_link_libraries(quill-drag-source PRIVATE PkgConfig::GTK)
add_test(NAME window.platform.dropped-link
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/dropped-link.sh $<TARGET_FILE:quillmere-page-test> $<TARGET_FILE:quill-drag-source> ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(window.platform.stays-on-origin window.platform.dropped-link PROPERTIES LABELS "window" TIMEOUT 240)
# The real program's web process paints on the CPU without a GPU, and allocates with malloc.
add_test(NAME window.platform.web-process-environment COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/web-process-environment.sh $<TARGET_FILE:quillmere>)
set_tests_properties(window.platform.web-process-environment PROPERTIES LABELS "window" TIMEOUT 120)
# What the host sets for WebKit's processes reaches neither a spawned program nor a launched application.
add_test(NAME window.platform.program-environment
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/program-environment.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(window.platform.program-environment PROPERTIES LABELS "window" TIMEOUT 180)
