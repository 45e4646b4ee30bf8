#pragma once
// The process-wide table of time modes and the two global time settings. Reading files never
// changes them, so any number of threads read them at once; the two globals are atomic. The
// Custom row changes only through ApplyCustomFrameRate, SetGlobalTimeMode with Custom and
// ModeOfName with a name no row has: process-wide settings, made before files are read on
// several threads.

#include "core/TimeMode.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace moxsdk_2012_0
{

class KString;

struct TimeModeEntry
{
    double frameRate = 0.0;           // frames per second
    std::array<char, 20> shortName{}; // NUL-terminated; the Custom row rewrites it
    TimeMode mode = TimeModes::Default;
    LegacyFrameRateCode legacyCode = 0;
    const char* longName = "";
    bool legacyCodeMapsBack = false;
    std::int64_t frameDuration = 0; // ticks per frame
};

// The 14 rows in search order.
std::span<const TimeModeEntry> TimeModeTableRows();

// The row of a concrete mode, or nullptr (also for Default and TimeModeCount).
const TimeModeEntry* FindTimeModeEntry(TimeMode mode);

// Default is resolved to the global mode first; 30.0 for a mode without a row.
double FrameRateOfMode(TimeMode mode);
// Empty for a mode without a row (Default included).
KString ShortNameOfMode(TimeMode mode);
// Exact match on short or long names; otherwise the text is tried as a custom rate and the
// result is Custom whether or not the rate was accepted.
TimeMode ModeOfName(std::string_view text);
TimeMode ModeOfName(const char* text);
// First mode 1..14 whose rate is within the tolerance; 0 when none.
TimeMode ModeOfFrameRate(double rate, double tolerance = 0.001);
// 3 for a mode without a row (Default included).
LegacyFrameRateCode LegacyCodeOfMode(TimeMode mode);
// Frames30 for a code that maps back to no row.
TimeMode ModeOfLegacyCode(LegacyFrameRateCode code);
// Only the Custom row accepts a rate, and only one >= 1.0 whose frame duration is a whole
// number of ticks.
bool ApplyCustomFrameRate(TimeMode row, double rate);

// Frames30 until changed. Setting Custom applies customRate to the Custom row; modes outside
// 1..14 are ignored.
TimeMode GetGlobalTimeMode();
void SetGlobalTimeMode(TimeMode mode, double customRate = 0.0);

// Frames until changed; UseGlobal is ignored as a setting.
TimeDisplayFormat GetGlobalDisplayFormat();
void SetGlobalDisplayFormat(TimeDisplayFormat format);

// Puts the Custom row, the global time mode and the global display format back to their
// start-up values.
void ResetTimeState();

} // namespace moxsdk_2012_0
