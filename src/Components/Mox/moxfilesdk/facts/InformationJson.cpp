/*
 * Renders a FileFacts record as one JSON object appended to a std::string, using the JsonLine
 * writer defined here. JsonLine reserves room in the string's buffer before each token and uses
 * its first_ and afterKey_ flags to decide where commas go. AppendInformationJsonLine opens the
 * object and writes the path members. It then writes either the failure members or the header,
 * scene, take and thumbnail members in that order, and closes the object; both branches write the
 * same keys in the same order, so every line has one shape. The Build and Failed functions wrap
 * that line in an InformationJson together with the open flag and the failure text.
 */
#include "facts/InformationJson.h"

#include "container/KMoxBase64.h"
#include "core/TimeModeTable.h"
#include "facts/GatherFileFacts.h"
#include "platform/Platform.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace moxsdk_2012_0
{
namespace
{
// The characters a JSON string must escape: the quote, the backslash and the controls.
constexpr std::array<bool, 256> MakeEscaped()
{
    // Value-initialised, so every byte not set below, including all bytes from 0x80 up, is copied
    // into strings as it is.
    std::array<bool, 256> escaped{};
    for (int c = 0; c < 0x20; ++c)
        escaped[static_cast<std::size_t>(c)] = true;
    escaped['"'] = escaped['\\'] = true;
    return escaped;
}
// Built at compile time, so AppendString tests each byte with a single table lookup.
constexpr std::array<bool, 256> kEscaped = MakeEscaped();

// Appends JSON tokens to a line and puts the commas between members and elements. It writes
// straight into the line's buffer, grown ahead of each token: a survey writes a line of a
// hundred tokens per file, and appending them one call at a time cost more than the reading.
class JsonLine
{
    // Room for a usual line at once: a file with a few takes writes over a kilobyte.
    static constexpr std::size_t kUsualLine = 2048;

public:
    // Writing starts at the string's current end, so earlier content is kept. Until the destructor
    // trims the string back to used_, it holds padding bytes past the JSON, so the string must not
    // be read while a JsonLine on it lives.
    explicit JsonLine(std::string& text) : text_(text), used_(text.size()) { Room(kUsualLine); }
    ~JsonLine() { text_.resize(used_); }
    JsonLine(const JsonLine&) = delete;
    JsonLine& operator=(const JsonLine&) = delete;

    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }

    // Keys are this file's own names, which need no escapes.
    // A key written as a literal is copied with its length known, without a call.
    template <std::size_t N> JsonLine& Key(const char (&key)[N])
    {
        // N counts the literal's terminating NUL, so the key has N - 1 characters and the token
        // "key": takes N + 2 bytes; for "ok" N is 3 and five bytes are written.
        Separate();
        Room(N + 2);
        char* at = text_.data() + used_;
        at[0] = '"';
        std::memcpy(at + 1, key, N - 1);
        at[N] = '"';
        at[N + 1] = ':';
        used_ += N + 2;
        // Tells the next value's Separate not to put a comma between a key and its value.
        afterKey_ = true;
        return *this;
    }
    // Also reached with a const char*, as in FailureMembers; unlike the literal overload, it
    // measures the key at run time.
    JsonLine& Key(std::string_view key)
    {
        Separate();
        Room(key.size() + 3);
        Put('"');
        Put(key);
        Put('"');
        Put(':');
        afterKey_ = true;
        return *this;
    }

    void String(std::string_view value)
    {
        Separate();
        AppendString(value);
    }
    void Integer(std::int64_t value)
    {
        Separate();
        // 24 bytes exceed the 20 characters of the longest int64, sign included, so to_chars
        // cannot run out of room and its end pointer marks the new length.
        constexpr std::size_t kDigits = 24;
        Room(kDigits);
        char* at = text_.data() + used_;
        used_ = static_cast<std::size_t>(std::to_chars(at, at + kDigits, value).ptr - text_.data());
    }
    // Shortest text that reads back as the same double, independent of the C locale.
    void Number(double value)
    {
        Separate();
        // JSON has no token for infinity or NaN, so such values are written as null.
        if (!std::isfinite(value))
        {
            Literal("null");
            return;
        }
        // to_chars without a precision gives the shortest round-trip form, which for a double
        // stays well below 32 characters.
        constexpr std::size_t kDigits = 32;
        Room(kDigits);
        char* at = text_.data() + used_;
        used_ = static_cast<std::size_t>(std::to_chars(at, at + kDigits, value).ptr - text_.data());
    }
    void Boolean(bool value)
    {
        Separate();
        Literal(value ? std::string_view("true") : std::string_view("false"));
    }
    void Null()
    {
        Separate();
        Literal("null");
    }

private:
    // Room for n more bytes after what is written; Put may then write them.
    void Room(std::size_t n)
    {
        // Put writes without bounds checks, so every Put in this class is preceded by a Room that
        // covers it.
        if (text_.size() - used_ < n) [[unlikely]]
            Grow(n);
    }
    [[gnu::noinline]] void Grow(std::size_t n)
    {
        // Doubling keeps growth amortised, and the second term covers a request larger than the
        // doubled size. Example: size 2048, used 2040 and n 24 give a new size of 4096.
        text_.resize(std::max(2 * text_.size(), used_ + n));
    }
    void Put(char c) { text_[used_++] = c; }
    void Put(std::string_view part)
    {
        if (part.empty())
            return;
        std::memcpy(text_.data() + used_, part.data(), part.size());
        used_ += part.size();
    }
    void Literal(std::string_view word)
    {
        Room(word.size());
        Put(word);
    }
    // The comma goes before the bracket when the container is itself an element; setting first_
    // then keeps a comma away from its first member.
    void Open(char bracket)
    {
        Separate();
        Room(1);
        Put(bracket);
        first_ = true;
    }
    void Close(char bracket)
    {
        // Close needs no Separate; clearing first_ gives the next sibling after the closed
        // container a comma, as in {"a":[1,2],"b":3}.
        Room(1);
        Put(bracket);
        first_ = false;
    }
    void Separate()
    {
        // A value right after its key takes no comma; otherwise every value except the first in
        // its container is preceded by one.
        if (afterKey_)
            afterKey_ = false;
        else if (!first_)
        {
            Room(1);
            Put(',');
        }
        first_ = false;
    }
    // value is UTF-8; only what JSON forbids is escaped. Runs that need no escape are
    // copied whole.
    void AppendString(std::string_view value)
    {
        // An escape is at most six bytes for one.
        constexpr std::size_t kLongestEscape = 6;
        // Covers the common case where no byte needs escaping: the bytes plus two quotes.
        Room(value.size() + 2);
        Put('"');
        std::size_t run = 0;
        for (std::size_t i = 0; i < value.size(); ++i)
        {
            const char c = value[i];
            if (!kEscaped[static_cast<unsigned char>(c)])
                continue;
            // Reserves room for the pending unescaped run, this escape, the rest of the value in
            // case nothing else needs escaping, and the closing quote, so the Puts below stay
            // inside the buffer.
            Room(i - run + kLongestEscape + (value.size() - i) + 1);
            Put(value.substr(run, i - run));
            // run marks the first byte not yet copied; the escaped byte itself is skipped.
            run = i + 1;
            switch (c)
            {
            case '"':
                Put("\\\"");
                break;
            case '\\':
                Put("\\\\");
                break;
            case '\n':
                Put("\\n");
                break;
            case '\r':
                Put("\\r");
                break;
            case '\t':
                Put("\\t");
                break;
            default:
            {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                Put(escaped);
            }
            }
        }
        // Copies the tail after the last escape, or the whole value when nothing was escaped.
        Room(value.size() - run + 1);
        Put(value.substr(run));
        Put('"');
    }

    std::string& text_;
    std::size_t used_;
    bool first_ = true;
    bool afterKey_ = false;
};

// Writes a span as [start, stop] in the raw values that Get returns.
void TimeSpanArray(JsonLine& json, const TimeSpan& span)
{
    json.BeginArray();
    json.Integer(span.start.Get());
    json.Integer(span.stop.Get());
    json.EndArray();
}

void PathMembers(JsonLine& json, std::string_view path)
{
    // A valid name goes out unchanged and without a pathBytes member.
    if (platform::IsValidUtf8(path))
    {
        json.Key("path").String(path);
    }
    else
    {
        // Invalid sequences become replacement characters; the bytes follow whole.
        json.Key("path").String(platform::Utf16ToUtf8(platform::Utf8ToUtf16(path)));
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(path.data());
        // Base64 of the original bytes lets a reader rebuild the exact name that the UTF-16 round
        // trip altered.
        json.Key("pathBytes").String(EncodeBase64(std::span(bytes, path.size())));
    }
}

void HeaderMembers(JsonLine& json, const FileFacts& facts)
{
    json.Key("version").BeginArray();
    // Writes one integer per element of facts.version, in order.
    for (const int part : facts.version)
        json.Integer(part);
    json.EndArray();
    json.Key("format").String(facts.binary ? "Binary" : "ASCII");
    json.Key("creator").String(facts.creator.View());
    json.Key("customWriter").Boolean(facts.customWriter);
    json.Key("encrypted").Boolean(facts.encrypted);
    // An absent creation time is written as null, so the key is still present.
    if (facts.creationTime)
    {
        const KMoxTimeStamp& stamp = *facts.creationTime;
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

void SceneMembers(JsonLine& json, const FileFacts& facts)
{
    // Axis and unit share one optional, so they are either both objects or both null.
    if (facts.axisAndUnit)
    {
        const KMoxAxisConvention& axis = facts.axisAndUnit->axis;
        const KMoxLengthUnit& unit = facts.axisAndUnit->unit;
        json.Key("axis").BeginObject();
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

    if (facts.timeMode)
    {
        json.Key("timeMode").BeginObject();
        json.Key("mode").Integer(*facts.timeMode);
        json.Key("name").String(ShortNameOfMode(*facts.timeMode).View());
        // The frame rate goes through Number, so a non-finite rate comes out as null.
        json.Key("fps").Number(FrameRateOfMode(*facts.timeMode));
        json.EndObject();
    }
    else
    {
        json.Key("timeMode").Null();
    }

    // The content array is always written; with no content facts it is empty, so an absent list
    // and an empty one look the same.
    json.Key("content").BeginArray();
    if (facts.content)
    {
        for (const FileFactsContentItem& item : *facts.content)
        {
            json.BeginObject();
            json.Key("name").String(item.name.View());
            json.Key("count").Integer(item.count);
            json.EndObject();
        }
    }
    json.EndArray();
}

void TakeMembers(JsonLine& json, const FileFacts& facts)
{
    json.Key("takes").BeginArray();
    for (const std::optional<FileFactsTake>& take : facts.takes)
    {
        // Empty take slots are skipped, so a take's position in the array can differ from its slot
        // in facts.takes.
        if (!take)
            continue;
        json.BeginObject();
        json.Key("name").String(take->name.View());
        json.Key("description").String(take->description.View());
        json.Key("localTime");
        TimeSpanArray(json, take->localTime);
        json.Key("referenceTime");
        TimeSpanArray(json, take->referenceTime);
        json.EndObject();
    }
    json.EndArray();

    if (facts.currentTake)
        json.Key("currentTake").String((*facts.currentTake).View());
    else
        json.Key("currentTake").Null();

    // The early return is possible because sceneInfo is the last member this function writes.
    if (!facts.sceneInfo)
    {
        json.Key("sceneInfo").Null();
        return;
    }
    const FileFactsSceneInfo& info = *facts.sceneInfo;
    json.Key("sceneInfo").BeginObject();
    json.Key("title").String(info.title.View());
    json.Key("subject").String(info.subject.View());
    json.Key("author").String(info.author.View());
    json.Key("keywords").String(info.keywords.View());
    json.Key("revision").String(info.revision.View());
    json.Key("comment").String(info.comment.View());
    json.EndObject();
}

void ThumbnailMember(JsonLine& json, const FileFacts& facts)
{
    if (!facts.thumbnail)
    {
        json.Key("thumbnail").Null();
        return;
    }
    json.Key("thumbnail").BeginObject();
    json.Key("width").Integer(facts.thumbnail->width);
    json.Key("height").Integer(facts.thumbnail->height);
    json.Key("channels").Integer(facts.thumbnail->channels);
    json.EndObject();
}

// A file that did not open has the same members, without facts; a locked one with the header
// facts that lie before its enciphered part.
void FailureMembers(JsonLine& json, const FileFacts& facts)
{
    // Key order matches the success path in AppendInformationJsonLine: ok, error, the header
    // members, axis, unit, timeMode, content, takes, currentTake, sceneInfo and thumbnail.
    json.Key("ok").Boolean(false);
    json.Key("error").BeginObject();
    json.Key("code").Integer(facts.failureCode);
    json.Key("text").String((FileTextAsUtf8(facts.failureText)).View());
    json.EndObject();
    // An encrypted file still gets its real header members; otherwise the same six keys are
    // written with null values.
    if (facts.encrypted)
        HeaderMembers(json, facts);
    else
        for (const char* key :
             {"version", "format", "creator", "customWriter", "encrypted", "creationTime"})
            json.Key(key).Null();
    for (const char* key : {"axis", "unit", "timeMode"})
        json.Key(key).Null();
    json.Key("content").BeginArray();
    json.EndArray();
    json.Key("takes").BeginArray();
    json.EndArray();
    json.Key("currentTake").Null();
    json.Key("sceneInfo").Null();
    json.Key("thumbnail").Null();
}
} // namespace

KString InformationJsonLine(const FileFacts& facts, std::string_view utf8Path)
{
    // A fresh string, so the object starts at offset zero; the writer inside
    // AppendInformationJsonLine is destroyed before that call returns, leaving the string trimmed
    // to the JSON.
    std::string line;
    AppendInformationJsonLine(line, facts, utf8Path);
    return KString(std::move(line));
}

void AppendInformationJsonLine(std::string& line, const FileFacts& facts, std::string_view utf8Path)
{
    // The writer's destructor at the end of this function trims line to exactly what was written.
    JsonLine json(line);
    json.BeginObject();
    PathMembers(json, utf8Path);
    // The open flag alone chooses between the failure shape and the full set of facts.
    if (!facts.opened)
    {
        FailureMembers(json, facts);
    }
    else
    {
        json.Key("ok").Boolean(true);
        json.Key("error").Null();
        HeaderMembers(json, facts);
        SceneMembers(json, facts);
        TakeMembers(json, facts);
        ThumbnailMember(json, facts);
    }
    json.EndObject();
}

InformationJson BuildInformationJson(KMoxObjectManager& manager, const std::string& utf8Path,
                                     bool isBinary)
{
    // Wraps the path in a FileFactsSource and defers to the overload below.
    return BuildInformationJson(manager, FileFactsSource{utf8Path}, isBinary);
}

InformationJson BuildInformationJson(KMoxObjectManager& manager, const FileFactsSource& source,
                                     bool isBinary)
{
    const FileFacts facts = GatherFileFacts(manager, source, isBinary);
    InformationJson result;
    result.opened = facts.opened;
    result.failureText = facts.failureText;
    // The line is written whether or not the file opened, so a survey gets one object per file.
    result.line = InformationJsonLine(facts, source.utf8Path);
    return result;
}

InformationJson FailedInformationJson(const std::string& utf8Path, int code, const KString& text)
{
    // No facts are gathered: the line comes from a default FileFacts that carries only the given
    // code and text, and result.opened stays at its default of false.
    FileFacts facts;
    facts.failureCode = code;
    facts.failureText = text;
    InformationJson result;
    result.failureText = text;
    result.line = InformationJsonLine(facts, utf8Path);
    return result;
}

} // namespace moxsdk_2012_0
