/*
 * Checks the defaults of a take summary, and that copying or assigning one duplicates its fields
 * and layer list while sharing its thumbnail by reference.
 */
#include "core/KMoxTakeSummary.h"

#include "core/KMoxThumbnail.h"

#include <gtest/gtest.h>

namespace moxsdk_2012_0
{
namespace
{

// A new summary is selected, has offsetMode 1, no current layer (-1) and no thumbnail.
TEST(KMoxTakeSummaryTest, NewSummaryHasTheDefaults)
{
    const KMoxTakeSummary take;
    EXPECT_TRUE(take.name.IsEmpty());
    EXPECT_TRUE(take.importName.IsEmpty());
    EXPECT_TRUE(take.description.IsEmpty());
    EXPECT_TRUE(take.select);
    EXPECT_EQ(take.localTimeSpan, TimeSpan{});
    EXPECT_EQ(take.referenceTimeSpan, TimeSpan{});
    EXPECT_EQ(take.offset, KTime(0));
    EXPECT_EQ(take.offsetMode, 1);
    EXPECT_TRUE(take.layers.empty());
    EXPECT_EQ(take.currentLayer, -1);
    EXPECT_EQ(take.GetThumbnail(), nullptr);
}

TEST(KMoxTakeSummaryTest, CopiesDuplicateEntriesAndShareTheThumbnail)
{
    KMoxObjectPtr<KMoxThumbnail> thumbnail(new KMoxThumbnail("t"));
    KMoxTakeSummary take;
    take.name = "Take 001";
    take.importName = "Take 001";
    take.description = "walk";
    take.select = false;
    take.localTimeSpan = {KTime(1), KTime(2)};
    take.referenceTimeSpan = {KTime(3), KTime(4)};
    take.offset = KTime(5);
    take.offsetMode = 0;
    take.layers.push_back({KString("Base"), 7});
    take.currentLayer = 0;
    take.SetThumbnail(thumbnail.get());

    KMoxTakeSummary copy(take);
    KMoxTakeSummary assigned;
    assigned = take;
    for (const KMoxTakeSummary* t : {&copy, &assigned})
    {
        EXPECT_EQ(t->name, "Take 001");
        EXPECT_EQ(t->description, "walk");
        EXPECT_FALSE(t->select);
        EXPECT_EQ(t->referenceTimeSpan.stop, KTime(4));
        EXPECT_EQ(t->offset, KTime(5));
        ASSERT_EQ(t->layers.size(), 1u);
        EXPECT_EQ(t->layers[0].id, 7);
        EXPECT_EQ(t->GetThumbnail(), thumbnail.get()) << "shared, not duplicated";
    }
    // Layers are held by value: renaming the copy's layer leaves the original's as Base.
    copy.layers[0].name = "Changed";
    EXPECT_EQ(take.layers[0].name, "Base");

    // Freeing the thumbnail through its owning pointer clears it in the original and the copy
    // alike.
    thumbnail.reset();
    EXPECT_EQ(take.GetThumbnail(), nullptr) << "a destroyed thumbnail is not left dangling";
    EXPECT_EQ(copy.GetThumbnail(), nullptr);
}

} // namespace
} // namespace moxsdk_2012_0
