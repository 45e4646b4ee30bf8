/*
 * Builds the property page's plain-text information report, and guesses a file's format from its
 * first bytes. The report opens the file through OpenReportImporter and appends tab-separated
 * lines joined by CR LF. They cover version, format, header, axis, unit, frame rate, content
 * counts and takes. A query that fails just drops its lines, and a file that does not open yields
 * only failure text.
 */
#include "InformationReport.h"

#include "ReportImporter.h"

#include "core/KMoxAxisConvention.h"
#include "core/KMoxContentCounts.h"
#include "core/KMoxHeaderInfo.h"
#include "core/KMoxLengthUnit.h"
#include "core/KMoxTakeSummary.h"
#include "core/TimeModeTable.h"
#include "io/KMoxImporter.h"
#include "platform/Platform.h"

#include <array>
#include <cstring>

namespace moxsdk_2012_0
{
namespace
{
constexpr const char* kLineBreak = "\r\n";
constexpr const char* kRule =
    "---------------------------------------------------------------------------------------------";

// Maps an item name from the content counts to its words for one and for many.
struct ContentWords
{
    const char* itemName;
    const char* singular;
    const char* plural;
};

// Only these item names are reported; any other name in the counts is dropped.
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

const char* UpAxisText(const KMoxAxisConvention& axis)
{
    int sign = 0;
    // A result of 1 reads as X-up and 3 as Z-up; 2 and any other value fall to Y-up.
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

} // namespace

bool IsBinaryFileStart(const char* firstBytes)
{
    // The search covers the text up to its first NUL, so "Binary" anywhere in the first 30 bytes
    // marks the file as binary.
    return KString(firstBytes).Find("Binary", 0) != KString::npos;
}

bool IsBinaryFile(const std::string& utf8Path)
{
    // Text mode, as the page reads it: CR LF becomes LF and Ctrl-Z ends the read on Windows.
    platform::FilePtr file = platform::OpenFile(utf8Path, "r");
    // A file that cannot be opened is reported as binary.
    if (!file)
        return true;
    // 31 zeroed chars leave a terminator after the 30 bytes read, and a short read leaves the rest
    // zero.
    char start[31] = {};
    std::fread(start, 1, 30, file.get());
    return IsBinaryFileStart(start);
}

InformationReport BuildInformationReportText(KMoxObjectManager& manager,
                                             const std::string& utf8Path, bool isBinary)
{
    return BuildInformationReportText(manager, ReportSource{utf8Path}, isBinary);
}

InformationReport BuildInformationReportText(KMoxObjectManager& manager,
                                             const ReportSource& source, bool isBinary)
{
    InformationReport report;
    ReportImporter opened = OpenReportImporter(manager, source);
    // The text stays empty and opened false; only failureText says what went wrong.
    if (!opened.importer)
    {
        report.failureText = opened.failureText;
        return report;
    }
    KMoxImporter* importer = opened.importer.get();

    KString& text = report.text;
    int major = 0, minor = 0, revision = 0;
    importer->QueryFileVersion(major, minor, revision);
    text += "Version: \t";
    text += major;
    text += ".";
    text += minor;
    text += ".";
    text += revision;
    text += kLineBreak;
    text += "Format: \t";
    text += isBinary ? "Binary" : "ASCII";
    text += kLineBreak;

    const KMoxHeaderInfo* header = importer->QueryHeaderInfo();
    // The creator line appears only when the creator is not empty, unlike the Custom Writer line,
    // which is always written.
    if (header && !header->creator.IsEmpty())
    {
        text += "Creator:\t";
        text += FileTextAsUtf8(header->creator);
        text += kLineBreak;
    }
    text += "Custom Writer:\t";
    text += header && header->customWriter ? "Yes" : "No";
    text += kLineBreak;
    // A year of 0 or less means no stamp and no line; milliseconds are never shown.
    if (header && header->creationTime.year > 0)
    {
        const auto& stamp = header->creationTime;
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

    KMoxAxisConvention axis = KMoxAxisConvention::AxisZUpRightHanded;
    KMoxLengthUnit unit(1.0, 1.0);
    // Axis and units are written together or not at all.
    if (importer->QueryAxisAndUnit(&axis, &unit))
    {
        text += "Axis Direction:\t";
        text += UpAxisText(axis);
        text += kLineBreak;
        text += "Units:\t";
        text += unit.DisplayName();
        text += kLineBreak;
    }

    TimeMode mode = 0;
    if (importer->QueryTimeMode(&mode))
    {
        text += "Frame rate:\t";
        text += FormatFrameRate(FrameRateOfMode(mode));
    }
    else
    {
        text += "Frame rate:\tNot defined";
    }

    KMoxContentCounts counts;
    // The content block is framed by rules above and below. A count above 1 takes the plural and
    // any other the singular, e.g. "3 Materials" but "1 Texture".
    if (importer->QueryContentCounts(&counts))
    {
        text += kLineBreak;
        text += kRule;
        text += kLineBreak;
        text += "Content:";
        text += kLineBreak;
        KString name;
        for (int i = 0; i < counts.ItemCount(); ++i)
        {
            int count = 0;
            if (!counts.ItemAt(i, name, count))
                continue;
            for (const auto& words : kContentWords)
            {
                if (name == words.itemName)
                {
                    text += "\t- ";
                    text += count;
                    text += " ";
                    text += count > 1 ? words.plural : words.singular;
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
    // The "found" count includes every take, but a take with a null summary or an empty name gets
    // no line of its own. Numbers come from i + 1 and keep their place, e.g. Take 1 then Take 3
    // when the second take has no name.
    const int takeCount = importer->GetTakeCount();
    if (takeCount == 0)
    {
        text += "\tNo take found";
        text += kLineBreak;
    }
    else
    {
        text += "\t- ";
        text += takeCount;
        text += takeCount == 1 ? " take found" : " takes found";
        text += kLineBreak;
        for (int i = 0; i < takeCount; ++i)
        {
            const KMoxTakeSummary* take = importer->GetTakeSummary(i);
            if (!take || take->name.IsEmpty())
                continue;
            text += "\t- Take ";
            text += i + 1;
            text += "\t\"";
            text += FileTextAsUtf8(take->name);
            text += "\"";
            if (!take->description.IsEmpty())
            {
                text += "  \"";
                text += FileTextAsUtf8(take->description);
                text += "\"";
            }
            text += kLineBreak;
        }
    }
    // opened is set only once the whole text is built.
    report.opened = true;
    return report;
}

} // namespace moxsdk_2012_0
