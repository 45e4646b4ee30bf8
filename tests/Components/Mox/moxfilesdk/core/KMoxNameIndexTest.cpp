// Ids by name: the first of a name wins, names that share their length and first and last
// bytes (and so their hash) are still told apart, and the table grows past its first size.

#include "core/KMoxNameIndex.h"

#include <gtest/gtest.h>
#include <string>

using namespace moxsdk_2012_0;

TEST(KMoxNameIndex, FindsEveryNameAddedAndOnlyThose)
{
    KMoxNameIndex index;
    std::int32_t id = -1;
    EXPECT_FALSE(index.Find("anything", id));
    EXPECT_EQ(id, -1);

    EXPECT_TRUE(index.Add("UpAxis", 1));
    EXPECT_FALSE(index.Add("UpAxis", 2)) << "the first of a name wins";
    EXPECT_TRUE(index.Add("", 3));
    // Same length, same first and last eight bytes: the same hash, different names.
    EXPECT_TRUE(index.Add("Import|AdvOptGrp|A|Model_Count", 4));
    EXPECT_TRUE(index.Add("Import|AdvOptGrp|B|Model_Count", 5));
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(index.Add("Option" + std::to_string(i), 100 + i));

    const struct
    {
        const char* name;
        std::int32_t id;
    } expected[] = {{"UpAxis", 1},
                    {"", 3},
                    {"Import|AdvOptGrp|A|Model_Count", 4},
                    {"Import|AdvOptGrp|B|Model_Count", 5},
                    {"Option0", 100},
                    {"Option99", 199}};
    for (const auto& e : expected)
    {
        ASSERT_TRUE(index.Find(e.name, id)) << e.name;
        EXPECT_EQ(id, e.id) << e.name;
    }
    EXPECT_FALSE(index.Find("Import|AdvOptGrp|C|Model_Count", id));
    EXPECT_FALSE(index.Find("Option100", id));

    index.Clear();
    EXPECT_FALSE(index.Find("UpAxis", id));
}
