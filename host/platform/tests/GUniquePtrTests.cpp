/*
 * Tests the owning wrappers for GLib values: moving a GUniquePtr, refilling a GUniqueOutPtr, a
 * GErrorSlot filled by a failing call, and adopt_gref_list. Watched counts the runs of its GBytes'
 * free function, so each test can tell exactly how many references an owner dropped. The GObject
 * test uses weak references the same way to count finalizations.
 */
#include "platform/GRefPtr.h"
#include "platform/GUniquePtr.h"

#include <gtest/gtest.h>

using namespace quill::shell;

namespace {

// GBytes tells when it is freed, so it shows how often an owner drops its reference.
struct Watched {
    int frees { 0 };
    GBytes* make()
    {
        static char const data[] = "watched";
        // The free function receives this, so a Watched must outlive all the bytes it makes. The
        // static data is never freed; sizeof counts the closing NUL, 8 bytes.
        return g_bytes_new_with_free_func(data, sizeof data, [](gpointer self) { ++static_cast<Watched*>(self)->frees; }, this);
    }
};

} // namespace

TEST(GUniquePtr, DropsTheOneReferenceItHoldsOnce)
{
    Watched watched;
    {
        GUniquePtr<GBytes> bytes(watched.make());
        // After the move only one owner holds the bytes: nothing is freed until the scope ends,
        // and then exactly once.
        GUniquePtr<GBytes> moved = std::move(bytes);
        EXPECT_EQ(watched.frees, 0);
    }
    EXPECT_EQ(watched.frees, 1);

    GBytes* shared = watched.make();
    // With two references, reset drops only the wrapper's, so the free function waits for the
    // unref that follows.
    g_bytes_ref(shared);
    GUniquePtr<GBytes>(shared).reset();
    EXPECT_EQ(watched.frees, 1) << "a second reference keeps the bytes";
    g_bytes_unref(shared);
    EXPECT_EQ(watched.frees, 2);
}

TEST(GUniqueOutPtr, OwnsWhatACallStoresAndFreesItWhenFilledAgain)
{
    Watched watched;
    GUniqueOutPtr<GBytes> slot;
    slot.out() = watched.make();
    ASSERT_TRUE(slot);
    // Filling through out() a second time frees the value it held first, hence one free.
    slot.out() = watched.make();
    EXPECT_EQ(watched.frees, 1);
    GUniquePtr<GBytes> taken = slot.release();
    EXPECT_FALSE(slot);
    taken.reset();
    EXPECT_EQ(watched.frees, 2);
}

TEST(GErrorSlot, HoldsTheErrorOfAFailedCall)
{
    GErrorSlot error;
    GUniquePtr<char> contents;
    gchar* raw = nullptr;
    // error.out() gives the call its GError** slot; raw stays null on failure but is adopted all
    // the same.
    EXPECT_FALSE(g_file_get_contents("/nonexistent/quill-guniqueptr", &raw, nullptr, error.out()));
    contents.reset(raw);
    ASSERT_TRUE(error);
    EXPECT_TRUE(g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT));
    EXPECT_NE(std::string(error.message()).find("quill-guniqueptr"), std::string::npos);
}

TEST(GRefPtr, AdoptsAListOfOwnedObjectsInOrder)
{
    int finalized = 0;
    GList* list = nullptr;
    GObject* objects[] = { G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)), G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)) };
    for (auto* object : objects) {
        // The weak reference callback runs when the object is finalized, counting each one into
        // finalized.
        g_object_weak_ref(object, [](gpointer count, GObject*) { ++*static_cast<int*>(count); }, &finalized);
        list = g_list_append(list, object);
    }
    {
        auto adopted = adopt_gref_list<GObject>(list);
        ASSERT_EQ(adopted.size(), 2u);
        EXPECT_EQ(adopted[0].get(), objects[0]);
        EXPECT_EQ(adopted[1].get(), objects[1]);
        EXPECT_EQ(finalized, 0);
    }
    EXPECT_EQ(finalized, 2) << "each object's one reference is dropped with its owner";
    // A null GList is the empty list, so adopting it yields an empty vector.
    EXPECT_TRUE(adopt_gref_list<GObject>(nullptr).empty());
}
