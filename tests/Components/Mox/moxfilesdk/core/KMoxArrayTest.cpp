/*
 * Checks `KMoxArray`, a growable array that takes its allocator as a template argument. An empty
 * array holds no block; capacity starts at four elements and doubles when full, and `CapacityWord`
 * stays a quarter of the capacity. `Insert` clamps its position into the range 0 to `Count` and
 * returns the index it used. When growth fails, the call returns -1 and the count, capacity, block
 * and contents are left as they were. `GatedAllocator` makes growth fail on demand through a
 * static flag, and any test that closes the flag must reopen it.
 */
#include "core/KMoxArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace moxsdk_2012_0
{
namespace
{

// Grows only while the test allows it.
struct GatedAllocator
{
    // Shared by every array using this allocator. Left false, it would make growth fail in later
    // tests too.
    static inline bool allow = true;
    static void* Reallocate(void* block, std::size_t bytes) noexcept
    {
        // Returning null imitates a failed allocation. Otherwise the call is passed to the default
        // allocator.
        return allow ? KMoxArrayAllocator::Reallocate(block, bytes) : nullptr;
    }
    static void Free(void* block) noexcept { KMoxArrayAllocator::Free(block); }
};

// Copies the elements in order through `begin`/`end` so they can be compared with a vector.
std::vector<int> Contents(const KMoxArray<int>& array)
{
    return std::vector<int>(array.begin(), array.end());
}

TEST(KMoxArrayTest, EmptyArrayOwnsNoBlock)
{
    KMoxArray<int> array;
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(array.CapacityWord(), 0u);
    EXPECT_EQ(array.Data(), nullptr);
}

TEST(KMoxArrayTest, CapacityWordDoublesWhenFull)
{
    KMoxArray<int> array;
    // (elements after the insertion, capacity in elements)
    const std::vector<std::pair<int, std::size_t>> steps = {{1, 4},  {4, 4},   {5, 8},  {8, 8},
                                                            {9, 16}, {16, 16}, {17, 32}};
    int inserted = 0;
    for (const auto& [count, capacity] : steps)
    {
        for (; inserted < count; ++inserted)
        {
            // `Append` returns the new element's index, which equals the count before the call.
            ASSERT_EQ(array.Append(inserted), inserted);
        }
        EXPECT_EQ(array.Capacity(), capacity) << "after " << count << " elements";
        EXPECT_EQ(array.CapacityWord(), capacity / 4);
    }
}

TEST(KMoxArrayTest, InsertUsesTheClampedPositionAndMovesTheRest)
{
    struct Case
    {
        const char* name;
        std::int32_t position;
        std::int32_t used;
        std::vector<int> after;
    };
    // `used` is the position actually taken: -5 clamps to 0 and 40 clamps to `Count`, which is 3.
    // Elements from that position onward shift one place right.
    const Case cases[] = {
        {"front", 0, 0, {9, 1, 2, 3}},     {"middle", 2, 2, {1, 2, 9, 3}},
        {"end", 3, 3, {1, 2, 3, 9}},       {"beyond the end", 40, 3, {1, 2, 3, 9}},
        {"negative", -5, 0, {9, 1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        KMoxArray<int> array;
        for (int v : {1, 2, 3})
            array.Append(v);
        EXPECT_EQ(array.Insert(c.position, 9), c.used) << c.name;
        EXPECT_EQ(Contents(array), c.after) << c.name;
    }
}

TEST(KMoxArrayTest, FailedGrowthReturnsMinusOneAndKeepsTheArray)
{
    KMoxArray<int, GatedAllocator> array;
    // Four elements fill the initial capacity exactly, so the next insertion has to grow the
    // array.
    for (int v = 0; v < 4; ++v)
        array.Append(v);
    GatedAllocator::allow = false;
    const int* before = array.Data();
    EXPECT_EQ(array.Insert(1, 99), -1);
    EXPECT_EQ(array.Count(), 4);
    EXPECT_EQ(array.Capacity(), 4u);
    EXPECT_EQ(array.Data(), before);
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_EQ(array[v], v);
    }
    GatedAllocator::allow = true;
    // With the gate open again, the same insertion succeeds at index 1 and capacity doubles to 8.
    EXPECT_EQ(array.Insert(1, 99), 1);
    EXPECT_EQ(array.Capacity(), 8u);

    // An empty array whose first allocation fails also returns -1 and still owns no block.
    KMoxArray<int, GatedAllocator> empty;
    GatedAllocator::allow = false;
    EXPECT_EQ(empty.Append(1), -1);
    EXPECT_EQ(empty.Data(), nullptr);
    GatedAllocator::allow = true;
}

TEST(KMoxArrayTest, RemoveFindAndClear)
{
    KMoxArray<int> array;
    for (int v : {4, 5, 6, 5})
        array.Append(v);
    // `Find` returns the first match, so the duplicate 5 at index 3 is not reported.
    EXPECT_EQ(array.Find(5), 1);
    EXPECT_EQ(array.Find(7), -1);
    EXPECT_TRUE(array.RemoveAt(1));
    // After one removal the count is 3, so index 3 is out of range.
    EXPECT_FALSE(array.RemoveAt(3));
    EXPECT_FALSE(array.RemoveAt(-1));
    EXPECT_EQ(Contents(array), (std::vector<int>{4, 6, 5}));
    array.Clear();
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(array.CapacityWord(), 0u);
}

TEST(KMoxArrayTest, PointerElementsStayAligned)
{
    KMoxArray<double*> array;
    double value = 1.5;
    array.Append(&value);
    // The block must be aligned for the pointer element type before element 0 is read through it.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array.Data()) % alignof(double*), 0u);
    EXPECT_EQ(*array[0], 1.5);
}

} // namespace
} // namespace moxsdk_2012_0
