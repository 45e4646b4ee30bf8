/*
 * Writes the information report's facts as a single JSON object. JsonLine gathers tokens in a
 * std::string and places the commas itself. The builders first write the path members, then open
 * the file through OpenReportImporter. A file that opens gets ok, error and its header, scene and
 * take facts. One that does not gets the failure members and then NoFacts, so both kinds of line
 * carry the same keys in the same order.
 */
#include "InformationJson.h"

#include "ReportImporter.h"

#include "core/KMoxAxisConvention.h"
#include "core/KMoxContentCounts.h"
#include "core/KMoxDocumentInfo.h"
#include "core/KMoxHeaderInfo.h"
#include "core/KMoxLengthUnit.h"
#include "core/KMoxTakeSummary.h"
#include "core/TimeModeTable.h"
#include "container/KMoxBase64.h"
#include "io/KMoxImporter.h"
#include "platform/Platform.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace moxsdk_2012_0
{
namespace
{
// Appends JSON tokens to a line and puts the commas between members and elements.
class JsonLine
{
public:
    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }

    // Key writes its own separator and the colon, then sets afterKey_ so the value that follows
    // adds no comma. It returns the line so a value can be chained, as in Key("ok").Boolean(true).
    JsonLine& Key(std::string_view key)
    {
        Separate();
        AppendString(key);
        text_ += ":";
        afterKey_ = true;
        return *this;
    }

    void String(std::string_view value)
    {
        Separate();
        AppendString(value);
    }
    void FileString(const KString& value) { String(FileTextAsUtf8(value).View()); }
    void Integer(std::int64_t value)
    {
        Separate();
        char digits[24];
        // 24 chars hold any int64: at most 19 digits plus a sign.
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        text_.append(digits, end);
    }
    // Shortest text that reads back as the same double, independent of the C locale.
    void Number(double value)
    {
        Separate();
        // JSON has no NaN or infinity, so such values are written as null.
        if (!std::isfinite(value))
        {
            text_ += "null";
            return;
        }
        char digits[32];
        // to_chars with no format writes the shortest form that round-trips; 32 bytes hold the
        // longest such double, even a negative one in exponent form.
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        text_.append(digits, end);
    }
    void Boolean(bool value)
    {
        Separate();
        text_ += value ? "true" : "false";
    }
    void Null()
    {
        Separate();
        text_ += "null";
    }

    KString Take() { return KString(text_); }

private:
    void Open(char bracket)
    {
        Separate();
        text_ += bracket;
        // The first element after an opening bracket needs no comma.
        first_ = true;
    }
    void Close(char bracket)
    {
        // No separator goes before a closing bracket; clearing first_ makes the next sibling get a
        // comma.
        text_ += bracket;
        first_ = false;
    }
    // Trace for {"a":1,"b":[2,3]}. The first Key finds first_ set and writes no comma, and 1
    // follows a key. The second Key finds first_ clear and writes a comma, and [ follows a key. 2
    // is first in its array, 3 gets a comma, and ] and } add none.
    void Separate()
    {
        if (afterKey_)
            afterKey_ = false;
        else if (!first_)
            text_ += ",";
        first_ = false;
    }
    // value is UTF-8; only what JSON forbids is escaped.
    void AppendString(std::string_view value)
    {
        text_ += '"';
        for (const char c : value)
        {
            switch (c)
            {
            case '"':
                text_ += "\\\"";
                break;
            case '\\':
                text_ += "\\\\";
                break;
            case '\n':
                text_ += "\\n";
                break;
            case '\r':
                text_ += "\\r";
                break;
            case '\t':
                text_ += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20)
                {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    text_ += escaped;
                }
                else
                {
                    text_ += c;
                }
            }
        }
        text_ += '"';
    }

    std::string text_;
    bool first_ = true;
    bool afterKey_ = false;
};

void TimeSpanArray(JsonLine& json, const TimeSpan& span)
{
    json.BeginArray();
    json.Integer(span.start.Get());
    json.Integer(span.stop.Get());
    json.EndArray();
}

void HeaderFacts(JsonLine& json, KMoxImporter& importer, bool isBinary)
{
    int major = 0, minor = 0, revision = 0;
    importer.QueryFileVersion(major, minor, revision);
    json.Key("version").BeginArray();
    json.Integer(major);
    json.Integer(minor);
    json.Integer(revision);
    json.EndArray();
    // "format" comes from the caller's isBinary, not from the importer.
    json.Key("format").String(isBinary ? "Binary" : "ASCII");

    const KMoxHeaderInfo* header = importer.QueryHeaderInfo();
    // A missing header gives an empty creator string and customWriter false, not null.
    json.Key("creator").FileString(header ? header->creator : KString());
    json.Key("customWriter").Boolean(header && header->customWriter);
    // A year of 0 or less counts as no creation time and is written as null.
    if (header && header->creationTime.year > 0)
    {
        const KMoxTimeStamp& stamp = header->creationTime;
        json.Key("creationTime").BeginObject();
        json.Key("year").Integer(stamp.year);
        json.Key("month").Integer(stamp.month);
        json.Key("day").Integer(stamp.day);
        json.Key("hour").Integer(stamp.hour);
        json.Key("minute").Integer(stamp.minute);
        json.Key("second").Integer(stamp.second);
        json.Key("millisecond").Integer(stamp.millisecond);
        json.EndObject();
    }
    else
    {
        json.Key("creationTime").Null();
    }
}

void SceneFacts(JsonLine& json, KMoxImporter& importer)
{
    KMoxAxisConvention axis = KMoxAxisConvention::AxisZUpRightHanded;
    KMoxLengthUnit unit(1.0, 1.0);
    // When the query fails, "axis" and "unit" are both null and these defaults are never written.
    if (importer.QueryAxisAndUnit(&axis, &unit))
    {
        json.Key("axis").BeginObject();
        // Axes and signs are written as the raw integers the convention returns.
        json.Key("up").Integer(axis.GetUpAxis());
        json.Key("upSign").Integer(axis.GetUpAxisSign());
        json.Key("front").Integer(axis.GetFrontAxis());
        json.Key("frontSign").Integer(axis.GetFrontAxisSign());
        json.Key("coord").Integer(axis.GetCoordAxis());
        json.Key("coordSign").Integer(axis.GetCoordAxisSign());
        json.EndObject();
        json.Key("unit").BeginObject();
        json.Key("scaleFactor").Number(unit.GetScaleFactor());
        json.Key("multiplier").Number(unit.GetMultiplier());
        json.Key("name").String(unit.DisplayName().View());
        json.EndObject();
    }
    else
    {
        json.Key("axis").Null();
        json.Key("unit").Null();
    }

    TimeMode mode = 0;
    if (importer.QueryTimeMode(&mode))
    {
        json.Key("timeMode").BeginObject();
        // The mode number is written next to its name and rate, so a script can use any of them.
        json.Key("mode").Integer(mode);
        json.Key("name").String(ShortNameOfMode(mode).View());
        json.Key("fps").Number(FrameRateOfMode(mode));
        json.EndObject();
    }
    else
    {
        json.Key("timeMode").Null();
    }

    // "content" is always an array: it stays empty when the counts cannot be read, and an entry
    // ItemAt refuses is skipped without affecting the rest.
    json.Key("content").BeginArray();
    KMoxContentCounts counts;
    if (importer.QueryContentCounts(&counts))
    {
        KString name;
        for (int i = 0; i < counts.ItemCount(); ++i)
        {
            int count = 0;
            if (!counts.ItemAt(i, name, count))
                continue;
            json.BeginObject();
            json.Key("name").FileString(name);
            json.Key("count").Integer(count);
            json.EndObject();
        }
    }
    json.EndArray();
}

void TakeFacts(JsonLine& json, KMoxImporter& importer)
{
    json.Key("takes").BeginArray();
    // Takes whose summary is null are left out, so the array can be shorter than the take count.
    const int takeCount = importer.GetTakeCount();
    for (int i = 0; i < takeCount; ++i)
    {
        const KMoxTakeSummary* take = importer.GetTakeSummary(i);
        if (!take)
            continue;
        json.BeginObject();
        json.Key("name").FileString(take->name);
        json.Key("description").FileString(take->description);
        json.Key("localTime");
        TimeSpanArray(json, take->localTimeSpan);
        json.Key("referenceTime");
        TimeSpanArray(json, take->referenceTimeSpan);
        json.EndObject();
    }
    json.EndArray();

    const KString current = importer.GetCurrentTakeName();
    // An empty current take name is written as null, not as "".
    if (current.IsEmpty())
        json.Key("currentTake").Null();
    else
        json.Key("currentTake").FileString(current);

    const KMoxDocumentInfo* info = importer.GetSceneInfo();
    // Without document info, "sceneInfo" is null; it is the last member written either way.
    if (!info)
    {
        json.Key("sceneInfo").Null();
        return;
    }
    json.Key("sceneInfo").BeginObject();
    json.Key("title").FileString(info->title);
    json.Key("subject").FileString(info->subject);
    json.Key("author").FileString(info->author);
    json.Key("keywords").FileString(info->keywords);
    json.Key("revision").FileString(info->revision);
    json.Key("comment").FileString(info->comment);
    json.EndObject();
}

// A file that did not open has the same members, without facts.
void NoFacts(JsonLine& json)
{
    // The same keys that HeaderFacts, SceneFacts and TakeFacts write, in the same order, with
    // "content" and "takes" as empty arrays.
    for (const char* key : {"version", "format", "creator", "customWriter", "creationTime", "axis",
                            "unit", "timeMode"})
        json.Key(key).Null();
    json.Key("content").BeginArray();
    json.EndArray();
    json.Key("takes").BeginArray();
    json.EndArray();
    json.Key("currentTake").Null();
    json.Key("sceneInfo").Null();
}
} // namespace

InformationJson BuildInformationJson(KMoxObjectManager& manager, const std::string& utf8Path,
                                     bool isBinary)
{
    // Only the path is set; the other ReportSource fields keep their defaults.
    return BuildInformationJson(manager, ReportSource{utf8Path}, isBinary);
}

namespace
{
void PathMembers(JsonLine& json, std::string_view path)
{
    // The path always goes through a UTF-16 round trip before it is written. Only raw bytes that
    // are not valid UTF-8 add "pathBytes" with their base64 form.
    json.Key("path").String(platform::Utf16ToUtf8(platform::Utf8ToUtf16(path)));
    if (!platform::IsValidUtf8(path))
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(path.data());
        json.Key("pathBytes").String(EncodeBase64(std::span(bytes, path.size())));
    }
}

void FailureMembers(JsonLine& json, int code, const KString& text)
{
    // "ok" and "error" come before the null facts, in the same place as on a success line.
    json.Key("ok").Boolean(false);
    json.Key("error").BeginObject();
    json.Key("code").Integer(code);
    json.Key("text").FileString(text);
    json.EndObject();
    NoFacts(json);
}
} // namespace

InformationJson FailedInformationJson(const std::string& utf8Path, int code, const KString& text)
{
    // opened stays false, and failureText is the text given.
    InformationJson result;
    JsonLine json;
    json.BeginObject();
    PathMembers(json, utf8Path);
    FailureMembers(json, code, text);
    json.EndObject();
    result.line = json.Take();
    result.failureText = text;
    return result;
}

InformationJson BuildInformationJson(KMoxObjectManager& manager, const ReportSource& source,
                                     bool isBinary)
{
    InformationJson result;
    JsonLine json;
    json.BeginObject();
    // The path members come first whether or not the file opens.
    PathMembers(json, source.utf8Path);

    ReportImporter opened = OpenReportImporter(manager, source);
    // opened depends on the importer alone; a JSON line is produced either way.
    result.opened = opened.importer != nullptr;
    if (!result.opened)
    {
        result.failureText = opened.failureText;
        FailureMembers(json, opened.failureCode, opened.failureText);
    }
    else
    {
        json.Key("ok").Boolean(true);
        // "error" is null on success so the key set matches failure lines.
        json.Key("error").Null();
        HeaderFacts(json, *opened.importer, isBinary);
        SceneFacts(json, *opened.importer);
        TakeFacts(json, *opened.importer);
    }
    json.EndObject();
    // The line holds one object with no trailing line break.
    result.line = json.Take();
    return result;
}

} // namespace moxsdk_2012_0
