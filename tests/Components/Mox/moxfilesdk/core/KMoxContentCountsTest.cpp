/*
 * Checks `KMoxContentCounts`, an ordered list of name and count pairs. Items keep their insertion
 * order and duplicates. `ItemAt` leaves its outputs untouched for an out-of-range index, and
 * capacity grows 4, 8, 16. `InsertItem` clamps its position, and copying and assignment, including
 * self-assignment, reproduce the list. `Make` builds a list through `AppendItem`, and `ItemsOf`
 * reads it back, so the tests compare through these two helpers.
 */
#include "core/KMoxContentCounts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace moxsdk_2012_0
{
namespace
{

using Items = std::vector<std::pair<std::string, std::int32_t>>;

// Stops at the first false, which relies on `ItemAt` rejecting the index equal to `ItemCount`.
Items ItemsOf(const KMoxContentCounts& counts)
{
    Items items;
    KString name;
    std::int32_t count = 0;
    for (std::int32_t i = 0; counts.ItemAt(i, name, count); ++i)
        items.emplace_back(name.Data(), count);
    return items;
}

KMoxContentCounts Make(const Items& items)
{
    KMoxContentCounts counts;
    for (const auto& [name, count] : items)
        counts.AppendItem(name, count);
    return counts;
}

TEST(KMoxContentCountsTest, NewListIsEmpty)
{
    // A new list has no capacity, and a failed lookup leaves the sentinel name and count
    // untouched.
    const KMoxContentCounts counts;
    KString name("kept");
    std::int32_t count = 77;
    EXPECT_EQ(counts.ItemCount(), 0);
    EXPECT_FALSE(counts.ItemAt(0, name, count));
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(count, 77);
    EXPECT_EQ(counts.Capacity(), 0u);
}

TEST(KMoxContentCountsTest, ItemAtChecksTheIndex)
{
    const KMoxContentCounts counts = Make({{"Model", 3}, {"Material", 2}});
    struct Case
    {
        std::int32_t index;
        bool found;
        const char* name;
        std::int32_t count;
    };
    // Both -1 and 2, which is one past the last item, are rejected and leave the outputs as they
    // were.
    const Case cases[] = {{0, true, "Model", 3},
                          {1, true, "Material", 2},
                          {-1, false, "kept", 77},
                          {2, false, "kept", 77}};
    for (const Case& c : cases)
    {
        KString name("kept");
        std::int32_t count = 77;
        EXPECT_EQ(counts.ItemAt(c.index, name, count), c.found) << c.index;
        EXPECT_EQ(name, c.name) << c.index;
        EXPECT_EQ(count, c.count) << c.index;
    }
}

TEST(KMoxContentCountsTest, KeepsOrderAndDuplicates)
{
    const KMoxContentCounts counts = Make({{"Model", 1}, {"Texture", 4}, {"Model", 2}});
    EXPECT_EQ(ItemsOf(counts), (Items{{"Model", 1}, {"Texture", 4}, {"Model", 2}}));
}

TEST(KMoxContentCountsTest, CapacityGrowsFourEightSixteen)
{
    KMoxContentCounts counts;
    const std::vector<std::pair<int, std::size_t>> steps = {
        {1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}};
    int added = 0;
    for (const auto& [items, capacity] : steps)
    {
        for (; added < items; ++added)
        {
            // `AppendItem` returns the new item's index, which equals the number of items before
            // it.
            ASSERT_EQ(counts.AppendItem("Kind" + std::to_string(added), added), added);
        }
        EXPECT_EQ(counts.Capacity(), capacity) << items << " items";
    }
}

TEST(KMoxContentCountsTest, InsertUsesTheClampedPosition)
{
    KMoxContentCounts counts = Make({{"A", 1}, {"B", 2}});
    // Position 1 is in range and used as given. The 99 on the next line clamps to the count, which
    // is 3 after this insertion.
    EXPECT_EQ(counts.InsertItem(1, "X", 9), 1);
    EXPECT_EQ(counts.InsertItem(99, "Z", 8), 3);
    EXPECT_EQ(ItemsOf(counts), (Items{{"A", 1}, {"X", 9}, {"B", 2}, {"Z", 8}}));
}

TEST(KMoxContentCountsTest, Assignment)
{
    KMoxContentCounts target = Make({{"Old", 1}, {"Older", 2}});
    const KMoxContentCounts five =
        Make({{"Model", 1}, {"Material", 2}, {"Texture", 3}, {"Video", 4}, {"Model", 5}});
    // Five items replace the target's two.
    target = five;
    EXPECT_EQ(ItemsOf(target), ItemsOf(five));

    KMoxContentCounts& self = target;
    // Assigning the list to itself through a reference leaves all five items intact.
    target = self;
    EXPECT_EQ(ItemsOf(target), ItemsOf(five));

    const KMoxContentCounts copy(five);
    EXPECT_EQ(ItemsOf(copy), ItemsOf(five));
}

} // namespace
} // namespace moxsdk_2012_0
