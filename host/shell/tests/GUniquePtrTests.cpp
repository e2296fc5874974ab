/*
 * Checks that GUniquePtr and GUniqueOutPtr drop exactly the GLib references they own, using GBytes
 * whose free function counts frees. It also checks that GErrorSlot captures the GError of a
 * failing GLib call.
 */
#include "shell/GUniquePtr.h"

#include <gtest/gtest.h>

using namespace quill::shell;

namespace {

// GBytes tells when it is freed, so it shows how often an owner drops its reference.
struct Watched {
    int frees { 0 };
    GBytes* make()
    {
        static char const data[] = "watched";
        // The free function only counts, since the data is static; self is this Watched.
        return g_bytes_new_with_free_func(data, sizeof data, [](gpointer self) { ++static_cast<Watched*>(self)->frees; }, this);
    }
};

} // namespace

TEST(GUniquePtr, DropsTheOneReferenceItHoldsOnce)
{
    Watched watched;
    {
        GUniquePtr<GBytes> bytes(watched.make());
        // The move must leave exactly one owner, so leaving the scope frees the bytes once.
        GUniquePtr<GBytes> moved = std::move(bytes);
        EXPECT_EQ(watched.frees, 0);
    }
    EXPECT_EQ(watched.frees, 1);

    GBytes* shared = watched.make();
    g_bytes_ref(shared);
    // The temporary drops only its own reference; the extra reference keeps the bytes.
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
    // Filling the slot again frees what it held before.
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
    EXPECT_FALSE(g_file_get_contents("/nonexistent/quill-guniqueptr", &raw, nullptr, error.out()));
    contents.reset(raw);
    ASSERT_TRUE(error);
    EXPECT_TRUE(g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT));
    EXPECT_NE(std::string(error.message()).find("quill-guniqueptr"), std::string::npos);
}
