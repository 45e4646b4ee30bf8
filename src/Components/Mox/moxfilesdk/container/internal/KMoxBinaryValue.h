#pragma once
// Decoding one value of a binary value list.

#include "container/internal/KMoxByteCursor.h"
#include "core/KString.h"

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
bool BinaryValueAt(std::span<const std::uint8_t> valueList, std::uint32_t offset, bool bigEndian,
                   KMoxBinaryValue& out);

// The integer a value holds, read with its own width: 'C' and 'Z' as unsigned bytes, 'Y' as a
// signed 16-bit, 'I' and 'F' as 32 bits (signed), 'L' and 'D' as 64 bits; other codes give 0.
// The float codes give their bit patterns, as the payload bytes are taken as they are.
std::int64_t BinaryInteger(const KMoxBinaryValue& value);
// 'D' as stored, 'F' widened; any other code 0.0.
double BinaryDouble(const KMoxBinaryValue& value);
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
