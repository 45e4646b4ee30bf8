/*
 * Holds the process-wide table of 14 frame-rate rows and the global time mode and display format,
 * and maps between modes, names, rates and legacy codes by linear search. Lookups go through
 * FindTimeModeEntry or walk gRows directly; FrameRateOfMode first resolves Default to the global
 * mode. The Custom row is the only row that changes, and ApplyCustomFrameRate is what rewrites it,
 * called from ModeOfName and SetGlobalTimeMode. ResetTimeState restores the rows from the same
 * constexpr builder used at start-up.
 */
#include "core/TimeModeTable.h"

#include "core/KString.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace moxsdk_2012_0
{

namespace
{

constexpr std::size_t RowCount = 14;
// Must stay the position of the Custom row in InitialRows, which is the last row.
constexpr std::size_t CustomRowIndex = 13;
constexpr double InitialCustomRate = 12.5;
constexpr std::int64_t InitialCustomDuration = 3694892640;
// A frame duration is (1000 / rate) times this value. For example, 12.5 fps gives 80 ms and 80 *
// 46186158 = 3694892640, which is InitialCustomDuration.
constexpr double TicksPerMillisecond = 46186158.0;

// Copies at most 19 characters, so the last element always stays the zero terminator; longer text
// is cut short.
constexpr std::array<char, 20> ShortName(const char* text)
{
    std::array<char, 20> name{};
    for (std::size_t i = 0; text[i] != '\0' && i + 1 < name.size(); ++i)
        name[i] = text[i];
    return name;
}

constexpr TimeModeEntry Row(double rate, const char* shortName, TimeMode mode,
                            LegacyFrameRateCode code, const char* longName, bool mapsBack,
                            std::int64_t duration)
{
    return TimeModeEntry{rate, ShortName(shortName), mode, code, longName, mapsBack, duration};
}

using Rows = std::array<TimeModeEntry, RowCount>;

constexpr Rows InitialRows()
{
    using namespace TimeModes;
    // Row order decides ties. ModeOfLegacyCode takes the first row whose code maps back, so code 3
    // gives Frames30 (Frames48 shares it but does not map back). Code 10 gives Frames30_Drop,
    // ahead of Cinema_ND and Custom.
    return Rows{{
        Row(1000.0, "1000", Frames1000, 11, "1000 fps", true, 46186158),
        Row(120.0, "120", Frames120, 8, "120 fps", true, 384884650),
        Row(100.0, "100", Frames100, 7, "100 fps", true, 461861580),
        Row(60.0, "60", Frames60, 6, "60 fps", true, 769769300),
        Row(50.0, "50", Frames50, 5, "50 fps", true, 923723160),
        Row(48.0, "48", Frames48, 3, "48 fps", false, 962211625),
        Row(30.0, "30", Frames30, 3, "30 fps", true, 1539538600),
        Row(29.97002617, "29.97 drop", NTSC_DropFrame, 4, "NTSC Drop", true, 1541078334),
        Row(29.97002617, "29.97 full", NTSC_FullFrame, 9, "NTSC Full", true, 1541078334),
        Row(25.0, "25", PAL, 2, "PAL", true, 1847446320),
        Row(24.0, "24", Cinema, 1, "24 fps", true, 1924423250),
        Row(30.0, "30 Drop", Frames30_Drop, 10, "30 Drop", true, 1539538600),
        Row(23.976020936, "23.976", Cinema_ND, 10, "23.976 fps", false, 1926347917),
        Row(InitialCustomRate, "12.5", Custom, 10, "Custom", false, InitialCustomDuration),
    }};
}

// Constant-initialised, so there is no start-up order to get wrong and nothing to free.
Rows gRows = InitialRows();
// Read by every file's time conversions, on any thread.
std::atomic<TimeMode> gGlobalTimeMode{TimeModes::Frames30};
std::atomic<TimeDisplayFormat> gGlobalDisplayFormat{TimeDisplayFormat::Frames};

// 16 names indexed by mode value, so index 15 (TimeModeCount) is valid as well.
constexpr const char* EnumNames[] = {
    "Default",    "Frames120",     "Frames100",      "Frames60",       "Frames50", "Frames48",
    "Frames30",   "Frames30_Drop", "NTSC_DropFrame", "NTSC_FullFrame", "PAL",      "Cinema",
    "Frames1000", "Cinema_ND",     "Custom",         "TimeModeCount"};

// Reads a leading decimal number the way atof does (blanks, optional sign), without
// depending on the C locale's decimal point.
double ReadLeadingDouble(std::string_view text)
{
    std::size_t i = 0;
    // from_chars accepts neither leading blanks nor a '+', so both are skipped here first. Parsing
    // stops at the first non-number character, so "25 fps" reads as 25.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    (void)ptr;
    // An unreadable number gives 0.0, which ApplyCustomFrameRate then refuses as below 1.
    if (ec != std::errc())
        return 0.0;
    return value;
}

} // namespace

const char* TimeModeEnumName(TimeMode mode)
{
    // Accepts 0 to 15, one index for each entry of EnumNames.
    if (mode < 0 || mode > TimeModes::TimeModeCount)
        return "";
    return EnumNames[mode];
}

std::span<const TimeModeEntry> TimeModeTableRows()
{
    return gRows;
}

const TimeModeEntry* FindTimeModeEntry(TimeMode mode)
{
    for (const TimeModeEntry& row : gRows)
    {
        if (row.mode == mode)
            return &row;
    }
    return nullptr;
}

double FrameRateOfMode(TimeMode mode)
{
    // The global mode is only ever set to a concrete mode, so a Default argument always finds a
    // row. The 30.0 fallback applies to values outside 0..14.
    if (mode == TimeModes::Default)
        mode = gGlobalTimeMode;
    const TimeModeEntry* row = FindTimeModeEntry(mode);
    return row ? row->frameRate : 30.0;
}

KString ShortNameOfMode(TimeMode mode)
{
    const TimeModeEntry* row = FindTimeModeEntry(mode);
    return KString(row ? row->shortName.data() : "");
}

TimeMode ModeOfName(std::string_view text)
{
    for (const TimeModeEntry& row : gRows)
    {
        // Both comparisons are by content, through string_view.
        if (text == row.shortName.data() || text == row.longName)
            return row.mode;
    }
    // Changes the shared Custom row as a side effect. For example, "25 fps" matches no name, so it
    // sets the Custom rate to 25 and returns Custom rather than PAL.
    ApplyCustomFrameRate(TimeModes::Custom, ReadLeadingDouble(text));
    return TimeModes::Custom;
}

TimeMode ModeOfName(const char* text)
{
    return ModeOfName(std::string_view(text ? text : ""));
}

TimeMode ModeOfFrameRate(double rate, double tolerance)
{
    // Goes in mode order, not table order. For 30.0, Frames30 (6) wins over Frames30_Drop (11),
    // and for 29.97 drop comes before full. The Custom rate is tried last.
    for (TimeMode mode = TimeModes::Frames120; mode <= TimeModes::Custom; ++mode)
    {
        const double f = FrameRateOfMode(mode);
        if (f - tolerance <= rate && rate <= f + tolerance)
            return mode;
    }
    return TimeModes::Default;
}

LegacyFrameRateCode LegacyCodeOfMode(TimeMode mode)
{
    const TimeModeEntry* row = FindTimeModeEntry(mode);
    return row ? row->legacyCode : 3;
}

TimeMode ModeOfLegacyCode(LegacyFrameRateCode code)
{
    for (const TimeModeEntry& row : gRows)
    {
        if (row.legacyCode == code && row.legacyCodeMapsBack)
            return row.mode;
    }
    return TimeModes::Frames30;
}

bool ApplyCustomFrameRate(TimeMode row, double rate)
{
    // Writing !(rate >= 1.0) also refuses NaN; isfinite refuses infinity.
    if (row != TimeModes::Custom || !(rate >= 1.0) || !std::isfinite(rate))
        return false;
    // A rate such as 7 gives 6598022571.43 ticks, which is not whole, so the rate is refused.
    const double duration = (1000.0 / rate) * TicksPerMillisecond;
    // A rate of 1.0 or more keeps the duration within range; below one tick would make every
    // later frame division meaningless.
    if (duration < 1.0 || duration != std::trunc(duration))
        return false;

    TimeModeEntry& custom = gRows[CustomRowIndex];
    std::array<char, 20> name{};
    // Leaves the last byte for the terminator and prints six significant digits, so 12.5 becomes
    // "12.5". The name is built before any field is written, so a failure leaves the row
    // unchanged.
    const auto [end, ec] = std::to_chars(name.data(), name.data() + name.size() - 1, rate,
                                         std::chars_format::general, 6);
    if (ec != std::errc())
        return false;
    *end = '\0';
    // Plain writes with no synchronisation, which is why these settings are made before several
    // threads read files.
    custom.frameRate = rate;
    custom.shortName = name;
    custom.frameDuration = static_cast<std::int64_t>(duration);
    return true;
}

TimeMode GetGlobalTimeMode()
{
    return gGlobalTimeMode;
}

void SetGlobalTimeMode(TimeMode mode, double customRate)
{
    if (!IsConcreteTimeMode(mode))
        return;
    // Setting the same non-Custom mode again does nothing, while Custom always reapplies its rate.
    // If that rate is refused, the mode is still Custom and the row keeps its previous rate.
    if (mode != TimeModes::Custom && mode == gGlobalTimeMode)
        return;
    gGlobalTimeMode = mode;
    if (mode == TimeModes::Custom)
        ApplyCustomFrameRate(TimeModes::Custom, customRate);
}

TimeDisplayFormat GetGlobalDisplayFormat()
{
    return gGlobalDisplayFormat;
}

void SetGlobalDisplayFormat(TimeDisplayFormat format)
{
    // UseGlobal and values outside the enumeration leave the setting unchanged.
    if (format == TimeDisplayFormat::Timecode || format == TimeDisplayFormat::Frames)
        gGlobalDisplayFormat = format;
}

void ResetTimeState()
{
    // Also restores the Custom row's rate, short name and duration.
    gRows = InitialRows();
    gGlobalTimeMode = TimeModes::Frames30;
    gGlobalDisplayFormat = TimeDisplayFormat::Frames;
}

} // namespace moxsdk_2012_0
