#pragma once
// Where a password-protected file turns from its clear start to its enciphered remainder, on
// the reading and the writing side.

#include <cstdint>

namespace moxsdk_2012_0
{
class KMoxFileImpl;

namespace encryption
{

// Reads and checks the key block at blockStart, derives the key from the file's password and
// reads on through the deciphering stream; sectionStart becomes the first byte after the
// block. On failure the error is stored: code 0 for damage, 13 for a missing or wrong
// password, 12 for a refused read.
[[nodiscard]] bool BeginReading(KMoxFileImpl& d, std::uint64_t blockStart,
                                std::uint64_t& sectionStart);

// The writer has just ended the header extension's level: writes the key block and goes on
// through the enciphering stream. On failure the error is stored.
[[nodiscard]] bool BeginWriting(KMoxFileImpl& d);

// Enciphers what the enciphering stream still holds; false (error stored) on a failed write.
[[nodiscard]] bool FinishWriting(KMoxFileImpl& d);

} // namespace encryption
} // namespace moxsdk_2012_0
