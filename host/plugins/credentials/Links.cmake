# The token lives in the Secret Service; no other plug-in needs libsecret.
target_link_libraries(quill_plugin_credentials PRIVATE PkgConfig::SECRET)
