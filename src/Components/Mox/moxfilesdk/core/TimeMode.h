#pragma once
// Frame-rate modes and the ways a time is shown. Modes are plain 32-bit integers because files
// and global settings store them as such.

#include <cstdint>

namespace moxsdk_2012_0
{

using TimeMode = std::int32_t;

namespace TimeModes
{
inline constexpr TimeMode Default = 0; // stands for the global time mode
inline constexpr TimeMode Frames120 = 1;
inline constexpr TimeMode Frames100 = 2;
inline constexpr TimeMode Frames60 = 3;
inline constexpr TimeMode Frames50 = 4;
inline constexpr TimeMode Frames48 = 5;
inline constexpr TimeMode Frames30 = 6;
inline constexpr TimeMode Frames30_Drop = 7;
inline constexpr TimeMode NTSC_DropFrame = 8;
inline constexpr TimeMode NTSC_FullFrame = 9;
inline constexpr TimeMode PAL = 10;
inline constexpr TimeMode Cinema = 11;
inline constexpr TimeMode Frames1000 = 12;
inline constexpr TimeMode Cinema_ND = 13;
inline constexpr TimeMode Custom = 14;
inline constexpr TimeMode TimeModeCount = 15; // end marker, not a mode
} // namespace TimeModes

// True for the modes that have a table row (1 to 14); Default is not one of them.
constexpr bool IsConcreteTimeMode(TimeMode mode)
{
    return mode >= TimeModes::Frames120 && mode <= TimeModes::Custom;
}

// The enumeration texts of the "TimeMode" global-settings property, indexed by mode (0 to 15).
const char* TimeModeEnumName(TimeMode mode);

enum class TimeDisplayFormat : std::int32_t
{
    Timecode = 0,
    Frames = 1,
    UseGlobal = 2 // only as an argument: the global display format applies
};

// Code of the older frame-rate field some files carry instead of a mode.
using LegacyFrameRateCode = std::int32_t;

} // namespace moxsdk_2012_0
