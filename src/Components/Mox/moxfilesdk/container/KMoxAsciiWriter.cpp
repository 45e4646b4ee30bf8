/*
 * Writes the text form of a scene file: a header of comment lines, then indented fields of the
 * form "name: values", nested blocks in braces, comment lines and value lists. A KMoxWriteState
 * carries the output buffer, the nesting level, the current column and the line width, and every
 * function reads or updates it. BeginField sets the column, the Add functions append
 * comma-separated values and call Advance to wrap long lines, and EndField ends the line.
 * BeginBlock and EndBlock change the level that Indent uses. Arrays keep their own line counter,
 * and the Format functions write one number into an element buffer and return its length.
 */
#include "container/internal/KMoxAsciiWriter.h"

#include "container/KMoxBase64.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace moxsdk_2012_0::asciiwriter
{

namespace
{

constexpr char kQuote = '"';
// Characters that make QuoteName wrap a name in quotes.
constexpr std::string_view kNameSpecials = "@:;, \t\n\r";
// Once a whole tuple has been written, an array line longer than this is broken.
constexpr int kArrayLineLimit = 2048;
// A tuple may be wide; lines stay well below what a reader takes as one line.
constexpr int kArrayHardLineLimit = 4096;
// Column recorded after an array closes, which is the width of the "} " it ends with.
constexpr int kColumnAfterArray = 2;
// A value text that would be read as a separator, a block marker or an array must be quoted.
constexpr std::string_view kCharsToQuote = ",:@ \t{}*";

// Level 0 gives column 4, level 1 gives 5 and level 2 gives 8. It is both the column assumed after
// a field name and the indent of a wrapped line.
int ContinuationColumn(const KMoxWriteState& state)
{
    return state.level * state.level + 4;
}

// Four spaces for each nesting level.
void Indent(KMoxWriteState& state)
{
    for (int i = 0; i < state.level; ++i)
        state.out.Put("    ");
}

// After each value: a line that has grown past the width continues on the next one.
void Advance(KMoxWriteState& state, std::size_t written)
{
    state.column += static_cast<std::int64_t>(written);
    // A line that exactly reaches the width still fits. The break comes after the value that
    // crossed it, so a line can run past lineWidth by one value. For example, with width 80 and
    // column 78, a 5-character value gives 83, so a newline follows and the next line is padded
    // out to the continuation column.
    if (state.column <= state.lineWidth)
        return;
    state.out.PutChar('\n');
    state.column = ContinuationColumn(state);
    state.out.Put(std::string(static_cast<std::size_t>(state.column), ' '));
}

} // namespace

// The version is split into three parts: 7300 gives "7.3.0" and 6100 gives "6.1.0".
void WriteFileHeader(KMoxOutputBuffer& out, std::int32_t version)
{
    const std::string line = "; MOX " + std::to_string(version / 1000) + "." +
                             std::to_string((version % 1000) / 100) + "." +
                             std::to_string(version % 100) + " project file\n";
    out.Put(line);
    out.Put("; Written by MOX SDK/MOX Plugins version 2012.0\n");
    out.Put("; Scene file in text form\n");
    out.Put("; ----------------------------------------------------\n");
    out.Put("\n");
}

// A name that starts or ends with a quote only gets the missing quote added. Otherwise the name is
// wrapped in quotes only if it holds a special character. A lone quote character counts as opening
// but not closing, because closing needs a size of 2 in that case, so it becomes a pair of quotes.
std::string QuoteName(std::string_view name)
{
    const bool opens = name.starts_with(kQuote);
    const bool closes = name.size() >= (opens ? 2u : 1u) && name.ends_with(kQuote);
    if (opens && closes)
        return std::string(name);
    if (opens)
        return std::string(name) + kQuote;
    if (closes)
        return kQuote + std::string(name);
    if (name.find_first_of(kNameSpecials) != std::string_view::npos)
        return kQuote + std::string(name) + kQuote;
    return std::string(name);
}

// Quote, LF and CR become entities so the text stays on one quoted line. All other bytes pass
// through unchanged.
std::string EscapeText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        if (c == '"')
            out += "&quot;";
        else if (c == '\n')
            out += "&lf;";
        else if (c == '\r')
            out += "&cr;";
        else
            out += c;
    }
    return out;
}

void BeginField(KMoxWriteState& state, std::string_view name)
{
    Indent(state);
    state.out.Put(QuoteName(name));
    state.out.Put(": ");
    // The column is set from the level, not from the length of the name that was printed.
    state.column = ContinuationColumn(state);
}

void EndField(KMoxWriteState& state)
{
    state.out.PutChar('\n');
}

void BeginBlock(KMoxWriteState& state)
{
    // Opens the block after the field's values, so the fields that follow are indented one level
    // deeper.
    state.out.Put(" {\n");
    ++state.level;
}

void EndBlock(KMoxWriteState& state)
{
    // The level never drops below zero. The closing brace is written at the outer indent, with no
    // newline.
    if (state.level > 0)
        --state.level;
    Indent(state);
    state.out.PutChar('}');
}

void Comment(KMoxWriteState& state, std::string_view text)
{
    // Empty text writes only a blank line.
    if (!text.empty())
    {
        Indent(state);
        state.out.PutChar(';');
        state.out.Put(text);
    }
    state.out.PutChar('\n');
}

void AddNumber(KMoxWriteState& state, std::string_view text, bool first)
{
    // Values after the first are preceded by a comma with no space, and Advance counts that comma.
    if (!first)
        state.out.PutChar(',');
    state.out.Put(text);
    Advance(state, text.size() + (first ? 0 : 1));
}

void AddChar(KMoxWriteState& state, char c, bool first)
{
    std::string text;
    // Quote, LF and CR are escaped. A zero byte is written as an empty quoted string. Separators,
    // block markers and bytes of 0x80 and up are quoted, so ',' is written as a comma inside
    // quotes. The result then goes through AddNumber for the comma and the wrapping.
    if (c == '"' || c == '\n' || c == '\r')
        text = EscapeText(std::string_view(&c, 1));
    else if (c == 0)
        text = "\"\"";
    else if (kCharsToQuote.find(c) != std::string_view::npos ||
             static_cast<unsigned char>(c) >= 0x80)
        text = std::string{kQuote, c, kQuote};
    else
        text = std::string(1, c);
    AddNumber(state, text, first);
}

void AddString(KMoxWriteState& state, std::string_view text, bool first)
{
    // Later strings are separated by a comma and a space, unlike numbers. The wrap check uses the
    // unescaped length of the text.
    state.out.Put(first ? "\"" : ", \"");
    state.out.Put(EscapeText(text));
    state.out.PutChar(kQuote);
    Advance(state, text.size() + (first ? 1 : 3));
}

void AddRaw(KMoxWriteState& state, std::span<const std::uint8_t> bytes, bool first)
{
    // Raw bytes are written as quoted base64. Each one after the first starts on a new line after
    // its comma.
    const std::string text = EncodeBase64(bytes);
    state.out.Put(first ? "\"" : ",\n \"");
    state.out.Put(text);
    state.out.PutChar(kQuote);
    Advance(state, text.size() + (first ? 2 : 5));
}

void AddArray(KMoxWriteState& state, const ArrayInput& in, bool first)
{
    KMoxOutputBuffer& out = state.out;
    // The header holds the element count, not the tuple count: 10 tuples of 3 give "*30".
    const std::uint64_t elements = in.tuples * in.tupleSize;
    std::string header = first ? "*" : ",*";
    header += std::to_string(elements);
    header += " {\na: ";
    out.Put(header);
    // The counter starts at the field's column plus the whole header, so a long field name can
    // force a break before the first element.
    std::int64_t counter = state.column + static_cast<std::int64_t>(header.size());
    if (counter > kArrayLineLimit)
    {
        out.PutChar('\n');
        counter = 0;
    }
    // Room for one element's text plus its leading comma.
    char text[kElementTextSize + 1];
    bool firstElement = true;
    for (std::uint64_t t = 0; t < in.tuples; ++t)
    {
        // The stride lets tuples be spaced apart in memory, and elementSize steps from one element
        // to the next within a tuple.
        const std::uint8_t* tuple = in.data + t * in.stride;
        for (std::size_t e = 0; e < in.tupleSize; ++e)
        {
            std::size_t length = 0;
            if (!firstElement)
                text[length++] = ',';
            firstElement = false;
            length += in.format(tuple + e * in.elementSize, text + length);
            out.Put(text, length);
            counter += static_cast<std::int64_t>(length);
            // Never breaks after a tuple's last element, because the check after each tuple
            // handles that case.
            if (counter > kArrayHardLineLimit && e + 1 < in.tupleSize)
            {
                out.PutChar('\n');
                counter = 0;
            }
        }
        if (counter > kArrayLineLimit)
        {
            out.PutChar('\n');
            counter = 0;
        }
    }
    // Ends the last line of elements unless a break has just been written.
    if (counter > 0)
        out.PutChar('\n');
    out.Put("} ");
    state.column = kColumnAfterArray;
}

std::size_t FormatSigned(std::int64_t value, char* text)
{
    // to_chars writes no terminator. The returned length is the number of characters, bounded by
    // kElementTextSize.
    return static_cast<std::size_t>(std::to_chars(text, text + kElementTextSize, value).ptr - text);
}

std::size_t FormatUnsigned(std::uint64_t value, char* text)
{
    return static_cast<std::size_t>(std::to_chars(text, text + kElementTextSize, value).ptr - text);
}

namespace
{
// What printf writes for the values that have no digits.
std::size_t FormatSpecial(double value, char* text)
{
    // The sign of a NaN comes from signbit. No terminator is written.
    const char* word =
        std::isnan(value) ? (std::signbit(value) ? "-nan" : "nan") : (value < 0 ? "-inf" : "inf");
    const std::size_t length = std::strlen(word);
    std::memcpy(text, word, length);
    return length;
}
} // namespace

// Six decimals in fixed notation, so 1.5 gives "1.500000". Non-finite values get printf's words
// instead.
std::size_t FormatFixed(double value, char* text)
{
    if (!std::isfinite(value))
        return FormatSpecial(value, text);
    // "%f" of a large double needs over 300 digits; such values are rare, so the long form
    // goes through a larger buffer.
    char wide[400];
    const auto result = std::to_chars(wide, wide + sizeof wide, value, std::chars_format::fixed, 6);
    const std::size_t length = static_cast<std::size_t>(result.ptr - wide);
    if (length <= kElementTextSize)
    {
        std::memcpy(text, wide, length);
        return length;
    }
    // Beyond the element buffer: fall back to the shortest form that reads back the same.
    return static_cast<std::size_t>(std::to_chars(text, text + kElementTextSize, value).ptr - text);
}

// Writes precision significant digits, and to_chars picks fixed or scientific notation. Non-finite
// values get printf's words.
std::size_t FormatGeneral(double value, int precision, char* text)
{
    if (!std::isfinite(value))
        return FormatSpecial(value, text);
    return static_cast<std::size_t>(
        std::to_chars(text, text + kElementTextSize, value, std::chars_format::general, precision)
            .ptr -
        text);
}

} // namespace moxsdk_2012_0::asciiwriter
