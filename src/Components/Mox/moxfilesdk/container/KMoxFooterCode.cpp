/*
 * Builds and checks 16-byte codes tied to a creation timestamp. TimeCode renders the stamp as 16
 * digit characters, ChainPass mixes a block with such text byte by byte, and InverseChainPass
 * undoes one pass. A file id is the identifier after one pass with the time text, and a footer
 * code is the identifier after passes with time, table and time. Matches undoes both and compares
 * the results. The file also formats creation times as text and parses them back.
 */
#include "container/internal/KMoxFooterCode.h"

#include "container/internal/KMoxTextScanner.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <cstdio>
#include <cstring>

namespace moxsdk_2012_0::footercode
{

const Block kIdentifier = {0x92, 0x9f, 0x7a, 0x52, 0x8c, 0x0b, 0x5f, 0x83,
                           0x1c, 0xf4, 0x12, 0x0a, 0xb8, 0x97, 0x85, 0x90};
const Block kTable = {0x24, 0xa4, 0xa0, 0xb5, 0xd4, 0x79, 0xf8, 0xfe,
                      0x86, 0x71, 0x4c, 0xf1, 0x28, 0x38, 0x2e, 0x45};
const Block kSignature = {0xec, 0xd1, 0xe9, 0x13, 0x76, 0x52, 0x09, 0xf7,
                          0x03, 0x68, 0xa3, 0xef, 0x1c, 0x6d, 0xd0, 0xb2};

namespace
{
constexpr std::uint8_t kFirstCarry = 0x40;
}

namespace
{
// Appends value as printf's "%0<width>d" prints it: the sign first, then zeros up to width.
char* AppendZeroPadded(char* out, int value, int width)
{
    // long long lets the most negative int be negated without overflow. The sign takes one slot of
    // the width, so -5 at width 2 gives "-5" and 7 at width 2 gives "07".
    long long magnitude = value;
    if (magnitude < 0)
    {
        *out++ = '-';
        magnitude = -magnitude;
        --width;
    }
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    for (int n = static_cast<int>(end - digits); n < width; ++n)
        *out++ = '0';
    return std::copy(static_cast<const char*>(digits), end, out);
}
} // namespace

Block TimeCode(const KMoxTimeStamp& s)
{
    // "%02d%02d%02d%02d%02d%04d%02d" of second, month, hour, day, centisecond, year, minute,
    // written directly: it is worked out for every section read. Out-of-range fields print
    // wider than their slot; the code keeps the first 16 bytes.
    char text[96];
    char* end = text;
    // In-range values fill exactly 16 characters: six 2-digit fields plus a 4-digit year. Shorter
    // output leaves the rest of the zero-filled block as 0.
    for (const auto& [value, width] :
         {std::pair{s.second, 2}, {s.month, 2}, {s.hour, 2}, {s.day, 2},
          {s.millisecond / 10, 2}, {s.year, 4}, {s.minute, 2}})
        end = AppendZeroPadded(end, value, width);
    Block code{};
    std::memcpy(code.data(), text, std::min(code.size(), static_cast<std::size_t>(end - text)));
    return code;
}

void ChainPass(Block& block, const Block& text)
{
    std::uint8_t carry = kFirstCarry;
    for (std::size_t i = 0; i < block.size(); ++i)
    {
        // The carry is the byte just produced, so each output byte depends on every byte before
        // it.
        block[i] = static_cast<std::uint8_t>(block[i] ^ text[i] ^ carry);
        carry = block[i];
    }
}

void InverseChainPass(Block& block, const Block& text)
{
    std::uint8_t carry = kFirstCarry;
    for (std::size_t i = 0; i < block.size(); ++i)
    {
        // The carry is the byte as it was before this pass, which matches the forward pass. If the
        // forward pass made c = b ^ t ^ carry, then c ^ t ^ carry gives back b.
        const std::uint8_t old = block[i];
        block[i] = static_cast<std::uint8_t>(block[i] ^ text[i] ^ carry);
        carry = old;
    }
}

Block MakeFileId(const KMoxTimeStamp& stamp)
{
    Block id = kIdentifier;
    ChainPass(id, TimeCode(stamp));
    return id;
}

Block MakeFooterCode(const KMoxTimeStamp& stamp)
{
    const Block time = TimeCode(stamp);
    Block code = kIdentifier;
    ChainPass(code, time);
    ChainPass(code, kTable);
    ChainPass(code, time);
    return code;
}

bool Matches(const Block& footerCode, const Block& fileId, const KMoxTimeStamp& stamp)
{
    const Block time = TimeCode(stamp);
    Block fromFooter = footerCode;
    // Passes are undone in reverse order (time, table, time). Both results equal the same
    // identifier when the footer and the id were built from the same stamp.
    InverseChainPass(fromFooter, time);
    InverseChainPass(fromFooter, kTable);
    InverseChainPass(fromFooter, time);
    Block fromId = fileId;
    InverseChainPass(fromId, time);
    return fromFooter == fromId;
}

std::string FormatCreationTime(const KMoxTimeStamp& s)
{
    char text[128] = {};
    // Prints the fields as year-month-day, then hour:minute:second:millisecond, with zero padding.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d:%03d", s.year, s.month, s.day,
                  s.hour, s.minute, s.second, s.millisecond);
    return text;
}

KMoxTimeStamp ParseCreationTime(std::string_view text)
{
    KMoxTimeStamp stamp;
    KMoxTextScanner scan(text);
    std::int32_t* const fields[] = {&stamp.year,   &stamp.month,  &stamp.day,        &stamp.hour,
                                    &stamp.minute, &stamp.second, &stamp.millisecond};
    const char separators[] = {'-', '-', ' ', ':', ':', ':'};
    // Fields are read in order, and parsing stops at the first missing separator or number,
    // leaving later fields at KMoxTimeStamp's defaults. The space between date and time is skipped
    // as whitespace rather than required.
    for (std::size_t i = 0; i < 7; ++i)
    {
        if (i > 0)
        {
            if (separators[i - 1] == ' ')
                scan.SkipSpace();
            else if (!scan.Expect(separators[i - 1]))
                break;
        }
        if (!scan.ReadInt(*fields[i]))
            break;
    }
    return stamp;
}

} // namespace moxsdk_2012_0::footercode
