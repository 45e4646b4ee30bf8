/*
 * Turns text into numbers with std::from_chars after skipping leading whitespace and one sign, and
 * narrows doubles to float. Characters after the digits are ignored, and text that does not start
 * with a number gives 0. Out-of-range integers saturate to the maximum, while out-of-range doubles
 * become 0 or infinity.
 */
#include "container/internal/KMoxTextNumber.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace moxsdk_2012_0
{

namespace
{
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view SkipSpace(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    return text.substr(i);
}
} // namespace

std::uint64_t ParseUnsignedText(std::string_view text)
{
    text = SkipSpace(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
    {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (error == std::errc::result_out_of_range)
        return std::numeric_limits<std::uint64_t>::max();
    if (error != std::errc())
        return 0;
    (void)end;
    // A minus wraps modulo 2^64: "-1" gives all bits set. The range check comes first, so
    // "-99999999999999999999" gives the maximum.
    return negative ? ~value + 1 : value;
}

double ParseDoubleText(std::string_view text)
{
    text = SkipSpace(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
    {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // A second sign is not a number.
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        return 0.0;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range)
    {
        // Too large or too small for a double; tell which by the exponent and the digits.
        const std::size_t e = text.find_first_of("eE");
        const bool negativeExponent =
            e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
        const std::size_t firstNonZero = text.find_first_not_of("0.");
        // Trace: "1e400" has no negative exponent and starts with a non-zero digit, so it becomes
        // infinity. A "0.000…1" with hundreds of zeros and no exponent has its first non-zero
        // digit after the point, so it becomes 0.
        const bool leadingZeros = firstNonZero == std::string_view::npos ||
                                  text.find('.') < firstNonZero || text[0] == '.';
        value = (negativeExponent || leadingZeros) ? 0.0 : std::numeric_limits<double>::infinity();
    }
    else if (error != std::errc())
    {
        return 0.0;
    }
    (void)end;
    // The sign is applied last, so "-1e400" gives negative infinity.
    return negative ? -value : value;
}

double FlushDenormal(double value)
{
    // Only subnormals change; zero, normal values, infinities and NaN pass through.
    return std::fpclassify(value) == FP_SUBNORMAL ? 0.0 : value;
}

float NarrowToFloat(double value)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    // Doubles beyond float's range become infinity of the same sign; NaN fails both tests and is
    // converted as it is.
    if (value > kMax)
        return std::numeric_limits<float>::infinity();
    if (value < -kMax)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

} // namespace moxsdk_2012_0
