#include "platform/DropTracker.h"

#include <gtest/gtest.h>

using namespace quill::shell;

namespace {

using Paths = std::vector<std::string>;

// Real drag contexts, as GDK makes them; no display is needed for the objects themselves.
GRefPtr<GdkDragContext> new_drag() { return adopt_gref(GDK_DRAG_CONTEXT(g_object_new(GDK_TYPE_DRAG_CONTEXT, nullptr))); }

TEST(DropTracker, ItemsKnownWhileHoveringAreAdmittedAtTheDrop)
{
    DropTracker drops;
    auto drag = new_drag();
    EXPECT_EQ(drops.data_received(drag.get(), { "/w/a" }), Paths {});
    EXPECT_EQ(drops.dropped(drag.get()), (Paths { "/w/a" }));
}

TEST(DropTracker, ItemsArrivingAfterTheDropAreAdmitted)
{
    DropTracker drops;
    auto drag = new_drag();
    EXPECT_EQ(drops.dropped(drag.get()), Paths {});
    EXPECT_EQ(drops.data_received(drag.get(), { "/w/a", "/w/b" }), (Paths { "/w/a", "/w/b" }));
}

// A drop without a file list (text into a field) must not leave a drop waiting: the next drag's
// hover-time items would be admitted although nothing was dropped.
TEST(DropTracker, AFolderOnlyHoveredAfterATextDropIsNotAdmitted)
{
    DropTracker drops;
    auto text = new_drag();
    EXPECT_EQ(drops.dropped(text.get()), Paths {});
    EXPECT_EQ(drops.data_received(text.get(), {}), Paths {});
    auto files = new_drag();
    EXPECT_EQ(drops.data_received(files.get(), { "/home/me" }), Paths {});
    EXPECT_EQ(drops.data_received(files.get(), { "/home/me" }), Paths {});
}

TEST(DropTracker, HoveringAnotherDragWhileADropWaitsAdmitsNothing)
{
    DropTracker drops;
    auto dropped = new_drag();
    auto hovering = new_drag();
    EXPECT_EQ(drops.dropped(dropped.get()), Paths {});
    EXPECT_EQ(drops.data_received(hovering.get(), { "/w/hovered" }), Paths {});
    EXPECT_EQ(drops.data_received(dropped.get(), { "/w/dropped" }), (Paths { "/w/dropped" }));
}

TEST(DropTracker, ADropIsAdmittedOnce)
{
    DropTracker drops;
    auto drag = new_drag();
    (void)drops.data_received(drag.get(), { "/w/a" });
    EXPECT_EQ(drops.dropped(drag.get()), (Paths { "/w/a" }));
    EXPECT_EQ(drops.data_received(drag.get(), { "/w/a" }), Paths {});
}

} // namespace
