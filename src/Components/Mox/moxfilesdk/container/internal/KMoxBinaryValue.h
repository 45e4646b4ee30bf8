#pragma once
// Decoding one value of a binary value list.

#include "container/internal/KMoxByteCursor.h"
#include "core/KString.h"

#include <bit>
#include <cstdint>
#include <span>

namespace moxsdk_2012_0
{

struct KMoxBinaryValue
{
    char code = 0;
    // Starts at the payload and runs to the end of the value list.
    KMoxByteCursor payload;
};

// The value whose type code is at offset in the list; false when the offset is outside it.
inline bool BinaryValueAt(std::span<const std::uint8_t> valueList, std::uint32_t offset,
                          bool bigEndian, KMoxBinaryValue& out)
{
    KMoxByteCursor cursor(valueList, bigEndian);
    std::uint8_t code = 0;
    if (!cursor.Seek(offset) || !cursor.ReadU8(code))
        return false;
    out.code = static_cast<char>(code);
    out.payload = KMoxByteCursor(cursor.Rest(), bigEndian);
    return true;
}

// The integer a value holds, read with its own width: 'C' and 'Z' as unsigned bytes, 'Y' as a
// signed 16-bit, 'I' and 'F' as 32 bits (signed), 'L' and 'D' as 64 bits; other codes give 0.
// The float codes give their bit patterns, as the payload bytes are taken as they are.
inline std::int64_t BinaryInteger(const KMoxBinaryValue& value)
{
    KMoxByteCursor p = value.payload;
    switch (value.code)
    {
    case 'C':
    case 'Z':
    {
        std::uint8_t v = 0;
        return p.ReadU8(v) ? v : 0;
    }
    case 'Y':
    {
        std::uint16_t v = 0;
        return p.ReadU16(v) ? static_cast<std::int16_t>(v) : 0;
    }
    case 'I':
    case 'F':
    {
        std::uint32_t v = 0;
        return p.ReadU32(v) ? static_cast<std::int32_t>(v) : 0;
    }
    case 'L':
    case 'D':
    {
        std::uint64_t v = 0;
        return p.ReadU64(v) ? static_cast<std::int64_t>(v) : 0;
    }
    default:
        return 0;
    }
}

// 'D' as stored, 'F' widened; any other code 0.0.
inline double BinaryDouble(const KMoxBinaryValue& value)
{
    KMoxByteCursor p = value.payload;
    if (value.code == 'D')
    {
        std::uint64_t bits = 0;
        return p.ReadU64(bits) ? std::bit_cast<double>(bits) : 0.0;
    }
    if (value.code == 'F')
    {
        std::uint32_t bits = 0;
        return p.ReadU32(bits) ? static_cast<double>(std::bit_cast<float>(bits)) : 0.0;
    }
    return 0.0;
}

// The payload bytes of a string or raw value; empty for other codes.
std::span<const std::uint8_t> BinaryBytes(const KMoxBinaryValue& value);
// A string value, with "Name\0\1Class" stored object names given back as "Class::Name"; raw
// data as its bytes and a character as itself; other codes give "".
KString BinaryString(const KMoxBinaryValue& value);
// BinaryString as a view: of the value's bytes, or of scratch where the text is rebuilt.
std::string_view BinaryStringView(const KMoxBinaryValue& value, std::string& scratch);
// The stored form of a string: "Class::Name" becomes "Name\0\1Class"; other strings stay.
std::string StoredStringForm(std::string_view text);

} // namespace moxsdk_2012_0
