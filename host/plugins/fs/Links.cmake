# The scope splits and takes apart paths with the path plug-in's rules.
target_link_libraries(quill_plugin_fs PUBLIC quill_plugin_path)
