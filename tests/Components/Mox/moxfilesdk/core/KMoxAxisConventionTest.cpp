/*
 * Checks `KMoxAxisConvention`, which stores six integers: the zero-based up, front and coordinate
 * axes, each with a sign. The constructor takes signed one-based codes for up and front plus a
 * handedness flag, where any non-zero value means left. From these it derives all six fields,
 * including the third axis and its sign. `FromFields` stores six raw values unchanged, and
 * `IsLeftHanded` and `UpVectorOf` read back from whatever the fields hold.
 */
#include "core/KMoxAxisConvention.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace moxsdk_2012_0
{
namespace
{

using Axis = KMoxAxisConvention;
using Fields = std::array<std::int32_t, 6>;
// Smallest `int32`, used as an out-of-range up code.
constexpr std::int32_t Lowest = std::numeric_limits<std::int32_t>::min();

// Gathers the fields in the order up, up sign, front, front sign, coordinate, coordinate sign, so
// one array comparison checks them all.
Fields FieldsOf(const Axis& a)
{
    return {a.GetUpAxis(),        a.GetUpAxisSign(), a.GetFrontAxis(),
            a.GetFrontAxisSign(), a.GetCoordAxis(),  a.GetCoordAxisSign()};
}

TEST(KMoxAxisConventionTest, ConstructorFillsAllSixFields)
{
    struct Case
    {
        const char* name;
        std::int32_t up, front, handedness;
        Fields fields;
        bool leftHanded;
    };
    // The front code picks between the two axes left over after up. With Y up, 2 picks Z; with Z
    // up, 1 picks X and 2 picks Y. The last case shows that codes outside the expected ranges
    // still yield a full set: `Lowest` reads as -Y up and 9 as X front.
    const Case cases[] = {
        {"Y up, Z front", 2, 2, Axis::RightHanded, {1, 1, 2, 1, 0, 1}, false},
        {"Z up, -Y front", 3, -2, Axis::RightHanded, {2, 1, 1, -1, 0, 1}, false},
        {"X up, Y front", 1, 1, Axis::RightHanded, {0, 1, 1, 1, 2, 1}, false},
        {"X up, Z front", 1, 2, Axis::RightHanded, {0, 1, 2, 1, 1, -1}, false},
        {"Z up, X front", 3, 1, Axis::RightHanded, {2, 1, 0, 1, 1, 1}, false},
        {"-Y up left-handed", -2, 2, Axis::LeftHanded, {1, -1, 2, 1, 0, 1}, true},
        {"Y up left-handed", 2, 2, Axis::LeftHanded, {1, 1, 2, 1, 0, -1}, true},
        {"any non-zero handedness is left", -3, -1, 7, {2, -1, 0, -1, 1, -1}, true},
        {"out-of-range codes", Lowest, 9, Axis::RightHanded, {1, -1, 0, 1, 2, 1}, false},
    };
    for (const Case& c : cases)
    {
        const Axis axis(c.up, c.front, c.handedness);
        EXPECT_EQ(FieldsOf(axis), c.fields) << c.name;
        EXPECT_EQ(axis.IsLeftHanded(), c.leftHanded) << c.name;
    }
}

TEST(KMoxAxisConventionTest, ConstantsAndDefault)
{
    EXPECT_EQ(FieldsOf(Axis::AxisYUpRightHanded), (Fields{1, 1, 2, 1, 0, 1}));
    EXPECT_EQ(FieldsOf(Axis::AxisZUpRightHanded), (Fields{2, 1, 1, -1, 0, 1}));
    EXPECT_EQ(Axis(), Axis::AxisYUpRightHanded);
    EXPECT_NE(Axis::AxisYUpRightHanded, Axis::AxisZUpRightHanded);

    Axis copy = Axis::AxisZUpRightHanded;
    EXPECT_EQ(copy, Axis::AxisZUpRightHanded);
    // Only the coordinate sign changes here, yet the convention now reads as left-handed. This
    // shows handedness is derived from the fields.
    copy.SetCoordAxisSign(-1);
    EXPECT_NE(copy, Axis::AxisZUpRightHanded);
    EXPECT_TRUE(copy.IsLeftHanded());
}

TEST(KMoxAxisConventionTest, UpVectorOf)
{
    struct Case
    {
        const char* name;
        Axis axis;
        std::int32_t code, sign;
    };
    // `UpVectorOf` returns the up axis as a one-based code and its sign. An up field of 7 or -1
    // reads as Y (code 2), but the stored sign is still reported.
    const Case cases[] = {
        {"Z up", Axis::AxisZUpRightHanded, 3, 1},
        {"Y up", Axis::AxisYUpRightHanded, 2, 1},
        {"-X up", Axis(-1, 1, 0), 1, -1},
        {"unknown up axis reads as Y", Axis::FromFields(7, -1, 0, 1, 2, 1), 2, -1},
        {"negative up axis reads as Y", Axis::FromFields(-1, 1, 0, 1, 2, 1), 2, 1},
    };
    for (const Case& c : cases)
    {
        std::int32_t sign = 0;
        EXPECT_EQ(c.axis.UpVectorOf(sign), c.code) << c.name;
        EXPECT_EQ(sign, c.sign) << c.name;
    }
}

TEST(KMoxAxisConventionTest, FieldsFromFilesAreKeptAsTheyAre)
{
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    const std::int32_t small = std::numeric_limits<std::int32_t>::min();
    // Extreme values survive unchanged, and `IsLeftHanded` still gives an answer for them.
    const Axis odd = Axis::FromFields(small, big, big, small, 5, 1);
    EXPECT_EQ(FieldsOf(odd), (Fields{small, big, big, small, 5, 1}));
    EXPECT_TRUE(odd.IsLeftHanded());
    EXPECT_FALSE(Axis::FromFields(small, 1, big, -1, 0, 1).IsLeftHanded());
}

} // namespace
} // namespace moxsdk_2012_0
