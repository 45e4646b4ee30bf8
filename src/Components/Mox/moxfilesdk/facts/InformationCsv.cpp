/*
 * Builds CSV text from FileFacts. InformationCsvHeader writes the names in kColumns, and
 * InformationCsvRow writes one field per column in the same order. Both pass each field through
 * AppendField for quoting and end every row with CR LF. A row for a file that did not open is
 * padded with empty fields so it keeps the full column count.
 */
#include "facts/InformationCsv.h"

#include "core/TimeModeTable.h"
#include "facts/InformationReport.h"
#include "platform/Platform.h"

#include <charconv>
#include <cstdio>
#include <string>

namespace moxsdk_2012_0
{
namespace
{
// The order must match the AppendField calls in InformationCsvRow. The padding for a failed file
// counts from index 3 up to this array's size.
constexpr const char* kColumns[] = {"path",         "ok",      "error",         "version",
                                    "format",       "creator", "custom writer", "creation time",
                                    "up axis",      "unit",    "frame rate",    "take count",
                                    "current take", "title",   "author",        "keywords"};

// RFC 4180: a field holding a comma, a quote or a line break is quoted, its quotes doubled.
void AppendField(std::string& row, std::string_view value, bool first = false)
{
    if (!first)
        row += ',';
    if (value.find_first_of(",\"\r\n") == std::string_view::npos)
    {
        row += value;
        return;
    }
    row += '"';
    for (const char c : value)
    {
        if (c == '"')
            row += '"';
        row += c;
    }
    row += '"';
}

std::string IsoTime(const KMoxTimeStamp& t)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.millisecond);
    return text;
}

std::string Number(double value)
{
    char digits[32];
    // The shortest form that reads back the same value, so 25.0 prints as "25".
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}
} // namespace

KString InformationCsvHeader()
{
    std::string row;
    bool first = true;
    for (const char* column : kColumns)
    {
        AppendField(row, column, first);
        first = false;
    }
    return KString(row + "\r\n");
}

KString InformationCsvRow(const FileFacts& facts, std::string_view utf8Path)
{
    std::string row;
    AppendField(row, platform::Utf16ToUtf8(platform::Utf8ToUtf16(utf8Path)), true);
    AppendField(row, facts.opened ? "true" : "false");
    AppendField(row, facts.opened ? std::string_view() : facts.failureText.View());
    if (!facts.opened)
    {
        // The first three of the 16 columns are already written, so 13 empty fields follow.
        for (std::size_t i = 3; i < std::size(kColumns); ++i)
            AppendField(row, "");
        return KString(row + "\r\n");
    }
    AppendField(row, std::to_string(facts.version[0]) + "." + std::to_string(facts.version[1]) +
                         "." + std::to_string(facts.version[2]));
    AppendField(row, facts.binary ? "Binary" : "ASCII");
    AppendField(row, facts.creator.View());
    AppendField(row, facts.customWriter ? "true" : "false");
    AppendField(row, facts.creationTime ? IsoTime(*facts.creationTime) : "");
    AppendField(row, facts.axisAndUnit ? UpAxisText(facts.axisAndUnit->axis) : "");
    AppendField(row, facts.axisAndUnit ? facts.axisAndUnit->unit.DisplayName().Str() : "");
    // A Default mode prints the rate of the global mode at the time the row is built.
    AppendField(row, facts.timeMode ? Number(FrameRateOfMode(*facts.timeMode)) : "");
    AppendField(row, std::to_string(facts.takeCount));
    AppendField(row, facts.currentTake ? facts.currentTake->View() : std::string_view());
    AppendField(row, facts.sceneInfo ? facts.sceneInfo->title.View() : std::string_view());
    AppendField(row, facts.sceneInfo ? facts.sceneInfo->author.View() : std::string_view());
    AppendField(row, facts.sceneInfo ? facts.sceneInfo->keywords.View() : std::string_view());
    return KString(row + "\r\n");
}

} // namespace moxsdk_2012_0
