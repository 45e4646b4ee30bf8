/*
 * Checks the time-mode table and the lookups built on it: the order and columns of the rows, the
 * lookups by name, rate and legacy code, the writable Custom row, and the process-wide global mode
 * and display format. Several calls change shared state (Custom's rate and short name, the global
 * mode and format), so the fixture resets it before and after each test. The expected durations
 * times their rates come to 46186158000, exactly for rates such as 25 (× 1847446320) or 1000 (×
 * 46186158), so a frame's duration is that count divided by its rate.
 */
#include "core/TimeModeTable.h"

#include "core/KString.h"
#include "core/KTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace moxsdk_2012_0
{
namespace
{

using namespace TimeModes;

class TimeModeTableTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetTimeState(); }
    void TearDown() override { ResetTimeState(); }
};

// Rows are compared by index, so the order is checked too. Lookups that match several rows return
// the first, e.g. rate 29.97 gives NTSC_DropFrame and not NTSC_FullFrame.
TEST_F(TimeModeTableTest, RowsInSearchOrder)
{
    struct Row
    {
        TimeMode mode;
        double rate;
        const char* shortName;
        const char* longName;
        LegacyFrameRateCode code;
        // False where the legacy code resolves to another row: Frames48's code 3 gives Frames30,
        // and the 10 of Cinema_ND and Custom gives Frames30_Drop.
        bool mapsBack;
        std::int64_t duration;
    };
    const Row expected[] = {
        {Frames1000, 1000.0, "1000", "1000 fps", 11, true, 46186158},
        {Frames120, 120.0, "120", "120 fps", 8, true, 384884650},
        {Frames100, 100.0, "100", "100 fps", 7, true, 461861580},
        {Frames60, 60.0, "60", "60 fps", 6, true, 769769300},
        {Frames50, 50.0, "50", "50 fps", 5, true, 923723160},
        {Frames48, 48.0, "48", "48 fps", 3, false, 962211625},
        {Frames30, 30.0, "30", "30 fps", 3, true, 1539538600},
        {NTSC_DropFrame, 29.97002617, "29.97 drop", "NTSC Drop", 4, true, 1541078334},
        {NTSC_FullFrame, 29.97002617, "29.97 full", "NTSC Full", 9, true, 1541078334},
        {PAL, 25.0, "25", "PAL", 2, true, 1847446320},
        {Cinema, 24.0, "24", "24 fps", 1, true, 1924423250},
        {Frames30_Drop, 30.0, "30 Drop", "30 Drop", 10, true, 1539538600},
        {Cinema_ND, 23.976020936, "23.976", "23.976 fps", 10, false, 1926347917},
        {Custom, 12.5, "12.5", "Custom", 10, false, 3694892640},
    };
    const auto rows = TimeModeTableRows();
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const Row& e = expected[i];
        SCOPED_TRACE(e.longName);
        EXPECT_EQ(rows[i].mode, e.mode);
        // Rates are compared exactly, with no tolerance.
        EXPECT_EQ(rows[i].frameRate, e.rate);
        EXPECT_STREQ(rows[i].shortName.data(), e.shortName);
        EXPECT_STREQ(rows[i].longName, e.longName);
        EXPECT_EQ(rows[i].legacyCode, e.code);
        EXPECT_EQ(rows[i].legacyCodeMapsBack, e.mapsBack);
        EXPECT_EQ(rows[i].frameDuration, e.duration);
        // The per-mode accessors must agree with the row they read.
        EXPECT_EQ(FrameRateOfMode(e.mode), e.rate);
        EXPECT_STREQ(ShortNameOfMode(e.mode).Data(), e.shortName);
        EXPECT_EQ(LegacyCodeOfMode(e.mode), e.code);
    }
}

TEST_F(TimeModeTableTest, ModesWithoutARow)
{
    for (TimeMode mode : {Default, TimeModeCount, -1})
    {
        EXPECT_TRUE(ShortNameOfMode(mode).IsEmpty()) << mode;
        // Modes without a row fall back to code 3, the code Frames30 also has.
        EXPECT_EQ(LegacyCodeOfMode(mode), 3) << mode;
        EXPECT_EQ(FindTimeModeEntry(mode), nullptr) << mode;
    }
    // TimeModeCount falls back to 30 fps, but Default takes the global mode's rate: 30 at first,
    // then 25 once the global mode is PAL.
    EXPECT_EQ(FrameRateOfMode(TimeModeCount), 30.0);
    EXPECT_EQ(FrameRateOfMode(Default), 30.0);
    SetGlobalTimeMode(PAL);
    EXPECT_EQ(FrameRateOfMode(Default), 25.0);
    EXPECT_STREQ(TimeModeEnumName(Default), "Default");
    EXPECT_STREQ(TimeModeEnumName(NTSC_DropFrame), "NTSC_DropFrame");
    EXPECT_STREQ(TimeModeEnumName(TimeModeCount), "TimeModeCount");
    // A value past the named modes gives an empty string, not a null pointer.
    EXPECT_STREQ(TimeModeEnumName(16), "");
}

TEST_F(TimeModeTableTest, ModeOfName)
{
    struct Case
    {
        const char* text;
        TimeMode mode;
    };
    // Names match short or long names exactly and case-sensitively, so "pal" fails. Any unmatched
    // text gives Custom, and if it reads as an acceptable rate it also becomes Custom's rate and
    // short name.
    const Case cases[] = {
        {"PAL", PAL},
        {"25", PAL},
        {"30 Drop", Frames30_Drop},
        {"50", Frames50},
        {"NTSC Drop", NTSC_DropFrame},
        {"29.97 full", NTSC_FullFrame},
        {"24 fps", Cinema},
        {"Custom", Custom},
        {"12.5", Custom},
        {"pal", Custom},
        {"72", Custom},
        {"", Custom},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModeOfName(c.text), c.mode) << c.text;
    // A null pointer counts as no match.
    EXPECT_EQ(ModeOfName(static_cast<const char*>(nullptr)), Custom);
    // None of those texts is an acceptable custom rate.
    EXPECT_EQ(FrameRateOfMode(Custom), 12.5);

    EXPECT_EQ(ModeOfName("40"), Custom);
    EXPECT_EQ(FrameRateOfMode(Custom), 40.0);
    EXPECT_STREQ(ShortNameOfMode(Custom).Data(), "40");
    // A leading space is accepted, and "48.0" is stored as the rate 48.
    EXPECT_EQ(ModeOfName(" 48.0"), Custom);
    EXPECT_EQ(FrameRateOfMode(Custom), 48.0);
}

TEST_F(TimeModeTableTest, ModeOfFrameRateAndLegacyCodes)
{
    // Within the 0.001 tolerance the first matching row wins. 12.5 finds the Custom row because a
    // reset leaves Custom at 12.5.
    EXPECT_EQ(ModeOfFrameRate(29.97, 0.001), NTSC_DropFrame);
    EXPECT_EQ(ModeOfFrameRate(23.976, 0.001), Cinema_ND);
    EXPECT_EQ(ModeOfFrameRate(30.0, 0.001), Frames30);
    EXPECT_EQ(ModeOfFrameRate(12.5, 0.001), Custom);
    // No row within tolerance gives Default, not Custom, and so does NaN.
    EXPECT_EQ(ModeOfFrameRate(7.0, 0.001), Default);
    EXPECT_EQ(ModeOfFrameRate(std::nan(""), 0.001), Default);

    struct Case
    {
        LegacyFrameRateCode code;
        TimeMode mode;
    };
    // Code 0 has no row and resolves to Frames30, as 3 does.
    const Case cases[] = {{3, Frames30}, {10, Frames30_Drop}, {0, Frames30},
                          {1, Cinema},   {4, NTSC_DropFrame}, {11, Frames1000}};
    for (const Case& c : cases)
        EXPECT_EQ(ModeOfLegacyCode(c.code), c.mode) << c.code;
}

TEST_F(TimeModeTableTest, CustomFrameRate)
{
    struct Case
    {
        TimeMode row;
        double rate;
        bool accepted;
    };
    // Only the Custom row takes a new rate: PAL is refused even with its own rate of 25. Finite
    // positive rates such as 7 and 72 are refused as well. A refused rate leaves Custom at 12.5.
    const Case cases[] = {
        {Custom, 25.0, true},
        {Custom, 12.5, true},
        {Custom, 1000.0, true},
        {Custom, 46186158000.0, true},
        {Custom, 7.0, false},
        {Custom, 72.0, false},
        {Custom, 0.5, false},
        {Custom, -25.0, false},
        {Custom, std::numeric_limits<double>::infinity(), false},
        {Custom, std::nan(""), false},
        {PAL, 25.0, false},
    };
    for (const Case& c : cases)
    {
        // Each case starts from 12.5, so an accepted rate does not carry over into the next case.
        ResetTimeState();
        EXPECT_EQ(ApplyCustomFrameRate(c.row, c.rate), c.accepted) << c.rate;
        EXPECT_EQ(FrameRateOfMode(Custom), c.accepted ? c.rate : 12.5) << c.rate;
    }

    ASSERT_TRUE(ApplyCustomFrameRate(Custom, 25.0));
    EXPECT_STREQ(ShortNameOfMode(Custom).Data(), "25");
    // Custom's duration is recomputed from its rate, so at 25 it equals PAL's.
    EXPECT_EQ(FindTimeModeEntry(Custom)->frameDuration, 1847446320);
}

TEST_F(TimeModeTableTest, GlobalSettings)
{
    EXPECT_EQ(GetGlobalTimeMode(), Frames30);
    EXPECT_EQ(GetGlobalDisplayFormat(), TimeDisplayFormat::Frames);

    // Sets the global mode and Custom's rate in one call.
    SetGlobalTimeMode(Custom, 25.0);
    EXPECT_EQ(GetGlobalTimeMode(), Custom);
    EXPECT_EQ(FrameRateOfMode(Default), 25.0);
    KTime t;
    // With Default, the rate argument 100.0 is ignored and the global Custom rate of 25 decides
    // the result, PAL's frame duration.
    t.FromTimecode(0, 0, 0, 1, 0, Default, 100.0);
    EXPECT_EQ(t.Get(), 1847446320) << "the rate is used only for an explicit Custom";
    // A rate of 0.0 with an explicit Custom keeps the stored 25.
    t.FromTimecode(0, 0, 0, 1, 0, Custom, 0.0);
    EXPECT_EQ(t.Get(), 1847446320);

    // Neither value is taken as a global mode, so Custom stays.
    SetGlobalTimeMode(TimeModeCount);
    SetGlobalTimeMode(Default);
    EXPECT_EQ(GetGlobalTimeMode(), Custom);

    SetGlobalDisplayFormat(TimeDisplayFormat::Timecode);
    // UseGlobal is not taken as the global format, so Timecode stays.
    SetGlobalDisplayFormat(TimeDisplayFormat::UseGlobal);
    EXPECT_EQ(GetGlobalDisplayFormat(), TimeDisplayFormat::Timecode);

    // The reset also restores Custom's rate and short name.
    ResetTimeState();
    EXPECT_EQ(GetGlobalTimeMode(), Frames30);
    EXPECT_EQ(GetGlobalDisplayFormat(), TimeDisplayFormat::Frames);
    EXPECT_EQ(FrameRateOfMode(Custom), 12.5);
    EXPECT_STREQ(ShortNameOfMode(Custom).Data(), "12.5");
}

} // namespace
} // namespace moxsdk_2012_0
