#pragma once
// Fixed facts of the binary scene-file layout shared by its reader and writer.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace moxsdk_2012_0::binaryformat
{

inline constexpr std::size_t kHeaderSize = 27;
inline constexpr std::size_t kMagicSize = 21;
// Both magics are compared over all 21 bytes, the terminating 0 included.
inline constexpr std::string_view kMagic{"Velmora MOX Binary  \0", kMagicSize};
inline constexpr std::string_view kOtherMagic{"Corvanta MOX Binary \0", kMagicSize};
inline constexpr std::size_t kByteOrderOffset = 22;
inline constexpr std::size_t kVersionOffset = 23;

// End offset, value count, value-list length (4 bytes each) and the name length byte.
inline constexpr std::size_t kRecordHeaderSize = 13;
inline constexpr std::size_t kNullRecordSize = 13;

// Levels whose extent is below this share one value-list buffer with their nested levels.
inline constexpr std::uint64_t kSharedBufferLimit = 0xFA00001;

inline constexpr std::size_t kFooterCodeSize = 16;
inline constexpr std::size_t kFooterBlockSize = 128;
inline constexpr std::size_t kFooterSignatureSize = 16;
inline constexpr std::string_view kHeaderExtensionName = "MOXHeaderExtension";

// Array headers: element count, encoding, byte length.
inline constexpr std::size_t kArrayHeaderSize = 12;
inline constexpr std::uint32_t kArrayRaw = 0;
inline constexpr std::uint32_t kArrayZlib = 1;
// Deflate cannot expand its input more than this; a larger claimed size is a lie.
inline constexpr std::uint64_t kMaxInflateRatio = 1032;
// The writer refuses arrays of this many elements or more.
inline constexpr std::uint64_t kMaxArrayElements = 0x40000001;

// Size in bytes of one element of an array code, 0 for codes that are not arrays.
constexpr std::size_t ArrayElementSize(char code)
{
    switch (code)
    {
    case 'b':
    case 'c':
        return 1;
    case 'h':
        return 2;
    case 'i':
    case 'f':
        return 4;
    case 'l':
    case 'd':
        return 8;
    default:
        return 0;
    }
}

constexpr bool IsArrayCode(char code)
{
    return ArrayElementSize(code) != 0;
}

// Payload size of a fixed-size scalar code, 0 for strings, raw data, arrays and bad codes.
constexpr std::size_t ScalarPayloadSize(char code)
{
    switch (code)
    {
    case 'C':
    case 'Z':
        return 1;
    case 'Y':
        return 2;
    case 'I':
    case 'F':
        return 4;
    case 'L':
    case 'D':
        return 8;
    default:
        return 0;
    }
}

constexpr bool IsLengthPrefixedCode(char code)
{
    return code == 'S' || code == 'R';
}

constexpr bool IsKnownCode(char code)
{
    return code >= 'C' && code <= 'l' &&
           (ScalarPayloadSize(code) != 0 || IsLengthPrefixedCode(code) || IsArrayCode(code));
}

} // namespace moxsdk_2012_0::binaryformat
