#include <gtest/gtest.h>

#include "app/scene/MVRepaintArea.h"

namespace {

using Box = LBoundingBox2T<int>;

} // namespace

TEST(MVRepaintArea, BoxesApartStayApartAndMeetingOnesJoin)
{
    MVRepaintArea<int> area;
    area.Add(Box{0, 0, 10, 10});
    area.Add(Box{1000, 1000, 1010, 1010});
    ASSERT_EQ(area.GetCount(), 2u);
    // Overlapping the first, and touching it.
    area.Add(Box{5, 5, 20, 12});
    area.Add(Box{20, 0, 25, 3});
    ASSERT_EQ(area.GetCount(), 2u);
    EXPECT_EQ(area[0], (Box{0, 0, 25, 12}));
    EXPECT_EQ(area[1], (Box{1000, 1000, 1010, 1010}));
    // Near enough that one box costs less than two.
    area.Add(Box{30, 0, 40, 10});
    ASSERT_EQ(area.GetCount(), 2u);
    EXPECT_EQ(area[0], (Box{0, 0, 40, 12}));
    // Empty boxes ask for nothing.
    area.Add(Box{50, 50, 50, 60});
    area.Add(Box{70, 70, 60, 80});
    EXPECT_EQ(area.GetCount(), 2u);
    area.Clear();
    EXPECT_TRUE(area.IsEmpty());
}

TEST(MVRepaintArea, AFullAreaJoinsTheNearestAndAGrownBoxTakesInWhatItMeets)
{
    MVRepaintArea<int> area;
    for (int i = 0; i < 4; ++i)
        area.Add(Box{i * 1000, i * 1000, i * 1000 + 10, i * 1000 + 10});
    ASSERT_EQ(area.GetCount(), MVRepaintArea<int>::kCapacity);
    auto holds = [&area](const Box& b) {
        for (unsigned i = 0; i < area.GetCount(); ++i)
            if (area[i] == b)
                return true;
        return false;
    };
    // Far from all, nearest the third: it grows, nothing else does.
    area.Add(Box{2100, 2000, 2110, 2010});
    ASSERT_EQ(area.GetCount(), 4u);
    EXPECT_TRUE(holds(Box{2000, 2000, 2110, 2010}));
    EXPECT_TRUE(holds(Box{0, 0, 10, 10}));
    // A box over the first two: they and it become one.
    area.Add(Box{5, 5, 1005, 1005});
    ASSERT_EQ(area.GetCount(), 3u);
    EXPECT_TRUE(holds(Box{0, 0, 1010, 1010}));
    // Boxes at the pixel limits join without overflow.
    area.Add(Box{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30});
    ASSERT_EQ(area.GetCount(), 1u);
    EXPECT_EQ(area[0], (Box{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30}));
}
