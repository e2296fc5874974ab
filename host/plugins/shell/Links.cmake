# Links it has admitted open the opener's way.
target_link_libraries(quill_plugin_shell PUBLIC quill_plugin_opener)
# The plug-in's tests check spawn against the compiled capability set; their target exists only
# once the tests of this folder have been added, hence the deferred call.
cmake_language(DEFER CALL target_link_libraries quill_plugin_shell_tests PRIVATE quill_capabilities)

# The streaming benchmark (scripts/bench-spawn); built with everything else, never run by CTest.
add_executable(quill-bench-spawn ${CMAKE_CURRENT_LIST_DIR}/bench/SpawnBench.cpp)
target_link_libraries(quill-bench-spawn PRIVATE quill_plugin_shell)
