/*
 * Reads text and bytes out of a binary value's payload. Length-prefixed codes yield their bytes,
 * cut to what the list holds. 'C' and 'Z' yield one character. An 'S' string stored as the second
 * part, a zero byte, 0x01 and then the first part is turned back into "first::second".
 * StoredStringForm does the reverse when writing.
 */
#include "container/internal/KMoxBinaryValue.h"

#include "container/internal/KMoxBinaryFormat.h"

#include <algorithm>
#include <bit>
#include <string_view>

namespace moxsdk_2012_0
{

namespace bf = binaryformat;

std::span<const std::uint8_t> BinaryBytes(const KMoxBinaryValue& value)
{
    if (!bf::IsLengthPrefixedCode(value.code))
        return {};
    // Works on a copy of the cursor, so value.payload is not moved.
    KMoxByteCursor p = value.payload;
    std::uint32_t length = 0;
    std::span<const std::uint8_t> bytes;
    if (!p.ReadU32(length))
        return {};
    // A length beyond the list is cut to what the list holds.
    if (!p.ReadBytes(std::min<std::size_t>(length, p.Remaining()), bytes))
        return {};
    return bytes;
}

KString BinaryString(const KMoxBinaryValue& value)
{
    std::string scratch;
    return KString(BinaryStringView(value, scratch));
}

// The returned view points either into the payload or into scratch, so it stays valid only while
// both of those live.
std::string_view BinaryStringView(const KMoxBinaryValue& value, std::string& scratch)
{
    if (value.code == 'C' || value.code == 'Z')
    {
        KMoxByteCursor p = value.payload;
        std::uint8_t c = 0;
        if (!p.ReadU8(c))
            return {};
        scratch.assign(1, static_cast<char>(c));
        return scratch;
    }
    const std::span<const std::uint8_t> bytes = BinaryBytes(value);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (value.code == 'S')
    {
        const std::size_t zero = text.find('\0');
        // The stored text "Model", zero, 0x01, "Cube" is read back as "Cube::Model".
        if (zero != std::string_view::npos && zero + 1 < text.size() && text[zero + 1] == '\x01')
        {
            scratch.assign(text.substr(zero + 2));
            scratch += "::";
            scratch += text.substr(0, zero);
            return scratch;
        }
    }
    return text;
}

// Splits at the first "::": "Cube::Model" is stored as "Model", a zero byte, 0x01, then "Cube".
// Text without "::" is stored unchanged.
std::string StoredStringForm(std::string_view text)
{
    const std::size_t colons = text.find("::");
    if (colons == std::string_view::npos)
        return std::string(text);
    std::string stored(text.substr(colons + 2));
    stored += '\0';
    stored += '\x01';
    stored += text.substr(0, colons);
    return stored;
}

} // namespace moxsdk_2012_0
