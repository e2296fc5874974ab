# Catalogue window tests: the welcome screen and a cancelled picker in a fresh profile; folders added
# through the real picker, then kept, selected and read again after a restart; a package.json too
# large to read.
quill_window_test(window.project-catalogue.welcome welcome.js --timeout 60)
add_test(NAME window.project-catalogue.add-and-restart
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/restart.sh $<TARGET_FILE:quillmere-page-test>)
set_tests_properties(window.project-catalogue.add-and-restart PROPERTIES LABELS "window" TIMEOUT 300)
add_test(NAME window.project-catalogue.non-text-roots
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/non-text-roots.sh $<TARGET_FILE:quillmere-page-test>)
set_tests_properties(window.project-catalogue.non-text-roots PROPERTIES LABELS "window" TIMEOUT 200)
add_test(NAME window.project-catalogue.bun-lock
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/bun-lock.sh $<TARGET_FILE:quillmere-page-test>)
set_tests_properties(window.project-catalogue.bun-lock PROPERTIES LABELS "window" TIMEOUT 120)
add_test(NAME window.project-catalogue.huge-manifest
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/huge-manifest.sh $<TARGET_FILE:quillmere-page-test>)
set_tests_properties(window.project-catalogue.huge-manifest PROPERTIES LABELS "window" TIMEOUT 120)
