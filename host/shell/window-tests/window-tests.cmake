# The main window never leaves the app's origin; web addresses go to the user's browser instead.
add_test(NAME window.shell.stays-on-origin
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/stays-on-origin.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(window.shell.stays-on-origin PROPERTIES LABELS "window" TIMEOUT 240)
