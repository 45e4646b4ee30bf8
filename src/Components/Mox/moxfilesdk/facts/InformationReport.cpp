/*
 * Turns gathered FileFacts into CR LF report text. Helpers test a file's first bytes for the
 * binary format and name the up axis. BuildInformationReportText gathers the facts and renders
 * them only for a file that opened, and InformationReportLines removes the carriage returns from
 * the same text.
 */
#include "facts/InformationReport.h"

#include "facts/GatherFileFacts.h"

#include "core/KMoxAxisConvention.h"
#include "core/KMoxLengthUnit.h"
#include "core/TimeModeTable.h"
#include "platform/Platform.h"

#include <array>
#include <cstring>
#include <string_view>

namespace moxsdk_2012_0
{
namespace
{
constexpr const char* kLineBreak = "\r\n";
constexpr const char* kRule =
    "---------------------------------------------------------------------------------------------";

struct ContentWords
{
    const char* itemName;
    const char* singular;
    const char* plural;
};

// Maps a content item name to its display words; items whose name is not listed are left out of
// the report.
constexpr std::array<ContentWords, 8> kContentWords{{
    {"ControlSetPlug", "Control rig", "Control rigs"},
    {"Character", "Character", "Characters"},
    {"Model", "Element", "Elements"},
    {"Cache", "Cache", "Caches"},
    {"Constraint", "Constraint", "Constraints"},
    {"Material", "Material", "Materials"},
    {"Texture", "Texture", "Textures"},
    {"LayeredTexture", "Layered Texture", "Layered Textures"},
}};

} // namespace

const char* UpAxisText(const KMoxAxisConvention& axis)
{
    int sign = 0;
    // Only the returned axis number is used, and sign is filled in but ignored. 1 gives X-up, 3
    // gives Z-up and any other value gives Y-up.
    switch (axis.UpVectorOf(sign))
    {
    case 1:
        return "X-up";
    case 3:
        return "Z-up";
    default:
        return "Y-up";
    }
}

bool IsBinaryFileStart(const char* firstBytes)
{
    // A null pointer counts as empty and so as not binary; the view ends at the first NUL, so
    // "Binary" after a zero byte is not found.
    return std::string_view(firstBytes ? firstBytes : "").find("Binary") != std::string_view::npos;
}

bool IsBinaryFile(const std::string& utf8Path)
{
    // Text mode, as the page reads it: CR LF becomes LF and Ctrl-Z ends the read on Windows.
    platform::FilePtr file = platform::OpenFile(utf8Path, "r");
    // A file that cannot be opened is reported as binary.
    if (!file)
        return true;
    // A file shorter than 30 bytes (or a failed read) leaves the rest of the buffer zero.
    char start[31] = {};
    const std::size_t read = std::fread(start, 1, 30, file.get());
    // read is at most 30, so the terminator always lands inside the 31-byte buffer.
    start[read] = '\0';
    return IsBinaryFileStart(start);
}

KString InformationReportLines(const FileFacts& facts)
{
    const KString text = InformationReportText(facts);
    std::string lines;
    lines.reserve(text.Length());
    // Dropping each CR turns every CR LF into LF; a CR inside a field's own text is dropped too.
    for (char c : text.View())
    {
        if (c != '\r')
            lines.push_back(c);
    }
    return KString(lines);
}

InformationReport BuildInformationReportText(KMoxObjectManager& manager,
                                             const std::string& utf8Path, bool isBinary)
{
    return BuildInformationReportText(manager, FileFactsSource{utf8Path}, isBinary);
}

InformationReport BuildInformationReportText(KMoxObjectManager& manager,
                                             const FileFactsSource& source, bool isBinary)
{
    InformationReport report;
    const FileFacts facts = GatherFileFacts(manager, source, isBinary);
    report.opened = facts.opened;
    report.binary = facts.binary;
    // Exactly one of text and failureText is filled; binary is copied in both cases.
    if (!facts.opened)
        report.failureText = facts.failureText;
    else
        report.text = InformationReportText(facts);
    return report;
}

KString InformationReportText(const FileFacts& facts)
{
    KString text;
    text += "Version: \t";
    // The three version numbers are joined with dots, as in 7.4.0.
    text += facts.version[0];
    text += ".";
    text += facts.version[1];
    text += ".";
    text += facts.version[2];
    text += kLineBreak;
    text += "Format: \t";
    text += facts.binary ? "Binary" : "ASCII";
    text += kLineBreak;

    // The creator line appears only when a creator is known; the creation time is shown without
    // milliseconds.
    if (!facts.creator.IsEmpty())
    {
        text += "Creator:\t";
        text += facts.creator;
        text += kLineBreak;
    }
    text += "Custom Writer:\t";
    text += facts.customWriter ? "Yes" : "No";
    text += kLineBreak;
    if (facts.creationTime)
    {
        const KMoxTimeStamp& stamp = *facts.creationTime;
        text += "Creation Time:\t";
        text += stamp.year;
        text += "/";
        text += stamp.month;
        text += "/";
        text += stamp.day;
        text += "  ";
        text += stamp.hour;
        text += ":";
        text += stamp.minute;
        text += ":";
        text += stamp.second;
        text += kLineBreak;
    }

    if (facts.axisAndUnit)
    {
        text += "Axis Direction:\t";
        text += UpAxisText(facts.axisAndUnit->axis);
        text += kLineBreak;
        text += "Units:\t";
        text += facts.axisAndUnit->unit.DisplayName();
        text += kLineBreak;
    }

    // No line break follows the frame rate here; the content section, when present, begins with
    // one.
    if (facts.timeMode)
    {
        text += "Frame rate:\t";
        text += FormatFrameRate(FrameRateOfMode(*facts.timeMode));
    }
    else
    {
        text += "Frame rate:\tNot defined";
    }

    if (facts.content)
    {
        text += kLineBreak;
        text += kRule;
        text += kLineBreak;
        text += "Content:";
        text += kLineBreak;
        for (const FileFactsContentItem& item : *facts.content)
        {
            for (const auto& words : kContentWords)
            {
                if (item.name == words.itemName)
                {
                    text += "\t- ";
                    text += item.count;
                    text += " ";
                    // A count of 1 or less takes the singular word, so 3 gives "3 Characters" and
                    // 1 gives "1 Character".
                    text += item.count > 1 ? words.plural : words.singular;
                    text += kLineBreak;
                    break;
                }
            }
        }
        text += kRule;
        text += kLineBreak;
    }

    text += "Take:";
    text += kLineBreak;
    if (facts.takeCount == 0)
    {
        text += "\tNo take found";
        text += kLineBreak;
    }
    else
    {
        text += "\t- ";
        // The header uses takeCount, while the list below shows only slots that hold a named take.
        text += facts.takeCount;
        text += facts.takeCount == 1 ? " take found" : " takes found";
        text += kLineBreak;
        for (std::size_t i = 0; i < facts.takes.size(); ++i)
        {
            const std::optional<FileFactsTake>& take = facts.takes[i];
            if (!take || take->name.IsEmpty())
                continue;
            text += "\t- Take ";
            // Numbers follow slot positions, not listed entries: slots A, empty and C print as
            // Take 1 and Take 3.
            text += static_cast<int>(i) + 1;
            text += "\t\"";
            text += take->name;
            text += "\"";
            if (!take->description.IsEmpty())
            {
                text += "  \"";
                text += take->description;
                text += "\"";
            }
            text += kLineBreak;
        }
    }
    return text;
}

} // namespace moxsdk_2012_0
