#pragma once

#include <gio/gio.h>
#include <memory>
#include <utility>

namespace quill::shell {

// One owner for every GLib type that is freed or unreferenced once: GUniquePtr<T> holds what a
// *_new, *_dup or *_finish call handed over (one reference, for ref-counted types) and frees it with
// the type's own function. GObjects are owned by GRefPtr instead. Another header adds a type with
// QUILL_DEFINE_GUNIQUE_DELETER (see GUniquePtrWebKit.h).
template<typename T>
struct GUniqueDeleter;

#define QUILL_DEFINE_GUNIQUE_DELETER(Type, free_function) \
    template<>                                            \
    struct GUniqueDeleter<Type> {                         \
        void operator()(Type* pointer) const              \
        {                                                 \
            if (pointer)                                  \
                free_function(pointer);                   \
        }                                                 \
    };

// char is memory from g_malloc (g_strdup, g_build_filename, g_file_get_contents ...); char* is a
// null-terminated array of such strings (g_strsplit, gtk_selection_data_get_uris ...).
QUILL_DEFINE_GUNIQUE_DELETER(char, g_free)
QUILL_DEFINE_GUNIQUE_DELETER(char*, g_strfreev)
QUILL_DEFINE_GUNIQUE_DELETER(GError, g_error_free)
QUILL_DEFINE_GUNIQUE_DELETER(GBytes, g_bytes_unref)
QUILL_DEFINE_GUNIQUE_DELETER(GVariant, g_variant_unref)
QUILL_DEFINE_GUNIQUE_DELETER(GVariantIter, g_variant_iter_free)
QUILL_DEFINE_GUNIQUE_DELETER(GUri, g_uri_unref)
QUILL_DEFINE_GUNIQUE_DELETER(GMainLoop, g_main_loop_unref)
QUILL_DEFINE_GUNIQUE_DELETER(GMainContext, g_main_context_unref)
QUILL_DEFINE_GUNIQUE_DELETER(GChecksum, g_checksum_free)
QUILL_DEFINE_GUNIQUE_DELETER(GDBusNodeInfo, g_dbus_node_info_unref)
QUILL_DEFINE_GUNIQUE_DELETER(GHashTable, g_hash_table_unref)
QUILL_DEFINE_GUNIQUE_DELETER(GDir, g_dir_close)
// The list cells only; what they point to belongs to someone else (adopt_gref_list in GRefPtr.h
// takes over a list of owned objects).
QUILL_DEFINE_GUNIQUE_DELETER(GList, g_list_free)

template<typename T>
using GUniquePtr = std::unique_ptr<T, GUniqueDeleter<T>>;

// For out-parameters: GUniqueOutPtr<GError> error; f(..., &error.out()); if (error) ... The slot
// frees what it holds, also when it is filled again.
template<typename T>
class GUniqueOutPtr {
public:
    GUniqueOutPtr() = default;
    GUniqueOutPtr(GUniqueOutPtr const&) = delete;
    GUniqueOutPtr& operator=(GUniqueOutPtr const&) = delete;
    ~GUniqueOutPtr() { reset(); }

    T*& out()
    {
        reset();
        return m_pointer;
    }
    T* get() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer; }
    GUniquePtr<T> release() { return GUniquePtr<T>(std::exchange(m_pointer, nullptr)); }

private:
    void reset() { GUniquePtr<T> { std::exchange(m_pointer, nullptr) }; }

    T* m_pointer { nullptr };
};

// The GError slot most GLib calls take last, with the message the page sees.
class GErrorSlot : public GUniqueOutPtr<GError> {
public:
    GError** out() { return &GUniqueOutPtr<GError>::out(); }
    char const* message() const { return get() ? get()->message : ""; }
};

using GCharPtr = GUniquePtr<char>;
using GErrorPtr = GUniquePtr<GError>;

} // namespace quill::shell
