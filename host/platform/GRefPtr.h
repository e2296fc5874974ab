#pragma once

#include "platform/GUniquePtr.h"

#include <glib-object.h>
#include <utility>
#include <vector>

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

// Takes over a list that owns its cells and one reference of each object in it (what
// secret_service_search_finish and the like hand over): the objects in list order, the cells freed.
template<typename T>
std::vector<GRefPtr<T>> adopt_gref_list(GList* list)
{
    GUniquePtr<GList> cells(list);
    std::vector<GRefPtr<T>> objects;
    for (GList* cell = list; cell; cell = cell->next)
        objects.push_back(adopt_gref(static_cast<T*>(cell->data)));
    return objects;
}

} // namespace quill::shell
