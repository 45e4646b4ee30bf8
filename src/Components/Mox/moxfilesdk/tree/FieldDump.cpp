/*
 * Renders the walk's events into a caller's string, as indented text or as JSON. BeginField opens
 * a field entry. Value appends each value by its type code through Scalar, Text, Number, Array or
 * TextArray. BeginBlock and EndBlock nest a child level, while first_ keeps one flag per level for
 * the JSON commas. Strings pass a UTF-8 check, so valid sequences are copied as they are and every
 * other byte is escaped. After each value, array element and field end, Maybe hands the string to
 * the spill callback once it holds about a mebibyte.
 */
#include "tree/FieldDump.h"

#include "container/KMoxBase64.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace moxsdk_2012_0
{

namespace
{
// Text shows at most this many elements of an array.
constexpr std::size_t kTextArrayElements = 8;
// The rendering is spilled in pieces of about this size.
constexpr std::size_t kSpillChunk = std::size_t{1} << 20;

// Length of the valid UTF-8 sequence at the start of text, 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view text)
{
    // Bytes are read as unsigned so the comparisons against 0x80 and above hold whatever the
    // signedness of char.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = b(0);
    std::size_t length = 0;
    std::uint32_t min = 0;
    if (lead < 0x80)
        return 1;
    // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, and leads above 0xF4 would
    // pass U+10FFFF, so both return 0.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, min = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, min = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, min = 0x10000;
    else
        return 0;
    // A sequence cut off by the end of the text returns 0, so each of its bytes is escaped on its
    // own.
    if (text.size() < length)
        return 0;
    // The mask keeps the lead's payload bits: 0x7F >> 3 is 0x0F for a three-byte lead. For E2 82
    // AC, code runs 0x02, then 0x82, then 0x20AC, which is at least 0x800, so the length is 3.
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
    {
        if ((b(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (b(i) & 0x3F);
    }
    // Overlong forms (below min), values past the Unicode range and UTF-16 surrogates are all
    // rejected.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// A quoted string: valid UTF-8 as it is; quotes, backslashes and line breaks escaped; every
// other control byte and each byte that is not UTF-8 as \u00XX in JSON, as \xNN in text.
void AppendString(std::string& out, std::string_view text, bool json)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    while (!text.empty())
    {
        const unsigned char c = static_cast<unsigned char>(text.front());
        // Length above 1 means a multibyte sequence that is copied whole. Length 1 is an ASCII
        // byte for the rules below. Length 0 is a byte that is not UTF-8 and gets escaped.
        const std::size_t length = Utf8SequenceLength(text);
        if (length > 1)
        {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
            continue;
        }
        text.remove_prefix(1);
        // In text, tab and CR fall under the control-byte rule and become \x09 and \x0d. In JSON,
        // 0x7F passes through unescaped.
        if (c == '"' || c == '\\')
            (out += '\\') += static_cast<char>(c);
        else if (c == '\n')
            out += "\\n";
        else if (json && c == '\r')
            out += "\\r";
        else if (json && c == '\t')
            out += "\\t";
        else if (c < 0x20 || length == 0 || (!json && c == 0x7F))
        {
            out += json ? "\\u00" : "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        else
            out += static_cast<char>(c);
    }
    out += '"';
}

template <typename T> void AppendNumber(std::string& out, T value, bool json)
{
    if constexpr (std::is_floating_point_v<T>)
    {
        // NaN and infinities have no JSON number form, so JSON quotes the word and text writes it
        // bare.
        if (std::isnan(value) || std::isinf(value))
        {
            const char* word = std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
            out += json ? std::string("\"") + word + "\"" : std::string(word);
            return;
        }
    }
    char text[64];
    // Without a format, to_chars writes the shortest form that reads back to the same value.
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}
} // namespace

FieldDump::FieldDump(std::string& out, bool json, int depth,
                     std::function<void(std::string&)> spill)
    : out_(out), json_(json), depth_(depth), spill_(std::move(spill))
{
}

void FieldDump::Maybe()
{
    // Size is checked only at value, element and field boundaries, so one very long string can
    // take out_ well past the chunk before a spill.
    if (spill_ && out_.size() >= kSpillChunk)
        spill_(out_);
}

// Text starts depth*2 spaces, the name and a colon, so "Count" at depth 1 gives "  Count:". JSON
// puts a comma before every instance except the first at its level.
void FieldDump::BeginField(std::string_view name)
{
    if (json_)
    {
        out_ += first_.back() ? "{\"name\":" : ",{\"name\":";
        AppendString(out_, name, true);
        out_ += ",\"values\":[";
    }
    else
    {
        out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
        out_ += name;
        out_ += ':';
    }
    first_.back() = false;
}

void FieldDump::Value(int index, const FieldValue& value)
{
    out_ += json_ ? (index > 0 ? "," : "") : (index > 0 ? ", " : " ");
    switch (value.code)
    {
    case 'C':
    case 'S':
        Text(value.code, value.text);
        break;
    case 'Z':
        Number('Z', static_cast<int>(value.integer));
        break;
    case 'Y':
    case 'I':
    case 'L':
        Number(value.code, value.integer);
        break;
    // Narrowing back to float makes to_chars print the float's shortest form, for example 0.1
    // rather than the double digits 0.10000000149011612.
    case 'F':
        Number('F', static_cast<float>(value.real));
        break;
    case 'D':
        Number('D', value.real);
        break;
    // JSON gives the Base64 as a quoted string. Text shows the byte count in brackets and then the
    // bare Base64, so three bytes give "R [3] " and four characters.
    case 'R':
    {
        const std::string text = EncodeBase64(value.bytes);
        if (json_)
            Text('R', text);
        else
        {
            // Built in steps: GCC 12 at -O3 warns falsely (-Wrestrict) about "[" + string.
            std::string shown = "[";
            shown += std::to_string(value.bytes.size());
            shown += "] ";
            shown += text;
            Scalar('R', shown);
        }
        break;
    }
    case 'b':
        Array<bool>(value);
        break;
    case 'c':
        Array<std::int8_t>(value);
        break;
    case 'h':
        Array<std::int16_t>(value);
        break;
    case 'i':
        Array<std::int32_t>(value);
        break;
    case 'l':
        Array<std::int64_t>(value);
        break;
    case 'f':
        Array<float>(value);
        break;
    case 'd':
        Array<double>(value);
        break;
    case 'a':
        TextArray(value);
        break;
    // An unknown code is shown as '?' with an empty quoted string.
    default:
        Text('?', "");
        break;
    }
    Maybe();
}

void FieldDump::EndValues()
{
    if (json_)
        out_ += "]";
}

// In JSON the "block" key joins the field object still open after EndValues. A new first_ entry
// and a deeper depth make the children start fresh and indent two more spaces.
void FieldDump::BeginBlock()
{
    out_ += json_ ? ",\"block\":[" : " {\n";
    first_.push_back(true);
    ++depth_;
}

void FieldDump::EndBlock()
{
    // depth_ drops before the text brace is written, so the brace lines up with the field's name.
    // EndField then ends its line.
    first_.pop_back();
    --depth_;
    if (json_)
        out_ += "]";
    else
        out_.append(static_cast<std::size_t>(depth_) * 2, ' ') += "}";
}

void FieldDump::EndField()
{
    out_ += json_ ? "}" : "\n";
    Maybe();
}

// JSON writes every element, as in ["i",[1,2,3]]. Text writes "i[3] {1, 2, 3}" and at most eight
// elements, so ten elements end with ", ...}".
template <typename T> void FieldDump::Array(const FieldValue& value)
{
    const std::span<const T> elements = value.Elements<T>();
    if (json_)
    {
        out_ += "[\"";
        out_ += value.code;
        out_ += "\",[";
    }
    else
    {
        out_ += value.code;
        out_ += '[';
        out_ += std::to_string(elements.size());
        out_ += "] {";
    }
    const std::size_t shown =
        json_ ? elements.size() : std::min(elements.size(), kTextArrayElements);
    for (std::size_t i = 0; i < shown; ++i)
    {
        if (i > 0)
            out_ += json_ ? "," : ", ";
        // to_chars takes no bool, so booleans are written as words.
        if constexpr (std::is_same_v<T, bool>)
            out_ += elements[i] ? "true" : "false";
        else if constexpr (std::is_same_v<T, std::int8_t>)
            AppendNumber(out_, static_cast<int>(elements[i]), json_);
        else
            AppendNumber(out_, elements[i], json_);
        // Checked per element, so a large array can spill partway through.
        Maybe();
    }
    if (json_)
        out_ += "]]";
    else
        out_ += shown < elements.size() ? ", ...}" : "}";
}

void FieldDump::TextArray(const FieldValue& value)
{
    const std::vector<std::string>& elements = value.texts;
    out_ += json_ ? "[\"a\",[" : "a[" + std::to_string(elements.size()) + "] {";
    const std::size_t shown =
        json_ ? elements.size() : std::min(elements.size(), kTextArrayElements);
    for (std::size_t i = 0; i < shown; ++i)
    {
        if (i > 0)
            out_ += json_ ? "," : ", ";
        // Text writes the element bytes unquoted and unescaped, unlike JSON.
        if (json_)
            AppendString(out_, elements[i], true);
        else
            out_ += elements[i];
        Maybe();
    }
    out_ += json_ ? "]]" : (shown < elements.size() ? ", ...}" : "}");
}

void FieldDump::Scalar(char code, const std::string& payload)
{
    if (json_)
    {
        out_ += "[\"";
        out_ += code;
        out_ += "\",";
        out_ += payload;
        out_ += "]";
    }
    else
    {
        out_ += code;
        out_ += ' ';
        out_ += payload;
    }
}

void FieldDump::Text(char code, std::string_view text)
{
    std::string payload;
    AppendString(payload, text, json_);
    Scalar(code, payload);
}

template <typename T> void FieldDump::Number(char code, T value)
{
    std::string payload;
    AppendNumber(payload, value, json_);
    Scalar(code, payload);
}

} // namespace moxsdk_2012_0
