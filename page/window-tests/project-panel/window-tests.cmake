# Project panel window tests. Fixture programs named like the package managers come first on PATH
# and print how they were started; projects/ holds one fixture folder per package manager.
set(_panel_dir ${CMAKE_CURRENT_LIST_DIR})
set(_panel_projects ${_panel_dir}/fixtures/projects)
set(_panel_run bash ${_panel_dir}/run.sh $<TARGET_FILE:quillmere-page-test>)

add_test(NAME window.project-panel.actions
    COMMAND ${_panel_run} ${_panel_dir}/actions.js --timeout 170
        --pick ${_panel_projects}/npm-app --pick ${_panel_projects}/pnpm-app
        --pick ${_panel_projects}/yarn-app --pick ${_panel_projects}/bun-app)
set_tests_properties(window.project-panel.actions PROPERTIES LABELS "window" TIMEOUT 180
    ENVIRONMENT "PATH=${_panel_dir}/fixtures/bin:/usr/local/bin:/usr/bin:/bin")

# Without a bun on PATH, its start fails with the host's text.
add_test(NAME window.project-panel.absent-tool
    COMMAND ${_panel_run} ${_panel_dir}/actions.js --timeout 100 --pick ${_panel_projects}/bun-absent)
set_tests_properties(window.project-panel.absent-tool PROPERTIES LABELS "window" TIMEOUT 110
    ENVIRONMENT "PATH=${_panel_dir}/fixtures/bin-nobun:/usr/local/bin:/usr/bin:/bin")

# Typed commands, Stop with a grandchild, two projects at once, the editor taking the slot; then
# the recent list after a restart.
add_test(NAME window.project-panel.console-and-restart
    COMMAND bash ${_panel_dir}/restart.sh $<TARGET_FILE:quillmere-page-test>)
set_tests_properties(window.project-panel.console-and-restart PROPERTIES LABELS "window" TIMEOUT 200
    ENVIRONMENT "PATH=${_panel_dir}/fixtures/bin:/usr/local/bin:/usr/bin:/bin")

# Stop on a typed command whose daemon left the process group and keeps the output open.
add_test(NAME window.project-panel.stop-escaped
    COMMAND bash ${_panel_dir}/stop-escaped.sh $<TARGET_FILE:quillmere-page-test>)
set_tests_properties(window.project-panel.stop-escaped PROPERTIES LABELS "window" TIMEOUT 120)

# Clone and Push against git's http-backend behind lighttpd on 127.0.0.1, with basic authentication.
add_test(NAME window.project-panel.git
    COMMAND bash ${_panel_dir}/git.sh $<TARGET_FILE:quillmere-page-test>)
set_tests_properties(window.project-panel.git PROPERTIES LABELS "window" TIMEOUT 200)

# The settings overlay: folders with the duplicate test, the hidden remove button, fields, theme,
# language, closing only by backdrop, X or Done.
add_test(NAME window.settings-panel.overlay
    COMMAND ${_panel_run} ${_panel_dir}/settings.js --timeout 120
        --pick ${_panel_dir}/fixtures/folders/alpha --pick ${_panel_dir}/fixtures/folders/beta
        --pick ${_panel_dir}/fixtures/folders/alpha)
set_tests_properties(window.settings-panel.overlay PROPERTIES LABELS "window" TIMEOUT 130)

# A flood of output: every line in order, the newest in sight, only rows near the view in the page.
add_test(NAME window.project-panel.console-flood
    COMMAND ${_panel_run} ${_panel_dir}/console-flood.js --timeout 290 --pick ${_panel_projects}/npm-app)
set_tests_properties(window.project-panel.console-flood PROPERTIES LABELS "window" TIMEOUT 300)
add_test(NAME window.project-panel.console-keeps-up
    COMMAND ${_panel_run} ${_panel_dir}/console-keeps-up.js --timeout 120 --pick ${_panel_projects}/npm-app)
set_tests_properties(window.project-panel.console-keeps-up PROPERTIES LABELS "window" TIMEOUT 150)
# The floods take turns (window.shell.spawn-flood too): on two cores, side by side, each took
# several times as long as alone, near its time limit.
set_tests_properties(window.project-panel.console-flood window.project-panel.console-keeps-up
    PROPERTIES RESOURCE_LOCK output-flood)

# These write the one Git token entry of the session's Secret Service; one at a time.
set_tests_properties(window.project-panel.git window.settings-panel.overlay PROPERTIES RESOURCE_LOCK git-token-store)

# The console's rows laid out: the gap between rows only, times on one line, wrapped lines.
add_test(NAME window.project-panel.console-layout
    COMMAND ${_panel_run} ${_panel_dir}/console-layout.js --timeout 170 --pick ${_panel_projects}/npm-app)
set_tests_properties(window.project-panel.console-layout PROPERTIES LABELS "window" TIMEOUT 180)

# Two presses in one frame start one program.
add_test(NAME window.project-panel.double-press
    COMMAND ${_panel_run} ${_panel_dir}/double-press.js --timeout 120 --pick ${_panel_projects}/npm-app)
set_tests_properties(window.project-panel.double-press PROPERTIES LABELS "window" TIMEOUT 130
    ENVIRONMENT "PATH=${_panel_dir}/fixtures/bin:/usr/local/bin:/usr/bin:/bin")

# At 800x600: 16 scripts and a long path leave the console a few lines; recent commands in view; icons keep their size.
add_test(NAME window.project-panel.layout
    COMMAND ${_panel_run} ${_panel_dir}/layout.js --timeout 150
        --pick "${_panel_projects}/a-folder-whose-name-is-long-enough-to-be-cut/many-scripts-app-with-a-name-too-long-for-the-sidebar" --pick ${_panel_projects}/npm-app)
set_tests_properties(window.project-panel.layout PROPERTIES LABELS "window" TIMEOUT 160
    ENVIRONMENT "PATH=${_panel_dir}/fixtures/bin:/usr/local/bin:/usr/bin:/bin")

# Without a file manager on the bus, a failed reveal is a line in the project's console.
add_test(NAME window.project-panel.reveal-failed
    COMMAND ${_panel_run} ${_panel_dir}/reveal-failed.js --timeout 90 --pick ${_panel_dir}/fixtures/folders/alpha)
set_tests_properties(window.project-panel.reveal-failed PROPERTIES LABELS "window" TIMEOUT 100
    ENVIRONMENT "PATH=${_panel_dir}/fixtures/bin:/usr/local/bin:/usr/bin:/bin")
# Real projects from the create-vite templates at 800x600 in both languages: every action whole,
# title and path on one line, the command box in the window, readable recent commands.
add_test(NAME window.project-panel.template-layout
    COMMAND bash ${_panel_dir}/with-template-projects.sh $<TARGET_FILE:quillmere-page-test> ${_panel_dir}/template-layout.js --timeout 200)
set_tests_properties(window.project-panel.template-layout PROPERTIES LABELS "window" TIMEOUT 210)

# Keyboard focus with real keys: a focus mark on every control in every theme, the settings holding
# focus while open and giving it back, a name on every button. On a display of its own: another
# test's window opening on a shared one takes the focus away between a key and its check.
add_test(NAME window.project-panel.focus
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/test-session bash ${_panel_dir}/with-template-projects.sh $<TARGET_FILE:quillmere-page-test> ${_panel_dir}/focus.js --timeout 250)
set_tests_properties(window.project-panel.focus PROPERTIES LABELS "window" TIMEOUT 260)
