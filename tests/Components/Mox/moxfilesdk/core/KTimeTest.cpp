/*
 * Tests KTime, a signed 64-bit tick count, in its conversions to and from seconds, timecode in
 * each TimeMode, frame counts, residuals and text. Timecode parts are hours, minutes, seconds,
 * frames, fields of half a frame and a residual in hundredths of a frame. Formatting and parsing
 * depend on global time state, so the fixture resets it around every test. Unknown modes leave the
 * time and any outputs unchanged.
 */
#include "core/KTime.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace moxsdk_2012_0
{
namespace
{

using namespace TimeModes;

// The extremes stand for infinite time: Max shows as infinite, and both Min and Min + 1 show as
// minus infinite.
constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
// Ticks in one frame at 30 per second: 46186158000 ticks per second divided by 30.
constexpr std::int64_t Frame30 = 1539538600;
// Ticks in one NTSC frame; thirty of them make 46232350020, the one-second value the NTSC and
// Cinema_ND cases give.
constexpr std::int64_t FrameNtsc = 1541078334;

class KTimeTest : public ::testing::Test
{
protected:
    // Resets before and after each test, since tests such as FormatTimeInBothDisplayFormats change
    // the global display format, which would otherwise leak into later tests.
    void SetUp() override { ResetTimeState(); }
    void TearDown() override { ResetTimeState(); }
};

TEST_F(KTimeTest, SecondsConvertThroughTheTickRate)
{
    KTime t(KTime::TicksPerSecond);
    EXPECT_EQ(t.Get(), 46186158000);
    // At 46186158000 ticks per second, 1.5 s is 69279237000 ticks. Conversion truncates toward
    // zero, NaN gives 0 and values out of range clamp to the int64 limits; each case starts at 7
    // to show the old value is always replaced.
    EXPECT_DOUBLE_EQ(t.ToSecondsDouble(), 1.0);

    struct Case
    {
        const char* name;
        double seconds;
        std::int64_t ticks;
    };
    const Case cases[] = {
        {"one and a half", 1.5, 69279237000},
        {"truncates toward zero", -1e-11, 0},
        {"NaN", std::nan(""), 0},
        {"too large saturates", 1e300, Max},
        {"too small saturates", -1e300, Min},
    };
    for (const Case& c : cases)
    {
        KTime time(7);
        time.FromSecondsDouble(c.seconds);
        EXPECT_EQ(time.Get(), c.ticks) << c.name;
    }
}

TEST_F(KTimeTest, FromTimecodeFollowsEachMode)
{
    // Custom uses its rate when that allows at least one tick per frame: 25 per second gives
    // 1847446320 ticks a frame, while 0 or 1e12 falls back to the global setting, which gives a 30
    // per second frame here.
    struct Case
    {
        const char* name;
        std::int32_t h, m, s, frames, fields;
        TimeMode mode;
        double rate;
        std::int64_t ticks;
    };
    // A field adds half a frame: Frames30 frame 1 field 1 is 1.5 × 1539538600 = 2309307900, while
    // the Frames48 case gives exactly one frame, 962211625, so its field adds nothing. Cinema_ND
    // rounds the exact total with halves going up: one frame 1926347917.5 becomes 1926347918, two
    // frames are exactly 3852695835, one field 963173958.75 becomes 963173959.
    const Case cases[] = {
        {"Default is Frames30", 0, 0, 1, 2, 1, Default, 0, KTime::TicksPerSecond + 5 * Frame30 / 2},
        {"Frames30 fields", 0, 0, 0, 1, 1, Frames30, 0, 2309307900},
        {"PAL second", 0, 0, 1, 0, 0, PAL, 0, KTime::TicksPerSecond},
        {"Frames48 frame", 0, 0, 0, 1, 1, Frames48, 0, 962211625},
        {"Frames1000 hour", 1, 0, 0, 0, 0, Frames1000, 0, 3600 * KTime::TicksPerSecond},
        {"NTSC full hour", 1, 0, 0, 0, 0, NTSC_FullFrame, 0, 166436460072000},
        {"Cinema_ND second", 0, 0, 1, 0, 0, Cinema_ND, 0, 46232350020},
        {"Cinema_ND one frame", 0, 0, 0, 1, 0, Cinema_ND, 0, 1926347918},
        {"Cinema_ND two frames", 0, 0, 0, 2, 0, Cinema_ND, 0, 3852695835},
        {"Cinema_ND field", 0, 0, 0, 0, 1, Cinema_ND, 0, 963173959},
        {"Custom with a rate", 0, 0, 1, 1, 0, Custom, 25.0, KTime::TicksPerSecond + 1847446320},
        {"Custom without a rate uses the global row", 0, 0, 0, 1, 0, Custom, 0.0, Frame30},
        {"Custom rate too high to use", 0, 0, 0, 1, 0, Custom, 1e12, Frame30},
        {"NTSC drop minute 1 frame 2", 0, 1, 0, 2, 0, NTSC_DropFrame, 0, 2773941001200},
        {"drop frames 0 and 1 do not exist", 0, 1, 0, 0, 0, NTSC_DropFrame, 0, 2773941001200},
        {"30 drop ten minutes", 0, 10, 0, 0, 0, Frames30_Drop, 0, 17982 * Frame30},
        {"30 drop minute 1 second 1", 0, 1, 1, 0, 0, Frames30_Drop, 0, (1800 + 28) * Frame30},
        {"wraps without trapping", 2147483647, 2147483647, 2147483647, 2147483647, 2147483647,
         Frames30, 0, -6504247703520263660},
    };
    // Drop-frame labels skip frames 0 and 1 of each minute not divisible by ten: 0:01:00;02 is
    // frame 1800, so NTSC gives 1800 × 1541078334 = 2773941001200, and the skipped labels map to
    // that same frame. Ten minutes are 18000 - 9 × 2 = 17982 frames. Maximal int32 parts wrap
    // modulo 2^64.
    for (const Case& c : cases)
    {
        KTime t;
        t.FromTimecode(c.h, c.m, c.s, c.frames, c.fields, c.mode, c.rate);
        EXPECT_EQ(t.Get(), c.ticks) << c.name;
    }

    // Unknown modes, negative ones and the count itself included, keep the existing 123 ticks for
    // both setters.
    for (TimeMode unknown : {TimeModeCount, -1, 99})
    {
        KTime t(123);
        t.FromTimecode(0, 0, 1, 0, 0, unknown);
        EXPECT_EQ(t.Get(), 123) << unknown;
        t.FromTimecodeWithResidual(0, 0, 1, 0, 0, 50, unknown);
        EXPECT_EQ(t.Get(), 123) << unknown;
    }
}

TEST_F(KTimeTest, ResidualAddsHundredthsOfAFrameRoundedUp)
{
    // The residual adds hundredths of a frame, rounded up: 50 adds Frame30 / 2, 1 in NTSC adds
    // (1541078334 + 99) / 100 ticks, and a negative residual moves back from the given frame.
    KTime t;
    t.FromTimecodeWithResidual(0, 0, 0, 12, 0, 50, Frames30);
    EXPECT_EQ(t.Get(), 12 * Frame30 + Frame30 / 2);
    t.FromTimecodeWithResidual(0, 0, 0, 0, 0, 1, NTSC_FullFrame);
    EXPECT_EQ(t.Get(), (FrameNtsc + 99) / 100);
    t.FromTimecodeWithResidual(0, 0, 0, 0, 0, -30, Frames30);
    EXPECT_EQ(t.Get(), -461861579);
}

TEST_F(KTimeTest, ToTimecodeSplitsWithFlooredHours)
{
    struct Case
    {
        const char* name;
        std::int64_t ticks;
        TimeMode mode;
        std::array<std::int64_t, 6> parts; // hours, minutes, seconds, frames, fields, residual
    };
    // Hours are floored so the other parts stay non-negative: one frame before zero is
    // -1:59:59.29. The residual counts hundredths of the whole frame even when a field is set, so
    // a third of a frame before zero is frame 29, field 1, residual 66. Frames48 reports no field
    // for a half frame.
    const Case cases[] = {
        {"NTSC drop minute 1", 2773941001200, NTSC_DropFrame, {0, 1, 0, 2, 0, 0}},
        {"30 drop ten minutes", 17982 * Frame30, Frames30_Drop, {0, 10, 0, 0, 0, 0}},
        {"one frame before zero", -Frame30, Frames30, {-1, 59, 59, 29, 0, 0}},
        {"a third of a frame before zero", -513179533, Frames30, {-1, 59, 59, 29, 1, 66}},
        {"a frame and a half", 2309307900, Frames30, {0, 0, 0, 1, 1, 50}},
        {"Cinema_ND second", 46232350020, Cinema_ND, {0, 0, 1, 0, 0, 0}},
        {"residual without fields", 962211625 + 962211625 / 2 + 1, Frames48, {0, 0, 0, 1, 0, 50}},
        {"1:02:03 at 120", (3723LL * 120 + 7) * 384884650, Frames120, {1, 2, 3, 7, 0, 0}},
        {"smallest value", Min, Frames30, {-55473, 48, 0, 13, 1, 54}},
        {"largest value", Max, Frames1000, {55472, 11, 59, 548, 0, 51}},
    };
    for (const Case& c : cases)
    {
        std::array<std::int64_t, 6> p{};
        ASSERT_TRUE(KTime(c.ticks).ToTimecode(p[0], p[1], p[2], p[3], p[4], p[5], c.mode))
            << c.name;
        EXPECT_EQ(p, c.parts) << c.name;
    }

    std::array<std::int64_t, 6> untouched{9, 9, 9, 9, 9, 9};
    auto& u = untouched;
    // An unknown mode returns false and leaves every output as it was.
    EXPECT_FALSE(KTime(5).ToTimecode(u[0], u[1], u[2], u[3], u[4], u[5], TimeModeCount));
    EXPECT_EQ(untouched, (std::array<std::int64_t, 6>{9, 9, 9, 9, 9, 9}));
}

TEST_F(KTimeTest, DropFrameNumberingRoundTripsOverTwentyMinutes)
{
    // For 40000 frames either side of zero, over 22 minutes at 30 per second, each frame must get
    // a label that is not a skipped one and convert back to exactly its own ticks.
    for (TimeMode mode : {Frames30_Drop, NTSC_DropFrame})
    {
        const std::int64_t d = mode == Frames30_Drop ? Frame30 : FrameNtsc;
        for (std::int64_t index = -40000; index < 40000; ++index)
        {
            std::int64_t h = 0, m = 0, s = 0, f = 0, fi = 0, r = 0;
            ASSERT_TRUE(KTime(index * d).ToTimecode(h, m, s, f, fi, r, mode));
            // A skipped label is frame 0 or 1 in second 0 of a minute not divisible by ten.
            const bool dropped = m % 10 != 0 && s == 0 && f < 2;
            ASSERT_FALSE(dropped) << "frame " << index;
            KTime back;
            back.FromTimecode(static_cast<std::int32_t>(h), static_cast<std::int32_t>(m),
                              static_cast<std::int32_t>(s), static_cast<std::int32_t>(f), 0, mode);
            ASSERT_EQ(back.Get(), index * d) << "frame " << index;
        }
    }
}

TEST_F(KTimeTest, FrameCountAndResidual)
{
    // -1.5 frames: with true the total count truncates toward zero to -1; with false it gives the
    // frame within the floored second, 28, since the time is one second back plus 28.5 frames; the
    // residual is the half frame, 50. Unknown modes give 0, and one tick per frame at Max gives
    // Max.
    const KTime t(-3 * Frame30 / 2);
    EXPECT_EQ(t.FrameCount(true, Frames30), -1);
    EXPECT_EQ(t.FrameCount(false, Frames30), 28);
    EXPECT_EQ(t.Residual(Frames30), 50);
    EXPECT_EQ(t.FrameCount(true, TimeModeCount), 0);
    EXPECT_EQ(t.Residual(TimeModeCount), 0);
    EXPECT_EQ(KTime(10LL * 1847446320).FrameCount(true, Custom, 25.0), 10);
    EXPECT_EQ(KTime(Max).FrameCount(true, Custom, 46186158000.0), Max);
}

TEST_F(KTimeTest, FormatTimeInBothDisplayFormats)
{
    const auto TC = TimeDisplayFormat::Timecode;
    const auto FR = TimeDisplayFormat::Frames;
    struct Case
    {
        const char* name;
        std::int64_t ticks;
        int elements;
        TimeMode mode;
        TimeDisplayFormat format;
        const char* text;
    };
    // 1:02:03 plus 4 frames at 30 per second.
    const std::int64_t oneTwoThree = (3723 * 30 + 4) * Frame30;
    // Elements 1 to 4 show hours in three digits, minutes, seconds and frames; 5 adds '*' when a
    // field is set and 6 the residual in brackets, while 0, 7 or an unknown mode give empty text.
    // Timecode shows dashes for infinity only from five elements, and with four, Max prints its
    // numbers. In Frames format a negative count gets "- " in front, and with five or six elements
    // a positive infinity gets two blanks in that place.
    const Case cases[] = {
        {"hours", oneTwoThree, 1, Frames30, TC, "001"},
        {"hours and minutes", oneTwoThree, 2, Frames30, TC, "001:02"},
        {"to seconds", oneTwoThree, 3, Frames30, TC, "001:02:03"},
        {"to frames", oneTwoThree, 4, Frames30, TC, "001:02:03.04"},
        {"negative", -Frame30, 4, Frames30, TC, "-01:59:59.29"},
        {"infinite", Max, 5, Frames30, TC, "---:--:--.--"},
        {"infinite with residual", Max, 6, Frames30, TC, "---:--:--.-- (--)"},
        {"minus infinite", Min + 1, 5, Frames30, TC, "- ---:--:--.--"},
        {"smallest value", Min, 6, Frames30, TC, "- ---:--:--.-- (--)"},
        {"infinite shown as numbers below five", Max, 4, Frames1000, TC, "55472:11:59.548"},
        {"half frame marked", 2309307900, 5, Frames30, TC, "000:00:00.01*"},
        {"half frame residual", 2309307900, 6, Frames30, TC, "000:00:00.01 (50)"},
        {"whole frame unmarked", Frame30, 5, Frames30, TC, "000:00:00.01"},
        {"no elements", Frame30, 0, Frames30, TC, ""},
        {"too many elements", Frame30, 7, Frames30, TC, ""},
        {"unknown mode", Frame30, 4, TimeModeCount, TC, ""},
        {"frames", 12 * Frame30, 1, Frames30, FR, "12"},
        {"negative frames", -12 * Frame30, 4, Frames30, FR, "- 12"},
        {"frames marked", 2309307900, 5, Frames30, FR, "1*"},
        {"frames residual", 2309307900, 6, Frames30, FR, "1 (50)"},
        {"just before zero", -513179533, 6, Frames30, FR, "- 0 (66)"},
        {"frames infinite short", Max, 3, Frames30, FR, "---"},
        {"frames minus infinite short", Min + 1, 4, Frames30, FR, "---"},
        {"frames infinite", Max, 5, Frames30, FR, "  ---"},
        {"frames minus infinite", Min, 5, Frames30, FR, "- ---"},
        {"frames infinite residual", Max, 6, Frames30, FR, "  --- (--)"},
        {"frames minus infinite residual", Min + 1, 6, Frames30, FR, "- --- (--)"},
        {"frames no elements", Frame30, 0, Frames30, FR, ""},
        {"frames too many elements", Frame30, 7, Frames30, FR, ""},
        {"frames unknown mode", Frame30, 1, 99, FR, ""},
        {"global format is frames", 12 * Frame30, 1, Frames30, TimeDisplayFormat::UseGlobal, "12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KTime(c.ticks).FormatTime(c.elements, c.mode, c.format), c.text) << c.name;

    // After the fixture reset the global format is Frames, as the UseGlobal case shows; once it is
    // Timecode, the call without a format follows it.
    SetGlobalDisplayFormat(TimeDisplayFormat::Timecode);
    EXPECT_EQ(KTime(oneTwoThree).FormatTime(4, Default), "001:02:03.04");
}

TEST_F(KTimeTest, FormatTimeStaysWithinItsBuffer)
{
    // One tick per frame gives the longest frame count there is.
    const KTime longest(Min + 2);
    const double oneTickRate = 46186158000.0;
    EXPECT_EQ(longest.FormatTime(6, Custom, TimeDisplayFormat::Frames, oneTickRate),
              "- 9223372036854775806 (00)");

    std::array<char, 16> buffer{};
    buffer.fill('#');
    // The buffer form writes at most size - 1 characters plus a NUL: size 8 gives seven characters
    // and leaves buffer[8] untouched, and size 1 gives only the NUL.
    longest.FormatTime(buffer.data(), 8, 6, Custom, TimeDisplayFormat::Frames, oneTickRate);
    EXPECT_STREQ(buffer.data(), "- 92233");
    EXPECT_EQ(buffer[8], '#');

    char one = '#';
    KTime(Frame30).FormatTime(&one, 1, 4, Frames30, TimeDisplayFormat::Timecode);
    EXPECT_EQ(one, '\0');
}

TEST_F(KTimeTest, ParseTimeReadsFrames)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::int64_t ticks;
    };
    // One decimal is tenths and a bracket holds hundredths; longer fractions keep two digits, so
    // 12.345 is 12.34 frames, 18474463200 + 523443124 = 18997906324. "-0 (70)" lands where a
    // residual of -30 from zero does. Eighteen digits wrap on overflow, while nineteen characters
    // or text without a number keep the old 77.
    const Case cases[] = {
        {"whole frames", "12", 12 * Frame30},
        {"leading blanks", "  12", 12 * Frame30},
        {"one decimal is tenths", "12.5", 12 * Frame30 + Frame30 / 2},
        {"fraction only", ".5", Frame30 / 2},
        {"residual only", "(50)", Frame30 / 2},
        {"residual in hundredths", "12 (05)", 18551440130},
        {"long fraction reduced", "12.345", 18997906324},
        {"negative frames", "-3", -3 * Frame30},
        {"just before zero", "-0 (70)", -461861579},
        {"minus zero is zero", "-0", 0},
        {"eighteen digits wrap", "999999999999999999",
         static_cast<std::int64_t>(999999999999999999ULL * static_cast<std::uint64_t>(Frame30))},
        {"not a number", "abc", 77},
        {"empty", "", 77},
        {"nineteen characters", "1234567890123456789", 77},
    };
    for (const Case& c : cases)
    {
        KTime t(77);
        t.ParseTime(c.text, Frames30, TimeDisplayFormat::Frames);
        EXPECT_EQ(t.Get(), c.ticks) << c.name;
    }

    KTime t(77);
    // An unknown mode parses nothing; Default with UseGlobal reads frames because the reset global
    // format is Frames.
    t.ParseTime("12", TimeModeCount, TimeDisplayFormat::Frames);
    EXPECT_EQ(t.Get(), 77);
    t.ParseTime("12", Default, TimeDisplayFormat::UseGlobal);
    EXPECT_EQ(t.Get(), 12 * Frame30);
}

TEST_F(KTimeTest, ParseTimeReadsTimecode)
{
    // Builds the expected ticks through FromTimecodeWithResidual, so parsing is checked against
    // the setter.
    auto timecode =
        [](std::int32_t h, std::int32_t m, std::int32_t s, std::int32_t f, std::int32_t residual)
    {
        KTime t;
        t.FromTimecodeWithResidual(h, m, s, f, 0, residual, Frames30);
        return t.Get();
    };
    struct Case
    {
        const char* name;
        const char* text;
        std::int64_t ticks;
    };
    // Pieces fill from seconds outward: one bare piece is seconds, a leading dot marks frames, and
    // colons or semicolons add minutes and hours. A third dotted piece is scaled as tenths of a
    // frame, 5 to 50, a bracketed one is taken as hundredths, 5 to 5, and both add. A piece past
    // int32 clamps to 2147483647.
    const Case cases[] = {
        {"full timecode", "001:02:03.04", timecode(1, 2, 3, 4, 0)},
        {"semicolons count as colons", "1;02;03.04", timecode(1, 2, 3, 4, 0)},
        {"seconds and frames", "03.04", timecode(0, 0, 3, 4, 0)},
        {"seconds", "7", timecode(0, 0, 7, 0, 0)},
        {"frames", ".15", timecode(0, 0, 0, 15, 0)},
        {"minutes and seconds", "2:30", timecode(0, 2, 30, 0, 0)},
        {"residual piece is scaled", "1.2.5", timecode(0, 0, 1, 2, 50)},
        {"residual in brackets is not", "1.2(5)", timecode(0, 0, 1, 2, 5)},
        {"both residuals add", "1.2.5(5)", timecode(0, 0, 1, 2, 55)},
        {"negative frames", "-1:00:00.00", timecode(-1, 0, 0, 0, 0)},
        {"oversized piece saturates", "99999999999999.5", timecode(0, 0, 2147483647, 5, 0)},
        {"nineteen characters", "0001:02:03.04000000", 77},
    };
    for (const Case& c : cases)
    {
        KTime t(77);
        t.ParseTime(c.text, Frames30, TimeDisplayFormat::Timecode);
        EXPECT_EQ(t.Get(), c.ticks) << c.name;
    }
}

TEST_F(KTimeTest, FormatAndParseAgree)
{
    // Formatting with all six elements then parsing must give back the same frame count and
    // residual; ticks are not compared because the residual keeps only hundredths.
    for (std::int64_t ticks : {std::int64_t{0}, std::int64_t{2309307900},
                               123 * Frame30 + Frame30 / 4, std::int64_t{987654321987}})
    {
        const KTime t(ticks);
        KTime parsed;
        parsed.ParseTime(t.FormatTime(6, Frames30, TimeDisplayFormat::Frames), Frames30,
                         TimeDisplayFormat::Frames);
        EXPECT_EQ(parsed.FrameCount(true, Frames30), t.FrameCount(true, Frames30)) << ticks;
        EXPECT_EQ(parsed.Residual(Frames30), t.Residual(Frames30)) << ticks;
        parsed.ParseTime(t.FormatTime(6, Frames30, TimeDisplayFormat::Timecode), Frames30,
                         TimeDisplayFormat::Timecode);
        EXPECT_EQ(parsed.FrameCount(true, Frames30), t.FrameCount(true, Frames30)) << ticks;
        EXPECT_EQ(parsed.Residual(Frames30), t.Residual(Frames30)) << ticks;
    }
}

TEST_F(KTimeTest, ArithmeticWrapsAndComparesTicks)
{
    // Arithmetic wraps in two's complement: Max + 1 is Min, -Min stays Min and Max × 2 is -2.
    // Dividing two times gives a plain count truncated toward zero, with Min / -1 giving Min and
    // division by zero giving 0 instead of trapping.
    EXPECT_EQ((KTime(Max) + KTime(1)).Get(), Min);
    EXPECT_EQ((KTime(Min) - KTime(1)).Get(), Max);
    EXPECT_EQ((-KTime(Min)).Get(), Min);
    EXPECT_EQ((KTime(Max) * 2).Get(), -2);
    EXPECT_EQ((3 * KTime(5)).Get(), 15);
    EXPECT_EQ((KTime(6) * KTime(7)).Get(), 42);
    EXPECT_EQ(KTime(-7) / KTime(2), -3);
    EXPECT_EQ(KTime(Min) / KTime(-1), Min);
    EXPECT_EQ(KTime(5) / KTime(0), 0);

    KTime t(10);
    t += KTime(5);
    t -= KTime(3);
    t *= 2;
    EXPECT_EQ(t, KTime(24));
    EXPECT_LT(KTime(-1), KTime(0));
    EXPECT_NE(KTime(1), KTime(2));
    EXPECT_TRUE(KTime(Max).IsInfinite());
    // Min + 1 counts as minus infinite while Min + 2 is an ordinary time.
    EXPECT_TRUE(KTime(Min + 1).IsMinusInfinite());
    EXPECT_FALSE(KTime(Min + 2).IsMinusInfinite());

    const TimeSpan span{KTime(5), KTime(1)};
    EXPECT_EQ(span.start.Get(), 5);
    // Two spans built from the same times compare equal.
    EXPECT_EQ(span, (TimeSpan{KTime(5), KTime(1)}));
}

} // namespace
} // namespace moxsdk_2012_0
