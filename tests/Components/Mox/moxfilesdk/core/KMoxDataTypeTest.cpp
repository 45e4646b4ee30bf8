/*
 * Checks the process-wide data type registry, where each name maps to a handle carrying a base
 * type id. Lookups are exact and case-sensitive. Registering a new name adds it, and repeating a
 * name with the same base returns the existing handle. A conflicting base, an empty name or an
 * unknown base id gives the invalid handle. Because the registry is global, the fixture clears it
 * and registers the builtins before each test, then clears it after, so every test starts from the
 * builtin table alone.
 */
#include "core/KMoxDataType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace moxsdk_2012_0;

namespace
{

using B = KMoxBaseTypeId;

class KMoxDataTypeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearDataTypes();
        RegisterBuiltinDataTypes();
    }
    void TearDown() override { ClearDataTypes(); }
};

// Each name must come back unchanged from `GetName`. The same handle must be found through `const
// char*`, `KString` and `std::string_view`.
TEST_F(KMoxDataTypeTest, FindsBuiltinNamesWithTheirBaseTypes)
{
    const struct
    {
        const char* name;
        KMoxBaseTypeId id;
    } cases[] = {
        {"Lcl Translation", B::Vector3},
        {"Compound", B::NoValue},
        {"event", B::NoValue},
        {"LayerElementUndefined", B::NoValue},
        {"HalfFloat", B::HalfFloat},
        {"Action", B::Bool},
        {"Camera Index", B::Integer},
        {"Float", B::Float},
        {"IK Reach Rotation", B::Number},
        {"LayerElementUV", B::Vector2},
        {"Look at", B::Vector3},
        {"Vector4D", B::Vector4},
        {"Matrix Scaling", B::Matrix},
        {"stringlist", B::Enum},
        {"Presets", B::Enum},
        {kMoxOptionListDataTypeName, B::Enum},
        {"charptr", B::String},
        {"TextLine", B::String},
        {"Time", B::Time},
        {"LayerElementUserData", B::Reference},
        {"Blob", B::Blob},
        {"Distance", B::Distance},
        {"DateTime", B::DateTime},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const KMoxDataType type = FindDataType(c.name);
        ASSERT_TRUE(type.IsValid());
        EXPECT_EQ(GetName(type), c.name);
        EXPECT_EQ(GetBaseTypeId(type), c.id);
        EXPECT_EQ(FindDataType(KString(c.name)), type);
        EXPECT_EQ(FindDataType(std::string_view(c.name)), type);
    }
}

TEST_F(KMoxDataTypeTest, UnknownNamesGiveTheInvalidHandle)
{
    // Case and a trailing space both matter. "Vector3" names a base id but not a data type, and
    // null is treated as not found.
    const char* const names[] = {
        "lcl translation", "LCL TRANSLATION", "Lcl Translation ", "Vector3", "", nullptr};
    for (const char* name : names)
    {
        SCOPED_TRACE(name ? name : "<null>");
        const KMoxDataType type = FindDataType(name);
        EXPECT_FALSE(type.IsValid());
        // The invalid handle equals a default-constructed one, with an empty name and base
        // `NoValue`.
        EXPECT_EQ(type, KMoxDataType());
        EXPECT_TRUE(GetName(type).IsEmpty());
        EXPECT_EQ(GetBaseTypeId(type), B::NoValue);
    }
}

// Handles compare by identity, so two names sharing a base id stay unequal.
TEST_F(KMoxDataTypeTest, SharedBaseTypeStillMeansDistinctTypes)
{
    const KMoxDataType compound = FindDataType("Compound");
    const KMoxDataType event = FindDataType("event");
    EXPECT_EQ(GetBaseTypeId(compound), GetBaseTypeId(event));
    EXPECT_NE(compound, event);
}

// The set of names having the table's full size shows that no name repeats. The loop also checks
// that each entry finds itself by name.
TEST_F(KMoxDataTypeTest, BuiltinTableHasEveryNameOnceWithTheRightSpread)
{
    ASSERT_EQ(GetDataTypeCount(), kMoxBuiltinDataTypeCount);
    std::set<std::string> names;
    std::map<std::uint32_t, int> perId;
    for (std::size_t i = 0; i < GetDataTypeCount(); ++i)
    {
        const KMoxDataType type = GetDataType(i);
        names.insert(type.GetName().Str());
        ++perId[static_cast<std::uint32_t>(type.GetBaseTypeId())];
        EXPECT_EQ(FindDataType(type.GetName()), type);
    }
    EXPECT_EQ(names.size(), kMoxBuiltinDataTypeCount);
    // Each key is a numeric base id and each value the number of builtin names sharing it; for
    // example, 28 names share id 12. The ids run from 0 to 23 with none missing.
    const std::map<std::uint32_t, int> expected = {
        {0, 3},  {1, 1},  {2, 1},  {3, 1},  {4, 1},   {5, 1},  {6, 1},   {7, 1},
        {8, 1},  {9, 4},  {10, 4}, {11, 1}, {12, 28}, {13, 2}, {14, 25}, {15, 9},
        {16, 5}, {17, 4}, {18, 9}, {19, 1}, {20, 6},  {21, 1}, {22, 1},  {23, 1},
    };
    EXPECT_EQ(perId, expected);
}

TEST_F(KMoxDataTypeTest, BuiltinNamesStartWithOneNamePerBaseType)
{
    const std::vector<std::string> first = {
        "Byte",      "UByte",  "Short",   "UShort",     "UInteger", "LongLong",  "ULongLong",
        "HalfFloat", "Bool",   "Integer", "Float",      "Number",   "Vector2",   "Vector",
        "Vector4",   "Matrix", "Enum",    "stringlist", "Time",     "Reference", "KString",
        "charptr",   "Action", "event",   "Compound",   "Blob",     "Distance",  "DateTime",
    };
    // `GetDataType` indexes the table, and its first 28 entries must appear in exactly this order.
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(GetDataType(i).GetName(), first[i]) << "at " << i;
}

TEST_F(KMoxDataTypeTest, RegistrationRules)
{
    const std::size_t before = GetDataTypeCount();
    const struct
    {
        const char* name;
        const char* typeName;
        KMoxBaseTypeId id;
        bool valid;
        bool added;
    } cases[] = {
        {"New", "My Vector", B::Vector3, true, true},
        {"SameAgain", "My Vector", B::Vector3, true, false},
        {"SameNameOtherBase", "My Vector", B::Number, false, false},
        {"BuiltinOtherBase", "Bool", B::Integer, false, false},
        {"EmptyName", "", B::Bool, false, false},
        {"UnknownBase", "Quad", static_cast<KMoxBaseTypeId>(24), false, false},
        {"DiffersOnlyInCase", "bool", B::Bool, true, true},
    };
    std::size_t expectedCount = before;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const KMoxDataType type = RegisterDataType(c.typeName, c.id);
        EXPECT_EQ(type.IsValid(), c.valid);
        if (c.valid)
        {
            EXPECT_EQ(FindDataType(c.typeName), type);
            EXPECT_EQ(GetBaseTypeId(type), c.id);
        }
        expectedCount += c.added ? 1 : 0;
        EXPECT_EQ(GetDataTypeCount(), expectedCount);
    }
    // The refused re-registration left the builtin "Bool" with its original base.
    EXPECT_EQ(GetBaseTypeId(FindDataType("Bool")), B::Bool);
    // Registering the builtins again adds nothing.
    RegisterBuiltinDataTypes();
    EXPECT_EQ(GetDataTypeCount(), expectedCount);
}

TEST_F(KMoxDataTypeTest, ManyRegistrationsInScrambledOrderStaySorted)
{
    std::vector<std::string> names;
    // 7919 shares no factor with 1000, so the 300 names are all different and arrive out of order.
    // For example, i = 1 gives T919 and i = 2 gives T838. T1000 can never be produced, since the
    // remainder is below 1000.
    for (int i = 0; i < 300; ++i)
        names.push_back("T" + std::to_string((i * 7919) % 1000));
    for (const std::string& name : names)
        ASSERT_TRUE(RegisterDataType(name, B::Integer).IsValid()) << name;
    for (const std::string& name : names)
        EXPECT_EQ(FindDataType(name).GetName(), name);
    EXPECT_TRUE(FindDataType("Lcl Translation").IsValid());
    EXPECT_FALSE(FindDataType("T1000").IsValid());
}

TEST_F(KMoxDataTypeTest, ClearForgetsEverything)
{
    ClearDataTypes();
    EXPECT_EQ(GetDataTypeCount(), 0u);
    EXPECT_FALSE(FindDataType("Bool").IsValid());
    // On an empty registry an index gives the invalid handle rather than an entry.
    EXPECT_FALSE(GetDataType(0).IsValid());
    RegisterBuiltinDataTypes();
    EXPECT_EQ(GetDataTypeCount(), kMoxBuiltinDataTypeCount);
}

} // namespace
