# The Git token through the real page and a fresh Secret Service, across a restart.
add_test(NAME window.credentials.token-restart
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/token-restart.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/scripts/test-session)
set_tests_properties(window.credentials.token-restart PROPERTIES LABELS "window" TIMEOUT 180)
# A locked keyring: the read rejects instead of answering "no token" (a session of its own).
add_test(NAME window.credentials.token-locked
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/token-locked.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/scripts/test-session)
set_tests_properties(window.credentials.token-locked PROPERTIES LABELS "window" TIMEOUT 180)
# A keyring locked from the store's start: the read rejects as for one locked later.
add_test(NAME window.credentials.token-locked-from-start
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/token-locked-from-start.sh $<TARGET_FILE:quillmere-page-test> ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/scripts/test-session)
set_tests_properties(window.credentials.token-locked-from-start PROPERTIES LABELS "window" TIMEOUT 180)
quill_window_test(window.credentials.token-nul token-nul.js --timeout 60)
set_tests_properties(window.credentials.token-nul PROPERTIES RESOURCE_LOCK git-token-store)
# Reads racing writes that replace and remove the session store's one entry.
quill_window_test(window.credentials.token-while-written token-while-written.js --timeout 120)
set_tests_properties(window.credentials.token-while-written PROPERTIES RESOURCE_LOCK git-token-store)
