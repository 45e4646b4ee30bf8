#include "facts/InformationReport.h"

#include "platform/Platform.h"

#include <cstdio>

namespace moxsdk_2012_0
{
namespace
{
// Separators come from the system in its own code page; the report is UTF-8 throughout.
std::string SeparatorAsUtf8(const std::string& text)
{
    if (platform::IsValidUtf8(text))
        return text;
    return platform::Utf16ToUtf8(platform::AnsiToUtf16(text));
}
} // namespace

KString FormatFrameRate(double fps)
{
    platform::NumberSeparators separators = platform::CurrentNumberSeparators();

    char printed[30] = {};
    std::snprintf(printed, sizeof printed, "%#0.7f", fps);
    // The locale formatter wants '.' whatever the C runtime's own locale printed.
    for (char& c : printed)
    {
        if (c == ',')
            c = '.';
    }

    std::string formatted = platform::FormatNumberForLocale(printed, 8, separators);
    std::string decimal = SeparatorAsUtf8(separators.decimal);
    formatted = SeparatorAsUtf8(formatted);

    // Drop the padding zeros but keep one digit after the separator.
    size_t end = formatted.size();
    while (end > 0 && formatted[end - 1] == '0')
        --end;
    formatted.resize(end);
    if (!decimal.empty() && formatted.size() >= decimal.size() &&
        formatted.compare(formatted.size() - decimal.size(), decimal.size(), decimal) == 0)
        formatted.push_back('0');
    return KString(formatted);
}

} // namespace moxsdk_2012_0
