#pragma once

#include <glib-object.h>
#include <memory>
#include <utility>

namespace quill::shell {

// Owns one reference of a GObject. adopt() takes over a reference the caller already owns (what
// *_new functions return); the constructor from a raw pointer adds one.
template<typename T>
class GRefPtr {
public:
    GRefPtr() = default;
    explicit GRefPtr(T* object)
        : m_object(object)
    {
        if (m_object)
            g_object_ref(m_object);
    }
    GRefPtr(GRefPtr const& other)
        : GRefPtr(other.m_object)
    {
    }
    GRefPtr(GRefPtr&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    {
    }
    GRefPtr& operator=(GRefPtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~GRefPtr()
    {
        if (m_object)
            g_object_unref(m_object);
    }

    static GRefPtr adopt(T* object)
    {
        GRefPtr owner;
        owner.m_object = object;
        return owner;
    }

    T* get() const { return m_object; }
    T* leak() { return std::exchange(m_object, nullptr); }
    explicit operator bool() const { return m_object; }

private:
    T* m_object { nullptr };
};

template<typename T>
GRefPtr<T> adopt_gref(T* object) { return GRefPtr<T>::adopt(object); }

struct GFreeDeleter {
    void operator()(void* pointer) const { g_free(pointer); }
};
struct GErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};

using GCharPtr = std::unique_ptr<char, GFreeDeleter>;
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// For out-parameters: GError* error = nullptr; f(&error); GErrorPtr owned(error);
class GErrorSlot {
public:
    ~GErrorSlot()
    {
        if (m_error)
            g_error_free(m_error);
    }
    GError** out() { return &m_error; }
    explicit operator bool() const { return m_error; }
    char const* message() const { return m_error ? m_error->message : ""; }
    GError* get() const { return m_error; }

private:
    GError* m_error { nullptr };
};

} // namespace quill::shell
