/*
 * Converts between a signed tick count and frame-based timecode, text and seconds for the modes in
 * the time-mode table. Each mode-aware call first runs Resolve, which swaps Default for the global
 * mode and picks the frame length, and returns without change when the mode is unknown.
 * TicksOfTimecode builds ticks from hours, minutes, seconds, frames and fields, and SplitTicks
 * takes ticks apart again using the unit lengths from DurationsOf. FormatTime renders that split
 * through TextBuilder, and ParseTime reads text back into the same fields. Sums and products in
 * the timecode builder and the operators wrap rather than overflowing.
 */
#include "core/KTime.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace moxsdk_2012_0
{

namespace
{

using i64 = std::int64_t;
using u64 = std::uint64_t;

constexpr i64 Int64Max = std::numeric_limits<i64>::max();
constexpr i64 Int64Min = std::numeric_limits<i64>::min();

// Tick arithmetic is defined to wrap; going through unsigned keeps that free of undefined
// behaviour.
constexpr i64 WrapAdd(i64 a, i64 b)
{
    // Unsigned addition is modular, and since C++20 converting back to a signed type is too, so
    // Int64Max + 1 gives Int64Min.
    return static_cast<i64>(static_cast<u64>(a) + static_cast<u64>(b));
}
constexpr i64 WrapSub(i64 a, i64 b)
{
    return static_cast<i64>(static_cast<u64>(a) - static_cast<u64>(b));
}
constexpr i64 WrapMul(i64 a, i64 b)
{
    return static_cast<i64>(static_cast<u64>(a) * static_cast<u64>(b));
}
// Int64Min / -1 has no representable quotient, so the wrapped value Int64Min is returned instead
// of trapping.
constexpr i64 SafeDiv(i64 a, i64 b)
{
    if (b == 0)
        return 0;
    if (a == Int64Min && b == -1)
        return Int64Min;
    return a / b;
}

constexpr i64 TicksPerSecond = KTime::TicksPerSecond;
constexpr i64 NtscSecond = 46232350020; // 30 NTSC frames, also 24 Cinema_ND frames
constexpr i64 NtscMinute = 2773941001200;
constexpr i64 NtscHour = 166436460072000;
// Twenty-four of these frames make 46,232,350,008 ticks; the 12 ticks missing from NtscSecond are
// the 24 half ticks.
constexpr i64 CinemaNdFrame = 1926347917;
constexpr i64 CinemaNdField = 963173959;
constexpr i64 DropBlockFields = 35964; // ten drop-frame minutes
// 17,982 = 1800 frames for the first minute of a block plus 9 * 1798 for the nine minutes that
// drop two frames each; the field count is twice that.
constexpr i64 DropBlockFrames = 17982;

// Ticks is the rounded-down result of converting a double, with NaN as 0 and saturation at the
// ends, so that no conversion is ever out of range.
i64 TruncateToTicks(double value)
{
    if (std::isnan(value))
        return 0;
    // 9223372036854775808.0 is 2^63, the first double above Int64Max. -2^63 itself still converts
    // exactly.
    if (value >= 9223372036854775808.0)
        return Int64Max;
    if (value < -9223372036854775808.0)
        return Int64Min;
    return static_cast<i64>(value);
}

// A mode after Default has been replaced by the global mode, with the frame duration to use.
struct ResolvedMode
{
    TimeMode mode = TimeModes::Default;
    i64 frame = 0;
    bool valid = false;
};

// Without a row in the mode table the result stays invalid, and callers leave the time alone.
// Custom takes the global mode's frame, unless Custom was requested explicitly with a non-zero
// rate. For example, a rate of 25 gives (1000 / 25) * 46,186,158 = 1,847,446,320 ticks, a 25th of
// a second.
ResolvedMode Resolve(TimeMode mode, double customRate)
{
    ResolvedMode resolved;
    const bool explicitMode = mode != TimeModes::Default;
    resolved.mode = explicitMode ? mode : GetGlobalTimeMode();
    const TimeModeEntry* row = FindTimeModeEntry(resolved.mode);
    if (!row)
        return resolved;
    resolved.valid = true;
    resolved.frame = row->frameDuration;
    if (resolved.mode == TimeModes::Custom)
    {
        const TimeModeEntry* global = FindTimeModeEntry(GetGlobalTimeMode());
        resolved.frame = global ? global->frameDuration : row->frameDuration;
        if (explicitMode && customRate != 0.0)
        {
            // A rate whose frame would be shorter than a tick or not representable would make
            // frame divisions meaningless; such a rate is treated like no rate.
            const double duration = (1000.0 / customRate) * 46186158.0;
            if (std::isfinite(duration) && duration >= 1.0 && duration < 9.2e18)
                resolved.frame = static_cast<i64>(duration);
        }
    }
    return resolved;
}

bool IsDropFrame(TimeMode mode)
{
    return mode == TimeModes::Frames30_Drop || mode == TimeModes::NTSC_DropFrame;
}

i64 FramesPerSecondOf(TimeMode mode)
{
    switch (mode)
    {
    case TimeModes::Frames120:
        return 120;
    case TimeModes::Frames100:
        return 100;
    case TimeModes::Frames60:
        return 60;
    case TimeModes::Frames50:
        return 50;
    case TimeModes::Frames48:
        return 48;
    case TimeModes::Cinema:
        return 24;
    case TimeModes::Frames1000:
        return 1000;
    default:
        return 0;
    }
}

struct Durations
{
    i64 frame = 0;
    i64 field = 0; // 0 for modes without fields
    i64 second = TicksPerSecond;
    i64 minute = 60 * TicksPerSecond;
    i64 hour = 3600 * TicksPerSecond;
};

// NTSC-based modes use the stretched second and its multiples. Drop-frame modes count a second as
// 30 frames and a minute as 1800, but an hour is six blocks of 17,982 frames, which is shorter
// than 60 such minutes.
Durations DurationsOf(const ResolvedMode& resolved)
{
    Durations d;
    d.frame = resolved.frame;
    switch (resolved.mode)
    {
    case TimeModes::Frames30:
    case TimeModes::PAL:
        d.field = d.frame / 2;
        break;
    case TimeModes::NTSC_FullFrame:
        d.field = d.frame / 2;
        d.second = NtscSecond;
        d.minute = NtscMinute;
        d.hour = NtscHour;
        break;
    case TimeModes::Cinema_ND:
        d.field = CinemaNdField;
        d.second = NtscSecond;
        d.minute = NtscMinute;
        d.hour = NtscHour;
        break;
    case TimeModes::Frames30_Drop:
    case TimeModes::NTSC_DropFrame:
        d.field = d.frame / 2;
        d.second = 30 * d.frame;
        d.minute = 1800 * d.frame;
        d.hour = 6 * DropBlockFrames * d.frame;
        break;
    default:
        break;
    }
    return d;
}

// Each mode counts its smallest unit and multiplies once. For example, Frames30 counts fields and
// multiplies by half a frame, so 00:00:01.02 with field 1 is (1 * 30 + 2) * 2 + 1 = 65 half
// frames.
i64 TicksOfTimecode(const ResolvedMode& resolved, std::int32_t h, std::int32_t m, std::int32_t s,
                    std::int32_t frames, std::int32_t fields)
{
    const i64 T = (static_cast<i64>(h) * 60 + m) * 60 + s;
    const i64 F = frames;
    const i64 Fi = fields;
    const i64 d = resolved.frame;
    switch (resolved.mode)
    {
    case TimeModes::Frames30:
    case TimeModes::NTSC_FullFrame:
        return WrapMul(WrapAdd(WrapMul(WrapAdd(WrapMul(T, 30), F), 2), Fi), d / 2);
    case TimeModes::PAL:
        return WrapMul(WrapAdd(WrapMul(WrapAdd(WrapMul(T, 25), F), 2), Fi), d / 2);
    case TimeModes::Cinema_ND:
        // The true frame is 1,926,347,917.5 ticks: the half ticks are added back per two frames.
        return WrapAdd(
            WrapAdd(WrapAdd(WrapMul(T, NtscSecond), WrapMul(F, CinemaNdFrame)), (F + 1) / 2),
            WrapMul(Fi, CinemaNdField));
    case TimeModes::Custom:
        return WrapAdd(WrapMul(T, TicksPerSecond), WrapMul(F, d));
    case TimeModes::Frames30_Drop:
    case TimeModes::NTSC_DropFrame:
    {
        // B counts whole ten-minute blocks and k is the minute within the block. Minute 0 of a
        // block keeps all its frames; each other minute loses frames 0 and 1 of its second 0.
        const i64 B = static_cast<i64>(h) * 6 + m / 10;
        const i64 k = m - 10 * (m / 10);
        i64 index = 0;
        // Index counts frames since the block began. Minute k of 1 or more starts after 1800 + (k
        // - 1) * 1798 frames, its second 0 holds 28 frames and each later second holds 30. So
        // 00:01:00.02 is 1800, and 00:01:01.00 is 1800 + 28 = 1828.
        if (k == 0)
            index = static_cast<i64>(s) * 30 + F;
        else
            index = 1800 + (k - 1) * 1798 + std::max<i64>(F - (s == 0 ? 2 : 0), 0) +
                    2 * std::max<i64>(static_cast<i64>(s) - 1, 0) + 28 * static_cast<i64>(s);
        // Fields are added on top as half frames. Each block adds 35,964 half frames, which is
        // 17,982 whole frames.
        return WrapAdd(WrapMul(WrapAdd(WrapMul(B, DropBlockFields), Fi), d / 2), WrapMul(index, d));
    }
    default:
        return WrapMul(WrapAdd(WrapMul(T, FramesPerSecondOf(resolved.mode)), F), d);
    }
}

struct Timecode
{
    i64 hours = 0, minutes = 0, seconds = 0, frames = 0, fields = 0, residual = 0;
};

// Takes each unit from the largest down as a quotient and keeps the remainder. The final
// remainder, always under one frame, becomes the residual in hundredths of a frame.
Timecode SplitTicks(const ResolvedMode& resolved, i64 t)
{
    const Durations d = DurationsOf(resolved);
    Timecode tc;
    // Floor division keeps every component after the hours non-negative.
    i64 hours = t / d.hour;
    i64 r = t % d.hour;
    // For example, t = -1 tick gives hours -1 and r = d.hour - 1, instead of hours 0 with a
    // negative remainder.
    if (r < 0)
    {
        hours -= 1;
        r += d.hour;
    }
    tc.hours = static_cast<std::int32_t>(hours);

    if (IsDropFrame(resolved.mode))
    {
        const i64 block = DropBlockFrames * d.frame;
        const i64 blocks = r / block;
        r -= blocks * block;
        // Whole ten-minute blocks come off first. Then two frames are added back for each begun
        // minute after the block's first, so the rest divides into 1800-frame minutes. With r at
        // 1800 frames, (1800 - 2) / 1798 = 1 adds 2 frames, which gives minute 1, frame 2. Below 2
        // frames the numerator is negative and the quotient truncates to 0.
        r += 2 * d.frame * ((r - 2 * d.frame) / (1798 * d.frame));
        const i64 minutesInBlock = r / (1800 * d.frame);
        tc.minutes = minutesInBlock + 10 * blocks;
        r -= minutesInBlock * 1800 * d.frame;
    }
    else
    {
        tc.minutes = r / d.minute;
        r -= tc.minutes * d.minute;
    }
    tc.seconds = r / d.second;
    r -= tc.seconds * d.second;
    tc.frames = r / d.frame;
    r -= tc.frames * d.frame;
    // The second field counts as 50 hundredths, so one field plus a quarter-frame remainder gives
    // 50 + 25 = 75.
    if (d.field != 0)
    {
        tc.fields = r / d.field;
        r -= tc.fields * d.field;
        tc.residual = (tc.fields * 50) % 100 + (r * 100) / d.frame;
    }
    else
    {
        tc.residual = (r * 100) / d.frame;
    }
    return tc;
}

// A fixed-size text assembled without allocation or the C locale.
class TextBuilder
{
public:
    // Copies only what fits before the last byte, so the text stops at 63 characters and stays
    // NUL-terminated.
    void Put(std::string_view text)
    {
        const std::size_t n = std::min(text.size(), mText.size() - 1 - mLength);
        std::memcpy(mText.data() + mLength, text.data(), n);
        mLength += n;
        mText[mLength] = '\0';
    }

    // A 64-bit value has at most 20 digits and the buffer holds 24, so to_chars has room. Shorter
    // values get leading zeros, so 7 with minDigits 2 becomes 07.
    void PutUnsigned(u64 value, int minDigits = 1)
    {
        std::array<char, 24> digits{};
        const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
        (void)ec;
        const auto count = static_cast<int>(end - digits.data());
        for (int i = count; i < minDigits; ++i)
            Put("0");
        Put(std::string_view(digits.data(), static_cast<std::size_t>(count)));
    }

    // As printf's "%0<width>d": the sign counts towards the width.
    void PutSigned(i64 value, int width)
    {
        if (value < 0)
        {
            Put("-");
            // The magnitude is taken in unsigned arithmetic so that Int64Min converts too. For
            // example, -5 at width 3 prints as -05.
            PutUnsigned(0 - static_cast<u64>(value), width - 1);
        }
        else
        {
            PutUnsigned(static_cast<u64>(value), width);
        }
    }

    std::string_view View() const { return {mText.data(), mLength}; }
    char* Data() { return mText.data(); }

private:
    std::array<char, 64> mText{};
    std::size_t mLength = 0;
};

void FormatTimecode(TextBuilder& out, const Timecode& tc, int elements, bool infinite,
                    bool minusInfinite)
{
    if (elements < 1 || elements > 6)
        return;
    if (elements >= 5 && (infinite || minusInfinite))
    {
        out.Put(minusInfinite ? "- " : "");
        out.Put(elements == 5 ? "---:--:--.--" : "---:--:--.-- (--)");
        return;
    }
    out.PutSigned(tc.hours, 3);
    if (elements >= 2)
    {
        out.Put(":");
        out.PutSigned(tc.minutes, 2);
    }
    if (elements >= 3)
    {
        out.Put(":");
        out.PutSigned(tc.seconds, 2);
    }
    if (elements >= 4)
    {
        out.Put(".");
        out.PutSigned(tc.frames, 2);
    }
    if (elements == 5 && tc.residual != 0)
        out.Put("*");
    if (elements == 6)
    {
        out.Put(" (");
        out.PutSigned(tc.residual, 2);
        out.Put(")");
    }
}

// The count is printed as a magnitude after a "- " taken from the sign of the ticks, so a count of
// 0 can still show as negative. At 5 and 6 elements, infinite values keep a two-character sign
// column, either blank or "- ".
void FormatFrames(TextBuilder& out, i64 ticks, i64 count, i64 residual, int elements)
{
    if (elements < 1 || elements > 6)
        return;
    const bool infinite = ticks == KTime::InfiniteTicks;
    const bool minusInfinite = ticks <= KTime::MinusInfiniteTicks;
    if (infinite || minusInfinite)
    {
        if (elements <= 4)
            out.Put("---");
        else if (elements == 5)
            out.Put(minusInfinite ? "- ---" : "  ---");
        else
            out.Put(minusInfinite ? "- --- (--)" : "  --- (--)");
        return;
    }
    if (ticks < 0)
        out.Put("- ");
    out.PutUnsigned(count < 0 ? 0 - static_cast<u64>(count) : static_cast<u64>(count));
    if (elements == 5 && residual != 0)
        out.Put("*");
    if (elements == 6)
    {
        out.Put(" (");
        out.PutSigned(residual, 2);
        out.Put(")");
    }
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a leading decimal integer as strtoll does (blanks, sign, digits), saturating instead
// of overflowing. False when there is no digit.
bool ReadLeadingInt64(std::string_view text, i64& value)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    u64 magnitude = 0;
    const u64 limit = negative ? static_cast<u64>(Int64Max) + 1 : static_cast<u64>(Int64Max);
    bool any = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        any = true;
        const auto digit = static_cast<u64>(text[i] - '0');
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    if (!any)
        return false;
    value = negative ? static_cast<i64>(0 - magnitude) : static_cast<i64>(magnitude);
    return true;
}

// As atoi: 0 when there is no number.
i64 ReadInt64OrZero(std::string_view text)
{
    i64 value = 0;
    return ReadLeadingInt64(text, value) ? value : 0;
}

std::int32_t ClampToInt32(i64 value)
{
    return static_cast<std::int32_t>(std::clamp<i64>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// A fraction-of-frame token: reduced to two digits, and a single digit counts as tenths.
i64 HundredthsOfToken(std::string_view token)
{
    i64 q = ReadInt64OrZero(token);
    // For example, "75" stays 75, "123" drops to 12, and "5" becomes 50 because the token is one
    // character long.
    while (q >= 100 || q <= -100)
        q /= 10;
    if (token.size() < 2)
        q *= 10;
    return q;
}

std::string_view Piece(std::string_view text, std::size_t start, std::string_view terminators)
{
    const std::size_t end = text.find_first_of(terminators, start);
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

TimeDisplayFormat ResolveFormat(TimeDisplayFormat format)
{
    return format == TimeDisplayFormat::UseGlobal ? GetGlobalDisplayFormat() : format;
}

} // namespace

double KTime::ToSecondsDouble() const noexcept
{
    return static_cast<double>(mTicks) / 46186158000.0;
}

void KTime::FromSecondsDouble(double seconds) noexcept
{
    mTicks = TruncateToTicks(46186158000.0 * seconds);
}

void KTime::FromTimecode(std::int32_t hours, std::int32_t minutes, std::int32_t seconds,
                         std::int32_t frames, std::int32_t fields, TimeMode mode,
                         double customRate) noexcept
{
    const ResolvedMode resolved = Resolve(mode, customRate);
    if (resolved.valid)
        mTicks = TicksOfTimecode(resolved, hours, minutes, seconds, frames, fields);
}

void KTime::FromTimecodeWithResidual(std::int32_t hours, std::int32_t minutes, std::int32_t seconds,
                                     std::int32_t frames, std::int32_t fields,
                                     std::int32_t residual, TimeMode mode,
                                     double customRate) noexcept
{
    const ResolvedMode resolved = Resolve(mode, customRate);
    if (!resolved.valid)
        return;
    i64 ticks = TicksOfTimecode(resolved, hours, minutes, seconds, frames, fields);
    // The residual is taken as that many frames and divided by 100, rounding up when positive.
    // With a 1,001-tick frame, 50 gives (50,050 + 99) / 100 = 501 ticks.
    if (residual != 0)
    {
        const i64 residualFrames = TicksOfTimecode(resolved, 0, 0, 0, residual, 0);
        ticks = WrapAdd(ticks, WrapAdd(residualFrames, 99) / 100);
    }
    mTicks = ticks;
}

bool KTime::ToTimecode(std::int64_t& hours, std::int64_t& minutes, std::int64_t& seconds,
                       std::int64_t& frames, std::int64_t& fields, std::int64_t& residual,
                       TimeMode mode, double customRate) const noexcept
{
    const ResolvedMode resolved = Resolve(mode, customRate);
    if (!resolved.valid)
        return false;
    const Timecode tc = SplitTicks(resolved, mTicks);
    hours = tc.hours;
    minutes = tc.minutes;
    seconds = tc.seconds;
    frames = tc.frames;
    fields = tc.fields;
    residual = tc.residual;
    return true;
}

std::int64_t KTime::FrameCount(bool cumulative, TimeMode mode, double customRate) const noexcept
{
    const ResolvedMode resolved = Resolve(mode, customRate);
    if (!resolved.valid)
        return 0;
    // Cumulative counts whole frames from zero, truncated toward zero. Otherwise the result is the
    // frame within its second, taken from the split.
    if (cumulative)
        return SafeDiv(mTicks, resolved.frame);
    return SplitTicks(resolved, mTicks).frames;
}

std::int64_t KTime::Residual(TimeMode mode, double customRate) const noexcept
{
    const ResolvedMode resolved = Resolve(mode, customRate);
    if (!resolved.valid)
        return 0;
    return SplitTicks(resolved, mTicks).residual;
}

char* KTime::FormatTime(char* buffer, std::size_t size, int elements, TimeMode mode,
                        TimeDisplayFormat format, double customRate) const noexcept
{
    // A null or zero-size buffer is returned as it is, since there is no room even for a
    // terminator.
    if (!buffer || size == 0)
        return buffer;
    buffer[0] = '\0';
    const ResolvedMode resolved = Resolve(mode, customRate);
    if (!resolved.valid)
        return buffer;

    TextBuilder text;
    const Timecode tc = SplitTicks(resolved, mTicks);
    if (ResolveFormat(format) == TimeDisplayFormat::Timecode)
    {
        FormatTimecode(text, tc, elements, IsInfinite(), IsMinusInfinite());
        if (mTicks < 0 && !text.View().empty())
            text.Data()[0] = '-';
    }
    else
    {
        // The count truncates toward zero while the residual comes from the floored split. So with
        // 6 elements a time 0.3 frames below zero reads "- 0 (70)", the form ParseTime reads back.
        FormatFrames(text, mTicks, SafeDiv(mTicks, resolved.frame), tc.residual, elements);
    }
    const std::size_t n = std::min(text.View().size(), size - 1);
    std::memcpy(buffer, text.View().data(), n);
    buffer[n] = '\0';
    return buffer;
}

std::string KTime::FormatTime(int elements, TimeMode mode, TimeDisplayFormat format,
                              double customRate) const
{
    std::array<char, FormatBufferSize> buffer{};
    return FormatTime(buffer.data(), buffer.size(), elements, mode, format, customRate);
}

void KTime::ParseTime(std::string_view text, TimeMode mode, TimeDisplayFormat format,
                      double customRate) noexcept
{
    // Texts arrive from C strings: nothing after a NUL counts.
    text = text.substr(0, text.find('\0'));
    // Refusing longer text also keeps the copy below, the text plus one added character, inside
    // its 24 bytes.
    if (text.empty() || text.size() > 18)
        return;
    const ResolvedMode resolved = Resolve(mode, customRate);
    if (!resolved.valid)
        return;

    if (ResolveFormat(format) == TimeDisplayFormat::Frames)
    {
        const i64 frame = TicksOfTimecode(resolved, 0, 0, 0, 1, 0);
        // The fraction follows "(" if there is one, otherwise the first ".". So "12 (50)" and
        // "12.50" both give 12 frames plus 50 hundredths.
        std::size_t cut = text.find('(');
        if (cut == std::string_view::npos)
            cut = text.find('.');
        i64 q = 0;
        if (cut != std::string_view::npos)
            q = HundredthsOfToken(Piece(text, cut + 1, "()."));

        i64 ticks = 0;
        // Text that begins with the separator has no whole-frame part and counts from zero.
        // Otherwise, a missing number leaves the time unchanged.
        if (cut != 0)
        {
            i64 n = 0;
            if (!ReadLeadingInt64(text.substr(0, cut), n))
                return;
            ticks = WrapMul(n, frame);
            // "-0 (70)" lies 0.3 frames before zero, not 0.7 after it.
            if (text.front() == '-' && n == 0 && q > 0)
                q -= 100;
        }
        KTime fraction;
        fraction.FromTimecodeWithResidual(0, 0, 0, 0, 0, ClampToInt32(q), mode, customRate);
        mTicks = WrapAdd(ticks, fraction.mTicks);
        return;
    }

    std::string_view work = text.substr(0, 19);
    i64 residual = 0;
    const std::size_t open = work.find('(');
    if (open != std::string_view::npos)
    {
        residual = ClampToInt32(ReadInt64OrZero(Piece(work, open + 1, "()")));
        work = work.substr(0, open);
    }
    std::array<char, 24> copy{};
    std::memcpy(copy.data(), work.data(), work.size());
    const std::size_t length = work.size() + 1;
    // The added '.' makes the last number end a piece and count as a dot. Every '.' then becomes
    // ':', so pieces split on one set of separators, with ';' counted as ':'.
    copy[work.size()] = '.';
    int colons = 0;
    int dots = 0;
    for (std::size_t i = 0; i < length; ++i)
    {
        if (copy[i] == ':' || copy[i] == ';')
        {
            ++colons;
        }
        else if (copy[i] == '.')
        {
            ++dots;
            copy[i] = ':';
        }
    }
    const bool beginsWithDot = work.empty() || work.front() == '.';

    // Separators in a row count as one, so ".15" has the single piece "15".
    const std::string_view pieces(copy.data(), length);
    std::size_t position = 0;
    auto nextPiece = [&]() -> std::string_view
    {
        position = pieces.find_first_not_of(":;", position);
        if (position == std::string_view::npos)
            return {};
        const std::string_view piece = Piece(pieces, position, ":;");
        position += piece.size();
        return piece;
    };
    auto nextValue = [&]() { return ClampToInt32(ReadInt64OrZero(nextPiece())); };

    // The separator counts decide which fields are present. "2:30" has one colon and one dot, so
    // it reads as 2 minutes 30 seconds. "1:02:03.04" has two of each. ".15" has no colon, so
    // seconds are skipped and it gives 15 frames. A third dot, as in "1:02:03.04.5", adds 50
    // hundredths to the residual.
    const std::int32_t hours = colons >= 2 ? nextValue() : 0;
    const std::int32_t minutes = colons >= 1 ? nextValue() : 0;
    const std::int32_t seconds = (dots >= 1 && !(beginsWithDot && colons == 0)) ? nextValue() : 0;
    const std::int32_t frames = dots >= 2 ? nextValue() : 0;
    if (dots >= 3)
        residual += HundredthsOfToken(nextPiece());
    FromTimecodeWithResidual(hours, minutes, seconds, frames, 0, ClampToInt32(residual), mode,
                             customRate);
}

KTime& KTime::operator+=(KTime other) noexcept
{
    mTicks = WrapAdd(mTicks, other.mTicks);
    return *this;
}

KTime& KTime::operator-=(KTime other) noexcept
{
    mTicks = WrapSub(mTicks, other.mTicks);
    return *this;
}

KTime& KTime::operator*=(std::int64_t factor) noexcept
{
    mTicks = WrapMul(mTicks, factor);
    return *this;
}

std::int64_t operator/(KTime a, KTime b) noexcept
{
    return SafeDiv(a.Get(), b.Get());
}

} // namespace moxsdk_2012_0
