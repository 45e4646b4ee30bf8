#pragma once
// The library's time value: a signed 64-bit count of ticks, 46,186,158,000 per second.

#include "core/TimeMode.h"
#include "core/TimeModeTable.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace moxsdk_2012_0
{

class KTime
{
public:
    static constexpr std::int64_t TicksPerSecond = 46186158000;
    // Shown as infinite; values at or below MinusInfiniteTicks are shown as minus infinite.
    static constexpr std::int64_t InfiniteTicks = std::numeric_limits<std::int64_t>::max();
    static constexpr std::int64_t MinusInfiniteTicks = std::numeric_limits<std::int64_t>::min() + 1;
    // Enough for every text FormatTime can produce, terminator included.
    static constexpr std::size_t FormatBufferSize = 32;

    constexpr KTime() noexcept = default;
    constexpr explicit KTime(std::int64_t ticks) noexcept : mTicks(ticks) {}

    constexpr std::int64_t Get() const noexcept { return mTicks; }
    constexpr void Set(std::int64_t ticks) noexcept { mTicks = ticks; }

    constexpr bool IsInfinite() const noexcept { return mTicks == InfiniteTicks; }
    constexpr bool IsMinusInfinite() const noexcept { return mTicks <= MinusInfiniteTicks; }

    double ToSecondsDouble() const noexcept;
    // Truncates toward zero; NaN gives 0 and out-of-range values saturate.
    void FromSecondsDouble(double seconds) noexcept;

    // Each operation that takes a mode resolves Default to the global mode; customRate is used
    // only in mode Custom. An unknown mode leaves the time unchanged.
    void FromTimecode(std::int32_t hours, std::int32_t minutes, std::int32_t seconds,
                      std::int32_t frames, std::int32_t fields = 0,
                      TimeMode mode = TimeModes::Default, double customRate = 0.0) noexcept;
    void FromTimecodeWithResidual(std::int32_t hours, std::int32_t minutes, std::int32_t seconds,
                                  std::int32_t frames, std::int32_t fields, std::int32_t residual,
                                  TimeMode mode = TimeModes::Default,
                                  double customRate = 0.0) noexcept;
    // Residual is in hundredths of a frame (0..99). False, outputs untouched, for an unknown
    // mode.
    bool ToTimecode(std::int64_t& hours, std::int64_t& minutes, std::int64_t& seconds,
                    std::int64_t& frames, std::int64_t& fields, std::int64_t& residual,
                    TimeMode mode = TimeModes::Default, double customRate = 0.0) const noexcept;
    std::int64_t FrameCount(bool cumulative = true, TimeMode mode = TimeModes::Default,
                            double customRate = 0.0) const noexcept;
    std::int64_t Residual(TimeMode mode = TimeModes::Default,
                          double customRate = 0.0) const noexcept;

    // Writes at most size bytes, always NUL-terminated when size > 0, and returns buffer.
    // elements is 1..6; anything else gives empty text.
    char* FormatTime(char* buffer, std::size_t size, int elements = 5,
                     TimeMode mode = TimeModes::Default,
                     TimeDisplayFormat format = TimeDisplayFormat::UseGlobal,
                     double customRate = 0.0) const noexcept;
    std::string FormatTime(int elements = 5, TimeMode mode = TimeModes::Default,
                           TimeDisplayFormat format = TimeDisplayFormat::UseGlobal,
                           double customRate = 0.0) const;

    // Text longer than 18 characters, empty text and unreadable text leave the time unchanged.
    void ParseTime(std::string_view text, TimeMode mode = TimeModes::Default,
                   TimeDisplayFormat format = TimeDisplayFormat::UseGlobal,
                   double customRate = 0.0) noexcept;

    // Arithmetic wraps around on overflow, as two's-complement hardware does.
    KTime& operator+=(KTime other) noexcept;
    KTime& operator-=(KTime other) noexcept;
    KTime& operator*=(std::int64_t factor) noexcept;

    friend KTime operator+(KTime a, KTime b) noexcept { return a += b; }
    friend KTime operator-(KTime a, KTime b) noexcept { return a -= b; }
    friend KTime operator-(KTime a) noexcept { return KTime() -= a; }
    friend KTime operator*(KTime a, std::int64_t factor) noexcept { return a *= factor; }
    friend KTime operator*(std::int64_t factor, KTime a) noexcept { return a *= factor; }
    friend KTime operator*(KTime a, KTime b) noexcept { return a *= b.mTicks; }
    // Integer quotient toward zero. A zero divisor gives 0 rather than trapping.
    friend std::int64_t operator/(KTime a, KTime b) noexcept;

    friend constexpr bool operator==(KTime a, KTime b) noexcept = default;
    friend constexpr auto operator<=>(KTime a, KTime b) noexcept = default;

private:
    std::int64_t mTicks = 0;
};

struct TimeSpan
{
    KTime start;
    KTime stop;

    friend constexpr bool operator==(const TimeSpan&, const TimeSpan&) noexcept = default;
};

} // namespace moxsdk_2012_0
