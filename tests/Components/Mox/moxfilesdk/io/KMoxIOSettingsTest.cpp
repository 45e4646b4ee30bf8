/*
 * Tests for KMoxIOSettings that build a fresh option tree per test from a new object manager and
 * check it through pipe-separated paths. The checks cover how paths resolve with or without the
 * root segment, the exact child order of the Import and Export branches, and each node's flags,
 * data type and default value. They also cover typed getters and setters with conversion and
 * fallbacks, and enumeration editing. The last test checks that several settings objects created
 * from one manager keep their values apart, even after one is destroyed or detached.
 */
#include "io/KMoxIOSettings.h"

#include "io/KMoxNativeReaderOptions.h"
#include "io/KMoxObjectManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace moxsdk_2012_0
{
namespace
{

// Short aliases for KMoxIOSettings' flag constants so the expected-flag tables stay readable;
// expected masks are built by or-ing them, for example G | B1 | B2.
constexpr std::uint16_t G = KMoxIOSettings::GroupFlag;
constexpr std::uint16_t B1 = KMoxIOSettings::FlagWhenB1Off;
constexpr std::uint16_t B2 = KMoxIOSettings::FlagWhenB2Off;

class KMoxIOSettingsTest : public ::testing::Test
{
protected:
    // Each test gets its own manager and settings object, so values changed by one test never leak
    // into the next; the assertion stops the test at once if Create returned null.
    void SetUp() override
    {
        manager_ = KMoxObjectManager::Create();
        settings_ = KMoxIOSettings::Create(*manager_);
        ASSERT_TRUE(settings_);
    }
    void TearDown() override { manager_->Destroy(); }

    // Collects the names of the direct children of the node at the path, in index order, so
    // comparing with a vector checks both the names and their order.
    std::vector<std::string> Children(const char* path) const
    {
        std::vector<std::string> names;
        const KMoxProperty node = settings_->FindOption(path);
        for (std::int32_t i = 0; i < node.GetChildCount(); ++i)
            names.emplace_back(node.GetChild(i).GetName().Data());
        return names;
    }

    KMoxObjectManager* manager_ = nullptr;
    KMoxIOSettings* settings_ = nullptr;
};

// The root segment "IOSRoot|" is optional but must be followed exactly by the pipe. A trailing
// pipe, a repeated root, a lowercase first segment or an empty path must not resolve.
TEST_F(KMoxIOSettingsTest, PathsWithAndWithoutTheRootPrefix)
{
    struct Case
    {
        const char* path;
        bool found;
    };
    const Case cases[] = {
        {"Import|IncludeGrp|Animation", true},
        {"IOSRoot|Import|IncludeGrp|Animation", true},
        {"IOSRootXImport|IncludeGrp|Animation", false},
        {"IOSRoot:Import|IncludeGrp|Animation", false},
        {"IOSRoot|", false},
        {"IOSRoot|IOSRoot|Import", false},
        {"import|IncludeGrp|Animation", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        // GetBool can stand for "found" here only because the one resolvable option, Animation,
        // holds true while the fallback is false.
        EXPECT_EQ(settings_->GetBool(c.path, false), c.found) << c.path;
        EXPECT_EQ(static_cast<bool>(settings_->FindOption(c.path)), c.found) << c.path;
    }
    // "IOSRoot" alone resolves to the root itself, and the root has exactly two children, Import
    // before Export.
    EXPECT_EQ(settings_->FindOption("IOSRoot"), settings_->GetRoot());
    EXPECT_EQ(settings_->GetRoot().GetName(), "IOSRoot");
    EXPECT_EQ(Children("IOSRoot"), (std::vector<std::string>{"Import", "Export"}));
}

// Pins the Import branch layout level by level; each list is compared in full, so any added,
// removed or reordered option fails the test.
TEST_F(KMoxIOSettingsTest, ImportBranchSkeleton)
{
    EXPECT_EQ(
        Children("Import"),
        (std::vector<std::string>{"FirstTimeRunNotice", "PlugInGrp", "PresetsGrp", "StatisticsGrp",
                                  "IncludeGrp", "AdvOptGrp", "MOXExtentionsSDK"}));
    EXPECT_EQ(
        Children("Import|IncludeGrp"),
        (std::vector<std::string>{"MergeMode", "MergeModeDescription", "OneClickMerge", "Geometry",
                                  "Animation", "CameraGrp", "LightGrp", "EmbedTexture"}));
    EXPECT_EQ(
        Children("Import|IncludeGrp|Animation"),
        (std::vector<std::string>{"ExtraGrp", "Deformation", "CurveFilter", "SamplingPanel"}));
    EXPECT_EQ(
        Children("Import|AdvOptGrp"),
        (std::vector<std::string>{"ExtractFolder", "UnitsGrp", "AxisConvGrp", "UI", "FileFormat"}));
    EXPECT_EQ(
        Children("Import|PlugInGrp"),
        (std::vector<std::string>{"PlugInUIWidth", "PlugInUIHeight", "PlugInUIXpos", "PlugInUIYpos",
                                  "PresetSelected", "UILIndex", "PluginProductFamily"}));
    EXPECT_EQ(
        Children("Import|AdvOptGrp|UnitsGrp"),
        (std::vector<std::string>{"ScaleConversion", "TotalUnitsScale", "DynamicScaleConversion",
                                  "UnitsSelector", "MasterScale", "UnitsScale"}));
    EXPECT_EQ(Children("Import|AdvOptGrp|UI"),
              (std::vector<std::string>{"ShowWarningsManager", "GenerateLogData",
                                        "PluginVersionsURL", "ShowUIMode"}));
}

// Export is not a copy of Import. It has no merge options, it has EmbedTextureGrp in place of
// EmbedTexture and an extra BakeComplexAnimation option, and its FileFormat has no Mox group.
TEST_F(KMoxIOSettingsTest, ExportBranchDiffers)
{
    EXPECT_EQ(Children("Export|IncludeGrp"),
              (std::vector<std::string>{"Geometry", "Animation", "CameraGrp", "LightGrp",
                                        "EmbedTextureGrp"}));
    EXPECT_EQ(Children("Export|IncludeGrp|Animation"),
              (std::vector<std::string>{"ExtraGrp", "BakeComplexAnimation", "Deformation",
                                        "CurveFilter", "SamplingPanel"}));
    EXPECT_EQ(Children("Export|AdvOptGrp"),
              (std::vector<std::string>{"UnitsGrp", "AxisConvGrp", "UI", "FileFormat"}));
    EXPECT_TRUE(settings_->GetBool("Export|IncludeGrp|Animation|BakeComplexAnimation", false));
    EXPECT_FALSE(settings_->FindOption("Export|IncludeGrp|EmbedTexture"));
    EXPECT_FALSE(settings_->FindOption("Export|AdvOptGrp|FileFormat|Mox"));
}

TEST_F(KMoxIOSettingsTest, GroupAndCreationFlags)
{
    struct Case
    {
        const char* path;
        std::uint16_t flags;
    };
    const std::uint16_t B3 = KMoxIOSettings::FlagWhenB3Off;
    (void)B3;
    const Case cases[] = {
        {"IOSRoot", G},
        {"Import", G},
        {"Import|FirstTimeRunNotice", G},
        {"Import|FirstTimeRunNotice|FirstTimeRunNotice", 0},
        {"Import|PlugInGrp", G | B1},
        {"Import|IncludeGrp|MergeModeDescription", B2},
        {"Import|IncludeGrp|OneClickMerge", B1 | B2},
        {"Import|IncludeGrp|EmbedTexture", G | B1 | B2},
        {"Import|IncludeGrp|Animation", 0},
        {"Import|AdvOptGrp|ExtractFolder", B1 | B2},
        {"Import|AdvOptGrp|AxisConvGrp", G | B1 | B2},
        {"Import|MOXExtentionsSDK", G | B1},
        {"Import|AdvOptGrp|FileFormat", G | B1 | B2},
        {"Import|AdvOptGrp|FileFormat|Mox", G},
        {"Import|AdvOptGrp|FileFormat|Mox|Model_Count", B1 | B2},
        {"Export", G},
        {"Export|IncludeGrp|EmbedTextureGrp", G},
        {"Export|AdvOptGrp|AxisConvGrp", G},
        {"Export|AdvOptGrp|FileFormat", G | B1 | B2},
    };
    // Flags are compared as whole masks, so a stray extra bit on any listed node fails, not just a
    // missing one.
    for (const Case& c : cases)
        EXPECT_EQ(settings_->FindOption(c.path).GetFlags(), c.flags) << c.path;
    // Animation starts with no flags (see the table above), so setting bit 4 leaves exactly 4; a
    // path that does not resolve makes SetOptionFlag return false.
    EXPECT_TRUE(settings_->SetOptionFlag("Import|IncludeGrp|Animation", 4, true));
    EXPECT_EQ(settings_->FindOption("Import|IncludeGrp|Animation").GetFlags(), 4);
    EXPECT_FALSE(settings_->SetOptionFlag("Import|Nothing", 4, true));
}

TEST_F(KMoxIOSettingsTest, OptionTypesAndValues)
{
    struct Case
    {
        const char* path;
        const char* type;
        const char* value;
    };
    const Case cases[] = {
        {"Import|FirstTimeRunNotice|FirstTimeRunNotice", "Warning", "*** Welcome! ***"},
        {"Import|PresetsGrp|Presets", "Presets", "<none>"}, // an enumeration without items
        {"Import|StatisticsGrp|Statistics", "Statistics", ""},
        {"Import|MOXExtentionsSDK|MOXExtentionsSDKWarning", "Warning",
         "Add your custom properties here."},
        {"Import|IncludeGrp|MergeMode", "Enum", "Add"},
        {"Import|IncludeGrp|MergeModeDescription", "KString", "---"},
        {"Import|IncludeGrp|OneClickMerge", "Bool", "false"},
        {"Import|IncludeGrp|Animation|Deformation", "Bool", "true"},
        {"Import|IncludeGrp|Animation|SamplingPanel|SamplingRateSelector", "Enum", "Scene"},
        {"Import|IncludeGrp|Animation|SamplingPanel|CurveFilterSamplingRate", "Number", "30"},
        {"Import|AdvOptGrp|ExtractFolder", "KString", ""},
        {"Import|IncludeGrp|EmbedTexture|EmbededMediaFolder", "KString", ""},
    };
    for (const Case& c : cases)
    {
        const KMoxProperty node = settings_->FindOption(c.path);
        ASSERT_TRUE(node) << c.path;
        EXPECT_EQ(node.GetDataType().GetName(), c.type) << c.path;
        // GetString turns every type into text, for example the Number 30 becomes "30" and a Bool
        // becomes "true" or "false".
        EXPECT_EQ(settings_->GetString(c.path, "<none>"), c.value) << c.path;
    }
}

// Getters convert between types: the Bool Animation reads as Int 1 and the Integer width reads as
// double 500.0. An unresolved path returns whatever fallback is passed, for every type.
TEST_F(KMoxIOSettingsTest, TypedAccessConvertsAndFallsBack)
{
    const char* animation = "Import|IncludeGrp|Animation";
    const char* rate = "Import|IncludeGrp|Animation|SamplingPanel|CurveFilterSamplingRate";
    const char* width = "Import|PlugInGrp|PlugInUIWidth";
    const char* missing = "Import|IncludeGrp|Nothing";

    EXPECT_EQ(settings_->GetInt(animation, -1), 1);
    EXPECT_EQ(settings_->GetDouble(width, 0.0), 500.0);
    EXPECT_EQ(settings_->GetTime(missing, KTime(42)), KTime(42));
    EXPECT_EQ(settings_->GetString(missing, "fallback"), "fallback");
    EXPECT_EQ(settings_->GetInt(missing, -7), -7);

    EXPECT_TRUE(settings_->SetDouble(rate, 24.0));
    EXPECT_EQ(settings_->GetDouble(rate, 0.0), 24.0);
    // The text "640" parses into the numeric width, but "wide" does not, so that call returns
    // false and the width keeps 640.
    EXPECT_TRUE(settings_->SetString(width, "640"));
    EXPECT_EQ(settings_->GetInt(width, 0), 640);
    EXPECT_FALSE(settings_->SetString(width, "wide")) << "a failed conversion changes nothing";
    EXPECT_EQ(settings_->GetInt(width, 0), 640);
    // Writing Int 0 into a Bool option makes it read back as false, even with a true fallback.
    EXPECT_TRUE(settings_->SetInt(animation, 0));
    EXPECT_FALSE(settings_->GetBool(animation, true));

    // What an option holds already may be written again; a default written back after
    // another value is the value again.
    const char* modelCount = "Import|AdvOptGrp|FileFormat|Mox|Model_Count";
    const char* takeName = "Import|AdvOptGrp|FileFormat|Mox|Current_Take_Name";
    const char* template_ = "Import|AdvOptGrp|FileFormat|Mox|Template";
    // Writing the default 0, then 3 twice, then 0 again must each report success, so repeating the
    // current value or restoring the default is not treated as failure; the same holds for strings
    // and bools below.
    EXPECT_TRUE(settings_->SetInt(modelCount, 0));
    EXPECT_TRUE(settings_->SetInt(modelCount, 3));
    EXPECT_TRUE(settings_->SetInt(modelCount, 3));
    EXPECT_EQ(settings_->GetInt(modelCount, -1), 3);
    EXPECT_TRUE(settings_->SetInt(modelCount, 0));
    EXPECT_EQ(settings_->GetInt(modelCount, -1), 0);
    EXPECT_TRUE(settings_->SetString(takeName, ""));
    EXPECT_TRUE(settings_->SetString(takeName, "Walk"));
    EXPECT_TRUE(settings_->SetString(takeName, "Walk"));
    EXPECT_EQ(settings_->GetString(takeName, "?"), "Walk");
    EXPECT_TRUE(settings_->SetBool(template_, false));
    EXPECT_TRUE(settings_->SetBool(template_, true));
    EXPECT_TRUE(settings_->GetBool(template_, false));
    // Every setter returns false on a path that does not resolve.
    EXPECT_FALSE(settings_->SetBool(missing, true));
    EXPECT_FALSE(settings_->SetTime(missing, KTime(1)));
    EXPECT_FALSE(settings_->SetString(missing, "x"));
}

// MergeMode starts at index 0 ("Add"). FindEnumItem matches item text exactly and is
// case-sensitive, returning -1 both for an unknown item and for an unknown path.
TEST_F(KMoxIOSettingsTest, EnumerationOperations)
{
    const char* merge = "Import|IncludeGrp|MergeMode";
    EXPECT_EQ(settings_->GetEnumIndex(merge, -1), 0);
    EXPECT_EQ(settings_->GetEnumText(merge, "none"), "Add");
    EXPECT_EQ(settings_->FindEnumItem(merge, "Update animation"), 2);
    EXPECT_EQ(settings_->FindEnumItem(merge, "update animation"), -1);
    EXPECT_EQ(settings_->FindEnumItem("Import|Nothing", "Add"), -1);

    EXPECT_TRUE(settings_->SetEnumIndex(merge, 1));
    EXPECT_EQ(settings_->GetEnumText(merge, "none"), "Add and update animation");
    // Index -1 is accepted and selects no item, so GetEnumText then returns its fallback;
    // SetString with an item's exact text selects that item, here index 2.
    EXPECT_TRUE(settings_->SetEnumIndex(merge, -1));
    EXPECT_EQ(settings_->GetEnumText(merge, "none"), "none") << "no item selected";
    EXPECT_TRUE(settings_->SetString(merge, "Update animation"));
    EXPECT_EQ(settings_->GetEnumIndex(merge, -1), 2);

    // After clearing, the index reads 0 although no item exists, so the text is the fallback. The
    // first added item gets index 0 and therefore becomes the selected text at once.
    EXPECT_TRUE(settings_->ClearEnumItems(merge));
    EXPECT_EQ(settings_->GetEnumIndex(merge, -1), 0);
    EXPECT_EQ(settings_->GetEnumText(merge, "none"), "none");
    EXPECT_EQ(settings_->AddEnumItem(merge, "Only"), 0);
    EXPECT_EQ(settings_->GetEnumText(merge, "none"), "Only");
    EXPECT_FALSE(settings_->ClearEnumItems("Import|Nothing"));
    EXPECT_EQ(settings_->GetEnumIndex("Import|Nothing", -3), -3);
}

// The Mox reader group's children are checked by position against this table, so their order
// matters. Each label is the name with underscores shown as spaces.
TEST_F(KMoxIOSettingsTest, MoxReaderGroup)
{
    struct Case
    {
        const char* name;
        const char* label;
        const char* type;
        const char* value;
    };
    const Case cases[] = {
        {"Current_Take_Name", "Current Take Name", "KString", ""},
        {"Model", "Model", "Bool", "true"},
        {"Texture", "Texture", "Bool", "true"},
        {"Material", "Material", "Bool", "true"},
        {"Link", "Link", "Bool", "true"},
        {"Shape", "Shape", "Bool", "true"},
        {"Gobo", "Gobo", "Bool", "true"},
        {"Animation", "Animation", "Bool", "true"},
        {"Character", "Character", "Bool", "true"},
        {"Global_Settings", "Global Settings", "Bool", "true"},
        {"Pivot", "Pivot", "Bool", "true"},
        {"Merge_Layer_and_Timewarp", "Merge Layer and Timewarp", "Bool", "false"},
        {"Template", "Template", "Bool", "false"},
        {"Constraint", "Constraint", "Bool", "true"},
        {"Password_Enable", "Password Enable", "Bool", "false"},
        {"Password", "Password", "KString", ""},
        {"Model_Count", "Model Count", "Integer", "0"},
        {"Device_Count", "Device Count", "Integer", "0"},
        {"Character_Count", "Character Count", "Integer", "0"},
        {"Actor_Count", "Actor Count", "Integer", "0"},
        {"Constraint_Count", "Constraint Count", "Integer", "0"},
        {"Media_Count", "Media Count", "Integer", "0"},
    };
    const KMoxProperty group = settings_->FindOption(KMoxNativeReaderOptions::Group);
    ASSERT_TRUE(group);
    EXPECT_EQ(group.GetLabel(), "Mox");
    // Asserting the count first keeps the loop below from indexing past the end of the table.
    ASSERT_EQ(group.GetChildCount(), static_cast<std::int32_t>(std::size(cases)));
    for (std::int32_t i = 0; i < group.GetChildCount(); ++i)
    {
        const Case& c = cases[i];
        const KMoxProperty option = group.GetChild(i);
        EXPECT_EQ(option.GetName(), c.name);
        EXPECT_EQ(option.GetLabel(), c.label) << c.name;
        EXPECT_EQ(option.GetDataType().GetName(), c.type) << c.name;
        EXPECT_EQ(option.GetOr(KString("?")), c.value) << c.name;
    }
    EXPECT_EQ(settings_->GetInt(KMoxNativeReaderOptions::ModelCount, -1), 0);
    EXPECT_EQ(settings_->GetString(KMoxNativeReaderOptions::CurrentTakeName, "x"), "");
}

// Settings made by one manager share one finished tree: what one of them changes, adds or
// reads must stay its own, before and after the others go away.
TEST_F(KMoxIOSettingsTest, SettingsOfOneManagerKeepTheirOwnValues)
{
    // Both settings objects come from the same manager. GetDefaults on either returns null, and
    // changes, added options and reads on one must not show up in the other.
    KMoxIOSettings* other = KMoxIOSettings::Create(*manager_);
    ASSERT_TRUE(other);
    EXPECT_EQ(settings_->GetDefaults(), nullptr) << "the shared tree is not a caller's to change";
    ASSERT_TRUE(settings_->SetInt(KMoxNativeReaderOptions::ModelCount, 7));
    ASSERT_TRUE(settings_->SetString(KMoxNativeReaderOptions::CurrentTakeName, "Walk"));
    const KMoxProperty added =
        settings_->AddOption(settings_->FindOption("Import|AdvOptGrp"), "Extra",
                             FindDataType("Integer"), "Extra", std::int32_t{3});
    ASSERT_TRUE(added);
    EXPECT_EQ(other->GetInt(KMoxNativeReaderOptions::ModelCount, -1), 0);
    EXPECT_EQ(other->GetString(KMoxNativeReaderOptions::CurrentTakeName, "x"), "");
    EXPECT_FALSE(other->FindOption("Import|AdvOptGrp|Extra"));

    // Destroying one settings object must not disturb the others. A settings object created
    // afterwards still sees the defaults, not settings_'s 7 or its added Extra option.
    other->Destroy();
    KMoxIOSettings* fresh = KMoxIOSettings::Create(*manager_);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->GetInt(KMoxNativeReaderOptions::ModelCount, -1), 0);
    EXPECT_FALSE(fresh->FindOption("Import|AdvOptGrp|Extra"));
    EXPECT_EQ(settings_->GetInt(KMoxNativeReaderOptions::ModelCount, -1), 7);
    EXPECT_EQ(settings_->GetInt("Import|AdvOptGrp|Extra", -1), 3);

    // Detached, the settings keep every value they read and changed.
    ASSERT_TRUE(fresh->SetDefaults(nullptr));
    // After SetDefaults(nullptr) detaches it, the object still answers from the values it already
    // had, including the whole Mox group.
    EXPECT_EQ(fresh->GetString(KMoxNativeReaderOptions::CurrentTakeName, "x"), "");
    EXPECT_TRUE(fresh->FindOption(KMoxNativeReaderOptions::Group));
    fresh->Destroy();
}

} // namespace
} // namespace moxsdk_2012_0
