# Reveal from the real page against a file manager on a private session bus that records the call.
add_executable(quill-fake-file-manager ${CMAKE_CURRENT_LIST_DIR}/FakeFileManager.cpp)
target_include_directories(quill-fake-file-manager PRIVATE ${PROJECT_SOURCE_DIR}/host) # the GLib owners in shell/
target_link_libraries(quill-fake-file-manager PRIVATE PkgConfig::GIO)
add_test(NAME window.opener.reveal
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/reveal.sh $<TARGET_FILE:quillmere-page-test> $<TARGET_FILE:quill-fake-file-manager> ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(window.opener.reveal PROPERTIES LABELS "window" TIMEOUT 180)
add_test(NAME window.opener.links
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/links.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(window.opener.links PROPERTIES LABELS "window" TIMEOUT 120)
