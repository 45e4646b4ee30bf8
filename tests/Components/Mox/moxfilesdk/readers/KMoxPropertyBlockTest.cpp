/*
 * Checks ReadPropertyBlock, which reads one property block from the block a file is positioned in
 * and adds its entries to an object. Each Case writes a scene whose "Object" block holds a
 * property block of one kind, in every encoding. It reads the block back with the reader dialect
 * the case names, and its check lambda inspects the resulting object. The cases are run as a
 * value-parameterized suite named after each case. Two further tests cover blocks with nothing to
 * read, and an object whose class already defines the properties being read.
 */
#include "MoxSceneFiles.h"

#include "container/KMoxFile.h"
#include "core/KMoxBlob.h"
#include "core/KMoxDateTime.h"
#include "core/KMoxGlobalSettings.h"
#include "core/KMoxObject.h"
#include "io/KMoxObjectManager.h"
#include "readers/KMoxPropertyBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace moxsdk_2012_0;
using namespace moxtest;

namespace
{

// kind chooses the block that WritePropertyBlock writes, and dialect chooses the reader.
// keepSkippable is passed to ReadPropertyBlock as given, and check runs on the object after
// reading.
struct Case
{
    const char* name;
    BlockKind kind;
    PropertyBlockDialect dialect;
    bool keepSkippable;
    std::vector<Entry> entries;
    std::function<void(KMoxObject&)> check;
};

// Lets gtest print a case by its name instead of as raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

KString TypeNameOf(const KMoxProperty& property)
{
    return GetName(property.GetDataType());
}

// When Get fails, the failure is recorded with the property's name and a value-initialized T is
// returned, so the caller's comparison fails as well.
template <class T> T ValueOf(const KMoxProperty& property)
{
    T value{};
    EXPECT_TRUE(property.Get(value)) << property.GetName().Data();
    return value;
}

// Reads the minimum when minimum is true and the maximum otherwise, then converts the limit to T.
template <class T> T Limit(const KMoxProperty& property, bool minimum)
{
    KMoxValue limit;
    EXPECT_TRUE(minimum ? property.GetMinimum(limit) : property.GetMaximum(limit));
    T value{};
    EXPECT_TRUE(limit.Get(value));
    return value;
}

// Returns "<no blob>" when the property has no value or its value is not a blob, so a comparison
// fails with readable text.
std::string BlobText(const KMoxProperty& property)
{
    KMoxValue value;
    if (!property.GetValue(value) || !value.TryGet<KMoxBlob>())
        return "<no blob>";
    const auto bytes = value.TryGet<KMoxBlob>()->Bytes();
    return std::string(bytes.begin(), bytes.end());
}

constexpr auto V6 = PropertyBlockDialect::Version6;
constexpr auto V7 = PropertyBlockDialect::Version7;
constexpr std::uint16_t Animatable = KMoxPropertyFlags::Animatable;
constexpr std::uint16_t UserDefined = KMoxPropertyFlags::UserDefined;
constexpr std::uint16_t Animated = KMoxPropertyFlags::Animated;
constexpr std::uint16_t Hidden = KMoxPropertyFlags::Hidden;

// Built once on first call. It is a function so the table exists before INSTANTIATE_TEST_SUITE_P
// reads it.
const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"IntWithIntegerLabel",
         BlockKind::Properties70,
         V7,
         false,
         {{"UpAxis", "int", "Integer", "", {1}, {}}},
         [](KMoxObject& o)
         {
             const KMoxProperty p = o.FindProperty("UpAxis");
             ASSERT_TRUE(p);
             EXPECT_EQ(TypeNameOf(p), "Integer");
             EXPECT_EQ(ValueOf<std::int32_t>(p), 1);
             EXPECT_EQ(p.GetFlags(), 0);
         }},
        {"UnknownLabelResolvesThroughTheFileTypeName",
         BlockKind::Properties70,
         V7,
         false,
         {{"Weight", "double", "NoSuchLabel", "", {2.5}, {}}},
         [](KMoxObject& o)
         {
             const KMoxProperty p = o.FindProperty("Weight");
             ASSERT_TRUE(p);
             EXPECT_EQ(TypeNameOf(p), "Number");
             EXPECT_EQ(ValueOf<double>(p), 2.5);
         }},
        {"UnknownLabelResolvesThroughARegisteredTypeName",
         BlockKind::Properties70,
         V7,
         false,
         {{"Scale", "Number", "NoSuchLabel", "", {1.5}, {}}},
         [](KMoxObject& o)
         {
             const KMoxProperty p = o.FindProperty("Scale");
             ASSERT_TRUE(p);
             EXPECT_EQ(TypeNameOf(p), "Number");
             EXPECT_EQ(ValueOf<double>(p), 1.5);
         }},
        {"UnresolvableTypeIsSkippedAndTheNextEntryRead",
         BlockKind::Properties70,
         V7,
         false,
         {{"Odd", "NoSuchType", "", "", {1}, {}}, {"After", "int", "", "", {2}, {}}},
         [](KMoxObject& o)
         {
             EXPECT_FALSE(o.FindProperty("Odd"));
             EXPECT_EQ(ValueOf<std::int32_t>(o.FindProperty("After")), 2);
         }},
        {"BarNameWithoutParentCreatesNothing",
         BlockKind::Properties70,
         V7,
         false,
         {{"Missing|Child", "int", "", "AH", {3}, {}}, {"After", "int", "", "", {4}, {}}},
         [](KMoxObject& o)
         {
             EXPECT_EQ(o.GetPropertyCount(), 1);
             EXPECT_FALSE(o.FindProperty("Missing"));
             EXPECT_FALSE(o.FindProperty("Missing|Child"));
             EXPECT_EQ(ValueOf<std::int32_t>(o.FindProperty("After")), 4);
         }},
        {"BarNameUnderACompoundReadBeforeIt",
         BlockKind::Properties70,
         V7,
         false,
         {{"Group", "Compound", "", "", {}, {}}, {"Group|Child", "int", "", "", {3}, {}}},
         [](KMoxObject& o)
         {
             const KMoxProperty group = o.FindProperty("Group");
             ASSERT_TRUE(group);
             EXPECT_EQ(group.GetChildCount(), 1);
             EXPECT_EQ(ValueOf<std::int32_t>(o.FindProperty("Group|Child")), 3);
         }},
        {"UserEnumItemsSplitAtTilde",
         BlockKind::Properties70,
         V7,
         false,
         {{"Choice", "enum", "", "U", {1, std::string("a~b~c")}, {}}},
         [](KMoxObject& o)
         {
             const KMoxProperty p = o.FindProperty("Choice");
             ASSERT_EQ(p.GetEnumCount(), 3);
             EXPECT_EQ(p.GetEnumItem(0), "a");
             EXPECT_EQ(p.GetEnumItem(1), "b");
             EXPECT_EQ(p.GetEnumItem(2), "c");
             EXPECT_EQ(p.GetFlags(), UserDefined);
         }},
        {"UserEnumWithEmptyItemsHasNone",
         BlockKind::Properties70,
         V7,
         false,
         {{"Choice", "enum", "", "U", {0, std::string()}, {}}},
         [](KMoxObject& o) { EXPECT_EQ(o.FindProperty("Choice").GetEnumCount(), 0); }},
        {"LclTranslationAnimatableAndAnimated",
         BlockKind::Properties70,
         V7,
         false,
         {{"Lcl Translation", "Lcl Translation", "", "A+", {1.0, 2.0, 3.0}, {}}},
         [](KMoxObject& o)
         {
             const KMoxProperty p = o.FindProperty("Lcl Translation");
             ASSERT_TRUE(p);
             EXPECT_EQ(p.GetFlags(), Animatable | Animated);
             EXPECT_EQ(ValueOf<KMoxVector3>(p), (KMoxVector3{1.0, 2.0, 3.0}));
         }},
        {"Properties60TakesFlagsFromTheThirdValue",
         BlockKind::Properties60,
         V6,
         false,
         {{"Speed", "double", "", "AH", {4.5}, {}}},
         [](KMoxObject& o)
         {
             const KMoxProperty p = o.FindProperty("Speed");
             EXPECT_EQ(p.GetFlags(), Animatable | Hidden);
             EXPECT_EQ(ValueOf<double>(p), 4.5);
         }},
        {"Properties70InVersion6EntriesCarriesLabels",
         BlockKind::Properties70Old,
         V6,
         false,
         {{"Speed", "double", "Number", "A", {4.5}, {}}},
         [](KMoxObject& o)
         {
             const KMoxProperty p = o.FindProperty("Speed");
             EXPECT_EQ(p.GetFlags(), Animatable);
             EXPECT_EQ(ValueOf<double>(p), 4.5);
         }},
        {"SkippableEntryLeftOut",
         BlockKind::Properties60,
         V6,
         false,
         {{"Skipped", "int", "", "N", {7}, {}}, {"Shown", "int", "", "", {8}, {}}},
         [](KMoxObject& o)
         {
             EXPECT_FALSE(o.FindProperty("Skipped"));
             EXPECT_EQ(ValueOf<std::int32_t>(o.FindProperty("Shown")), 8);
         }},
        {"SkippableEntryKeptWhenAsked",
         BlockKind::Properties60,
         V6,
         true,
         {{"Skipped", "int", "", "N", {7}, {}}},
         [](KMoxObject& o) { EXPECT_EQ(ValueOf<std::int32_t>(o.FindProperty("Skipped")), 7); }},
        {"SkipLetterIsNothingInVersion7Entries",
         BlockKind::Properties70,
         V7,
         false,
         {{"Kept", "int", "", "N", {7}, {}}},
         [](KMoxObject& o) { EXPECT_EQ(ValueOf<std::int32_t>(o.FindProperty("Kept")), 7); }},
        {"Version7UserLimitsAreDoubles",
         BlockKind::Properties70,
         V7,
         false,
         {{"Amount", "double", "", "U", {0.5, 0.25, 2.0}, {}},
          {"Steps", "int", "", "U", {5, 1.0, 10.0}, {}},
          {"After", "int", "", "", {6}, {}}},
         [](KMoxObject& o)
         {
             const KMoxProperty amount = o.FindProperty("Amount");
             EXPECT_EQ(Limit<double>(amount, true), 0.25);
             EXPECT_EQ(Limit<double>(amount, false), 2.0);
             const KMoxProperty steps = o.FindProperty("Steps");
             EXPECT_EQ(ValueOf<std::int32_t>(steps), 5);
             EXPECT_EQ(Limit<std::int32_t>(steps, true), 1);
             EXPECT_EQ(Limit<std::int32_t>(steps, false), 10);
             EXPECT_EQ(ValueOf<std::int32_t>(o.FindProperty("After")), 6);
         }},
        {"Version6UserLimitsInTheValuesKind",
         BlockKind::Properties60,
         V6,
         false,
         {{"Steps", "int", "", "U", {5, 1, 10}, {}},
          {"Gain", "float", "", "U", {0.5f, 0.25f, 1.0f}, {}},
          {"Reach", "double", "", "U", {3.0, -1.0, 9.0}, {}}},
         [](KMoxObject& o)
         {
             const KMoxProperty steps = o.FindProperty("Steps");
             EXPECT_EQ(Limit<std::int32_t>(steps, true), 1);
             EXPECT_EQ(Limit<std::int32_t>(steps, false), 10);
             const KMoxProperty gain = o.FindProperty("Gain");
             EXPECT_EQ(ValueOf<float>(gain), 0.5f);
             EXPECT_EQ(Limit<float>(gain, true), 0.25f);
             EXPECT_EQ(Limit<float>(gain, false), 1.0f);
             const KMoxProperty reach = o.FindProperty("Reach");
             EXPECT_EQ(Limit<double>(reach, true), -1.0);
             EXPECT_EQ(Limit<double>(reach, false), 9.0);
         }},
        {"DateTimeStoredOnlyWhenItParses",
         BlockKind::Properties70,
         V7,
         false,
         {{"When", "DateTime", "", "", {std::string("24/12/2021 18:30:05.250")}, {}},
          {"Bad", "DateTime", "", "", {std::string("24/13/2021 18:30:05.250")}, {}}},
         [](KMoxObject& o)
         {
             const auto when = ValueOf<KMoxDateTime>(o.FindProperty("When"));
             EXPECT_EQ(when.year, 2021);
             EXPECT_EQ(when.month, 12);
             EXPECT_EQ(when.day, 24);
             EXPECT_EQ(when.millisecond, 250);
             KMoxDateTime bad{};
             o.FindProperty("Bad").Get(bad);
             EXPECT_EQ(bad.year, 0);
         }},
        {"BlobFromBinaryDataFieldsUpToItsSize",
         BlockKind::Properties70,
         V7,
         false,
         {{"Whole", "Blob", "", "", {5}, {"he", "llo"}},
          {"Cut", "Blob", "", "", {3}, {"hello"}},
          {"After", "int", "", "", {1}, {}}},
         [](KMoxObject& o)
         {
             EXPECT_EQ(BlobText(o.FindProperty("Whole")), "hello");
             EXPECT_EQ(BlobText(o.FindProperty("Cut")), "hel");
             EXPECT_EQ(ValueOf<std::int32_t>(o.FindProperty("After")), 1);
         }},
    };
    return cases;
}

// Each parameterized test gets its own manager and scratch folder.
class PropertyBlock : public ::testing::TestWithParam<Case>
{
protected:
    ManagerPtr manager{KMoxObjectManager::Create()};
    ScratchDir dir;
};

TEST_P(PropertyBlock, ReadsEntriesInBothEncodings)
{
    const Case& c = GetParam();
    for (const Encoding encoding : kEncodings)
    {
        SCOPED_TRACE(EncodingName(encoding));
        const std::string path = dir.File("block.mox");
        WriteScene(path, {7100, encoding, false, {}},
                   [&](KMoxFile& f) {
                       Block(f, "Object",
                             [&](KMoxFile& b) { WritePropertyBlock(b, c.kind, c.entries); });
                   });
        // Arrays are enabled before OpenRead so they apply when the version-7 file is opened.
        KMoxFile file;
        file.SetArraysEnabled(true);
        ASSERT_TRUE(file.OpenRead(KString(path))) << file.LastErrorText();
        // Positions the reader inside the "Object" block, which is where ReadPropertyBlock expects
        // to start.
        ASSERT_TRUE(file.BeginField("Object"));
        ASSERT_TRUE(file.EnterBlock());
        KMoxObjectPtr<KMoxObject> object(manager->Create<KMoxObject>("target"));
        ASSERT_TRUE(object);
        // The return value is checked here, and the case's check lambda judges what was read.
        EXPECT_TRUE(ReadPropertyBlock(file, *object, c.keepSkippable, c.dialect));
        c.check(*object);
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, PropertyBlock, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A block without a property block, and a block with only a dialect the reader does not know, both
// return true and add nothing. One object is used for both fields, so the final count of 0 covers
// both reads.
TEST(PropertyBlockAbsent, NoBlockOrAnotherDialectsBlockReadsAsNothingToDo)
{
    ManagerPtr manager{KMoxObjectManager::Create()};
    ScratchDir dir;
    const std::string path = dir.File("none.mox");
    // Default SceneOptions are used, since only the two blocks matter here.
    WriteScene(path, {},
               [](KMoxFile& f)
               {
                   Block(f, "Empty", [](KMoxFile& b) { b.WriteIntField("Version", 1); });
                   Block(f, "Old",
                         [](KMoxFile& b) {
                             WritePropertyBlock(b, BlockKind::Properties60,
                                                {{"Speed", "double", "", "", {1.0}, {}}});
                         });
               });
    KMoxFile file;
    file.SetArraysEnabled(true);
    ASSERT_TRUE(file.OpenRead(KString(path)));
    KMoxObjectPtr<KMoxObject> object(manager->Create<KMoxObject>("target"));
    for (const char* field : {"Empty", "Old"})
    {
        ASSERT_TRUE(file.BeginField(field));
        ASSERT_TRUE(file.EnterBlock());
        // The version-7 reader knows no "Properties60".
        EXPECT_TRUE(ReadPropertyBlock(file, *object, false, V7)) << field;
        // Leaving the block and ending the field lets the next BeginField find the sibling field.
        file.LeaveBlock();
        file.EndField();
    }
    EXPECT_EQ(object->GetPropertyCount(), 0);
}

} // namespace

// A class's object reads its properties through the class's shape; entries that say what the
// shape holds leave them alone, yet every value and flag reads as the block says, a negative
// zero included (it equals the default 0.0 in arithmetic, not in bits).
TEST(PropertyBlockOverShape, EntriesLikeTheDefaultsAndUnlikeThemReadAsWritten)
{
    // The entries mix values equal to the defaults with changed ones. They also include a hidden
    // flag, a negative zero and time mode 0.
    ManagerPtr manager{KMoxObjectManager::Create()};
    ScratchDir dir;
    const std::vector<Entry> entries = {
        {"UpAxis", "int", "Integer", "", {1}, {}},
        {"FrontAxis", "int", "Integer", "", {0}, {}},
        {"CoordAxis", "int", "Integer", "H", {0}, {}},
        {"UnitScaleFactor", "double", "Number", "", {-0.0}, {}},
        {"OriginalUnitScaleFactor", "double", "Number", "", {1.0}, {}},
        {"TimeMode", "enum", "", "", {0}, {}},
        {"DefaultCamera", "KString", "", "", {std::string("Camera01")}, {}},
    };
    for (const Encoding encoding : kEncodings)
    {
        SCOPED_TRACE(EncodingName(encoding));
        const std::string path = dir.File("settings.mox");
        WriteScene(path, {7100, encoding, false, {}},
                   [&](KMoxFile& f)
                   {
                       Block(f, "Settings",
                             [&](KMoxFile& b)
                             { WritePropertyBlock(b, BlockKind::Properties70, entries); });
                   });
        KMoxFile file;
        file.SetArraysEnabled(true);
        ASSERT_TRUE(file.OpenRead(KString(path))) << file.LastErrorText();
        ASSERT_TRUE(file.BeginField("Settings"));
        ASSERT_TRUE(file.EnterBlock());
        // Reads into a KMoxGlobalSettings, so the entries fill its predefined properties rather
        // than adding new ones.
        KMoxObjectPtr<KMoxGlobalSettings> settings(manager->Create<KMoxGlobalSettings>(""));
        ASSERT_TRUE(settings);
        ASSERT_TRUE(ReadPropertyBlock(file, *settings, false, V7));

        EXPECT_EQ(ValueOf<std::int32_t>(settings->UpAxis), 1);
        EXPECT_EQ(ValueOf<std::int32_t>(settings->FrontAxis), 0);
        EXPECT_EQ(ValueOf<std::int32_t>(settings->CoordAxis), 0);
        EXPECT_TRUE(settings->CoordAxis.GetFlag(KMoxPropertyFlags::Hidden));
        EXPECT_FALSE(settings->UpAxis.GetFlag(KMoxPropertyFlags::Hidden));
        // Because -0.0 == 0.0, only the sign bit shows that the written negative zero was kept.
        EXPECT_TRUE(std::signbit(ValueOf<double>(settings->UnitScaleFactor)));
        EXPECT_EQ(ValueOf<double>(settings->OriginalUnitScaleFactor), 1.0);
        EXPECT_EQ(ValueOf<KString>(settings->DefaultCamera), "Camera01");
        // A freshly created object gives the default time mode to compare against, so the test
        // needs no literal for it.
        KMoxObjectPtr<KMoxGlobalSettings> fresh(manager->Create<KMoxGlobalSettings>(""));
        ASSERT_TRUE(fresh);
        EXPECT_EQ(settings->TimeModeOf(), fresh->TimeModeOf()) << "the default mode, as written";
    }
}
