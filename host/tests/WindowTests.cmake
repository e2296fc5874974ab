# Window tests: JavaScript files run inside the real page by out/bin/quillmere-page-test.
#
#   quill_window_test(NAME SCRIPT [ARGS ...])
#
# registers the CTest test NAME (label "window") that runs the harness with SCRIPT (relative to the
# calling CMake file's folder, or absolute) and ARGS, e.g. --timeout 60 --pick ${dir}. It passes
# when the script returns (exit 0) and fails when the script throws or times out.
#
# Every `window-tests/` folder under host/ and every area folder under page/window-tests/ is
# collected: when it holds a window-tests.cmake, that file is included and registers its tests with
# quill_window_test (CMAKE_CURRENT_LIST_DIR is that folder); otherwise each *.js file in it becomes a
# test named window.<owner folder>.<file name>, run with no arguments. The page's window tests live
# outside page/src so that editing one does not rebuild the page.

function(quill_window_test name script)
    if(NOT IS_ABSOLUTE ${script})
        set(script ${CMAKE_CURRENT_LIST_DIR}/${script})
    endif()
    add_test(NAME ${name} COMMAND $<TARGET_FILE:quillmere-page-test> ${script} ${ARGN})
    set_tests_properties(${name} PROPERTIES LABELS "window" TIMEOUT 180)
endfunction()

macro(quill_collect_window_tests)
    file(GLOB_RECURSE _quill_window_test_files CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/host/*/window-tests/*.js ${PROJECT_SOURCE_DIR}/host/*/window-tests/window-tests.cmake
        ${PROJECT_SOURCE_DIR}/host/*/*/window-tests/*.js ${PROJECT_SOURCE_DIR}/host/*/*/window-tests/window-tests.cmake
        ${PROJECT_SOURCE_DIR}/page/window-tests/*/*.js ${PROJECT_SOURCE_DIR}/page/window-tests/*/window-tests.cmake)
    set(_quill_window_test_dirs "")
    foreach(_file ${_quill_window_test_files})
        if(_file MATCHES "/node_modules/")
            continue()
        endif()
        get_filename_component(_dir ${_file} DIRECTORY)
        list(APPEND _quill_window_test_dirs ${_dir})
    endforeach()
    list(REMOVE_DUPLICATES _quill_window_test_dirs)
    foreach(_dir ${_quill_window_test_dirs})
        if(EXISTS ${_dir}/window-tests.cmake)
            include(${_dir}/window-tests.cmake)
        else()
            # host/<area>/window-tests/ is named after <area>, page/window-tests/<area>/ too.
            get_filename_component(_owner ${_dir} NAME)
            if(_owner STREQUAL "window-tests")
                get_filename_component(_owner ${_dir} DIRECTORY)
                get_filename_component(_owner ${_owner} NAME)
            endif()
            file(GLOB _scripts ${_dir}/*.js)
            foreach(_script ${_scripts})
                get_filename_component(_name ${_script} NAME_WE)
                quill_window_test(window.${_owner}.${_name} ${_script})
            endforeach()
        endif()
    endforeach()
endmacro()
