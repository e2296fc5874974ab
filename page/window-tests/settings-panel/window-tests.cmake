# The settings panel tells the user what it could not save. Both run with the project panel's
# helpers (its run.sh) and its fixture folders.
set(_settings_dir ${CMAKE_CURRENT_LIST_DIR})

# A full disk: a small tmpfs mounted over the profile and filled, so only as root (skipped otherwise).
add_test(NAME window.settings-panel.full-disk
    COMMAND bash ${_settings_dir}/full-disk.sh $<TARGET_FILE:quillmere-page-test>)
set_tests_properties(window.settings-panel.full-disk PROPERTIES LABELS "window" TIMEOUT 300 SKIP_RETURN_CODE 77)

# A locked keyring, in a test session of its own whose keyring it locks.
add_test(NAME window.settings-panel.token-locked
    COMMAND bash ${_settings_dir}/token-locked.sh $<TARGET_FILE:quillmere-page-test> ${PROJECT_SOURCE_DIR}/scripts/test-session)
set_tests_properties(window.settings-panel.token-locked PROPERTIES LABELS "window" TIMEOUT 200)

# No Secret Service on a session bus of its own.
add_test(NAME window.settings-panel.token-absent
    COMMAND bash ${_settings_dir}/token-absent.sh $<TARGET_FILE:quillmere-page-test>)
set_tests_properties(window.settings-panel.token-absent PROPERTIES LABELS "window" TIMEOUT 120)
