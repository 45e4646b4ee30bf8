/*
 * Checks `KMoxGlobalSettings`, an object of fifteen properties covering axes, units, ambient
 * colour, the default camera and time. Typed readers ending in `Of` and writers starting with
 * `Store` sit over those properties. Readers derive their results: an axis convention, a length
 * unit, and a time mode in which a stored 0 resolves to the process-wide global mode. Original
 * up-axis values such as 7 and -3 read as -1. Since the global time mode and the data types are
 * shared state, the fixture resets both before each test and undoes them after.
 */
#include "core/KMoxGlobalSettings.h"

#include "core/KMoxDataType.h"
#include "core/TimeModeTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace moxsdk_2012_0
{
namespace
{

class KMoxGlobalSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterBuiltinDataTypes();
        ResetTimeState();
        settings_.reset(new KMoxGlobalSettings("TempGlobalSettings"));
    }
    void TearDown() override
    {
        settings_.reset();
        ResetTimeState();
        ClearDataTypes();
    }
    KMoxObjectPtr<KMoxGlobalSettings> settings_;
};

TEST_F(KMoxGlobalSettingsTest, PropertiesWithTheirCreationValues)
{
    struct Case
    {
        const char* name;
        const char* type;
        const char* value; // read back as text
    };
    // Properties must appear in exactly this order and number. Each value is read back as text, so
    // the ambient colour reads "0,0,0" and the time mode reads its item name.
    const Case cases[] = {
        {"UpAxis", "Integer", "1"},          {"UpAxisSign", "Integer", "1"},
        {"FrontAxis", "Integer", "2"},       {"FrontAxisSign", "Integer", "1"},
        {"CoordAxis", "Integer", "0"},       {"CoordAxisSign", "Integer", "1"},
        {"OriginalUpAxis", "Integer", "-1"}, {"OriginalUpAxisSign", "Integer", "1"},
        {"UnitScaleFactor", "Number", "1"},  {"OriginalUnitScaleFactor", "Number", "1"},
        {"AmbientColor", "Color", "0,0,0"},  {"DefaultCamera", "KString", "Producer Perspective"},
        {"TimeMode", "Enum", "Default"},     {"TimeSpanStart", "Time", "0"},
        {"TimeSpanStop", "Time", "0"},
    };
    ASSERT_EQ(settings_->GetPropertyCount(), static_cast<std::int32_t>(std::size(cases)));
    for (std::int32_t i = 0; i < settings_->GetPropertyCount(); ++i)
    {
        const Case& c = cases[i];
        const KMoxProperty p = settings_->GetProperty(i);
        EXPECT_EQ(p.GetName(), c.name);
        EXPECT_EQ(p.GetDataType(), FindDataType(c.type)) << c.name;
        EXPECT_EQ(p.GetOr(KString("?")), c.value) << c.name;
    }
    std::vector<std::string> items;
    // The time mode enum lists 16 items, from "Default" to "TimeModeCount".
    for (std::int32_t i = 0; i < settings_->TimeMode.GetEnumCount(); ++i)
        items.emplace_back(settings_->TimeMode.GetEnumItem(i).Data());
    EXPECT_EQ(items, (std::vector<std::string>{
                         "Default", "Frames120", "Frames100", "Frames60", "Frames50", "Frames48",
                         "Frames30", "Frames30_Drop", "NTSC_DropFrame", "NTSC_FullFrame", "PAL",
                         "Cinema", "Frames1000", "Cinema_ND", "Custom", "TimeModeCount"}));
}

TEST_F(KMoxGlobalSettingsTest, NewObjectAnswersTheDefaults)
{
    const KMoxAxisConvention axis = settings_->AxisConventionOf();
    EXPECT_EQ(axis, KMoxAxisConvention::AxisYUpRightHanded);
    EXPECT_EQ(axis.GetFrontAxis(), 2);
    EXPECT_EQ(settings_->LengthUnitOf(), KMoxLengthUnit(1.0, 1.0));
    EXPECT_EQ(settings_->LengthUnitOf().DisplayName(), "Centimeters");
    // The stored mode is `Default`, which resolves through the global mode; after
    // `ResetTimeState`, that global mode is `Frames30`.
    EXPECT_EQ(settings_->TimeModeOf(), TimeModes::Frames30);
    EXPECT_EQ(settings_->TimeSpanOf(), TimeSpan{});
    EXPECT_EQ(settings_->OriginalUpAxisOf(), -1);
    EXPECT_EQ(settings_->DefaultCameraOf(), "Producer Perspective");
}

TEST_F(KMoxGlobalSettingsTest, TimeModeZeroReadsAsTheGlobalMode)
{
    struct Case
    {
        TimeMode stored;
        TimeMode global;
        TimeMode expected;
    };
    // A non-zero stored mode is used as it is: 10 reads as PAL and 3 as `Frames60`, whatever the
    // global mode. Only 0 follows the global mode. The raw property always keeps the number
    // stored.
    const Case cases[] = {{10, TimeModes::Frames30, TimeModes::PAL},
                          {0, TimeModes::Frames30, TimeModes::Frames30},
                          {0, TimeModes::Cinema, TimeModes::Cinema},
                          {3, TimeModes::Cinema, TimeModes::Frames60}};
    for (const Case& c : cases)
    {
        SetGlobalTimeMode(c.global);
        settings_->StoreTimeMode(c.stored);
        EXPECT_EQ(settings_->TimeMode.GetOr(-1), c.stored);
        EXPECT_EQ(settings_->TimeModeOf(), c.expected) << c.stored << " " << c.global;
    }
}

TEST_F(KMoxGlobalSettingsTest, UnitsAndOriginalUpAxis)
{
    settings_->UnitScaleFactor.Set(2.54);
    // The scale factor 2.54 alone is enough for the unit to be named "Inches".
    EXPECT_EQ(settings_->LengthUnitOf().DisplayName(), "Inches");
    settings_->StoreLengthUnit(KMoxLengthUnit(2.54, 2.0));
    EXPECT_EQ(settings_->LengthUnitOf().GetScaleFactor(), 2.54);
    // The multiplier 2.0 given to `StoreLengthUnit` does not come back; the unit reports 1.0.
    EXPECT_EQ(settings_->LengthUnitOf().GetMultiplier(), 1.0);
    settings_->StoreOriginalLengthUnit(KMoxLengthUnit::Meters);
    EXPECT_EQ(settings_->OriginalLengthUnitOf(), KMoxLengthUnit::Meters);

    // Values 0 and 2 read back unchanged, while 7 and -3 read as -1.
    for (auto [stored, expected] : {std::pair{7, -1}, {0, 0}, {2, 2}, {-3, -1}})
    {
        settings_->OriginalUpAxis.Set(std::int32_t{stored});
        EXPECT_EQ(settings_->OriginalUpAxisOf(), expected) << stored;
    }
    // Storing a Z-up convention writes up axis 2 with sign 1 into the original up-axis pair.
    settings_->StoreOriginalUpAxis(KMoxAxisConvention::AxisZUpRightHanded);
    EXPECT_EQ(settings_->OriginalUpAxisOf(), 2);
    EXPECT_EQ(settings_->OriginalUpAxisSign.GetOr(0), 1);
}

TEST_F(KMoxGlobalSettingsTest, AxisPropertiesPassUnchecked)
{
    // Values written straight to the axis properties are not range-checked: 9 and -5 come back
    // through `AxisConventionOf`.
    settings_->UpAxis.Set(std::int32_t{9});
    settings_->CoordAxisSign.Set(std::int32_t{-5});
    const KMoxAxisConvention axis = settings_->AxisConventionOf();
    EXPECT_EQ(axis.GetUpAxis(), 9);
    EXPECT_EQ(axis.GetCoordAxisSign(), -5);
    // `StoreAxisConvention` writes the fields, so Z up gives up axis 2 and front sign -1.
    settings_->StoreAxisConvention(KMoxAxisConvention::AxisZUpRightHanded);
    EXPECT_EQ(settings_->UpAxis.GetOr(0), 2);
    EXPECT_EQ(settings_->FrontAxisSign.GetOr(0), -1);
}

TEST_F(KMoxGlobalSettingsTest, DefaultCameraNeedsAText)
{
    // Null and empty names are refused, and the camera stays as it was.
    EXPECT_FALSE(settings_->StoreDefaultCamera(nullptr));
    EXPECT_FALSE(settings_->StoreDefaultCamera(""));
    EXPECT_EQ(settings_->DefaultCameraOf(), "Producer Perspective");
    EXPECT_TRUE(settings_->StoreDefaultCamera("Camera1"));
    EXPECT_EQ(settings_->DefaultCameraOf(), "Camera1");
}

TEST_F(KMoxGlobalSettingsTest, RestoreDefaults)
{
    settings_->StoreAxisConvention(KMoxAxisConvention::AxisZUpRightHanded);
    settings_->UpAxis.Set(std::int32_t{0}); // the member still says Z up
    settings_->UnitScaleFactor.Set(100.0);
    settings_->OriginalUnitScaleFactor.Set(3.0);
    settings_->StoreAmbientColor({0.5, 0.5, 0.5});
    settings_->StoreDefaultCamera("Top");
    settings_->StoreTimeMode(TimeModes::PAL);
    settings_->StoreTimeSpan({KTime(5), KTime(6)});
    settings_->OriginalUpAxis.Set(std::int32_t{1});

    // Afterwards the axis properties again describe Z up, despite the raw write of 0 above. Units
    // become 1.0, the colour zero, the camera its default and the stored time mode 0. The time
    // span is compared as the exact pair below, and `OriginalUpAxis` is not touched.
    settings_->RestoreDefaults();
    EXPECT_EQ(settings_->AxisConventionOf(), KMoxAxisConvention::AxisZUpRightHanded);
    EXPECT_EQ(settings_->UnitScaleFactor.GetOr(0.0), 1.0);
    EXPECT_EQ(settings_->OriginalUnitScaleFactor.GetOr(0.0), 1.0);
    EXPECT_EQ(settings_->AmbientColorOf(), (KMoxVector3{0, 0, 0}));
    EXPECT_EQ(settings_->DefaultCameraOf(), "Producer Perspective");
    EXPECT_EQ(settings_->TimeMode.GetOr(-1), 0);
    EXPECT_EQ(settings_->TimeSpanOf(), (TimeSpan{KTime(0), KTime(46186158000)}));
    EXPECT_EQ(settings_->OriginalUpAxis.GetOr(0), 1) << "unchanged";
}

TEST_F(KMoxGlobalSettingsTest, CopyResolvesTheTimeMode)
{
    settings_->StoreAxisConvention(KMoxAxisConvention::AxisZUpRightHanded);
    settings_->StoreDefaultCamera("Side");
    settings_->StoreTimeMode(TimeModes::Default);
    settings_->StoreTimeSpan({KTime(1), KTime(2)});
    // The global mode is changed after the stored mode is set to `Default`; the copy picks it up
    // at copy time.
    SetGlobalTimeMode(TimeModes::PAL);

    KMoxObjectPtr<KMoxGlobalSettings> copy(new KMoxGlobalSettings("copy"));
    ASSERT_TRUE(copy->Copy(*settings_));
    EXPECT_EQ(copy->AxisConventionOf(), KMoxAxisConvention::AxisZUpRightHanded);
    EXPECT_EQ(copy->DefaultCameraOf(), "Side");
    // The copy holds the resolved PAL as its raw value, not 0.
    EXPECT_EQ(copy->TimeMode.GetOr(-1), TimeModes::PAL);
    EXPECT_EQ(copy->TimeSpanOf(), (TimeSpan{KTime(1), KTime(2)}));
    // Copying keeps the 16 enum items without adding more.
    EXPECT_EQ(copy->TimeMode.GetEnumCount(), 16);
}

TEST_F(KMoxGlobalSettingsTest, ValuesFromDefaultsAreKeptAndMissingOnesCreated)
{
    settings_->UnitScaleFactor.Set(2.54);
    KMoxObjectPtr<KMoxGlobalSettings> scene(new KMoxGlobalSettings("scene"));
    // With `settings_` as its defaults, `scene` reads 2.54 from it while holding no property
    // records of its own.
    ASSERT_TRUE(scene->SetDefaults(settings_.get()));
    EXPECT_EQ(scene->LengthUnitOf().GetScaleFactor(), 2.54);
    EXPECT_EQ(scene->GetOwnPropertyRecordCount(), 0u);
    scene->StoreTimeMode(TimeModes::Cinema);
    // A write to `scene` does not reach its defaults object.
    EXPECT_EQ(settings_->TimeModeOf(), TimeModes::Frames30);
    // `scene` is released first, while `settings_`, which it draws defaults from, still exists.
    scene.reset();
}

} // namespace
} // namespace moxsdk_2012_0
