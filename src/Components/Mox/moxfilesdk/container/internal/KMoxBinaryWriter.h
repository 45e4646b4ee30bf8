#pragma once
// Writing the binary layout: file header, records with provisional headers patched later,
// values, arrays (raw or deflated), null records and section footers.

#include "container/internal/KMoxFooterCode.h"
#include "container/internal/KMoxWriteState.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace moxsdk_2012_0::binarywriter
{

// The header version field: versions below 6.0 carry 3000.
std::uint32_t HeaderVersion(std::int32_t version);
void WriteFileHeader(KMoxOutputBuffer& out, std::int32_t version);

// Patches the pending record of the current level and starts a new one. False, writing
// nothing, for a name longer than the 255 bytes a record can name.
bool BeginRecord(KMoxWriteState& state, std::string_view name);
// Gives the current level's pending record its end offset, count and length.
void CloseRecord(KMoxWriteState& state);
void BeginBlock(KMoxWriteState& state);
// Closes the current level with a null record; the parent's record stays pending.
void EndBlock(KMoxWriteState& state);
void WriteNullRecord(KMoxOutputBuffer& out);

// One value: the code byte and a payload already in the output's byte order.
void AddValue(KMoxWriteState& state, char code, std::span<const std::uint8_t> payload);
template <typename T> void AddNumber(KMoxWriteState& state, char code, T value)
{
    std::uint8_t bytes[sizeof(T)];
    state.out.Encode(value, bytes);
    AddValue(state, code, bytes);
}
// A string or raw value: a 32-bit length, then the bytes.
void AddBytes(KMoxWriteState& state, char code, std::span<const std::uint8_t> bytes);
// A string value; "Class::Name" is stored as Name, 0, 1, Class.
void AddString(KMoxWriteState& state, std::string_view text);

struct ArrayInput
{
    char code = 0;
    std::size_t elementSize = 0;
    std::uint64_t tuples = 0;
    std::size_t tupleSize = 1;
    // Bytes from one tuple to the next in the caller's memory.
    std::size_t stride = 0;
    const std::uint8_t* data = nullptr;
};
// Writes one array value, deflated when compressLevel >= 0; an uncompressed array must fit
// its 32-bit byte length. On a compressor failure errorText names it (something may have been
// written then).
bool AddArray(KMoxWriteState& state, const ArrayInput& input, int compressLevel,
              std::string& errorText);

// Footer of a section: footer code, padding to 16, footer block (distance from the section's
// start, 0 for the first section), signature. False when the distance outgrows 32 bits.
bool WriteFooter(KMoxOutputBuffer& out, const footercode::Block& code, bool firstSection,
                 std::uint64_t sectionStart, std::uint32_t version);

} // namespace moxsdk_2012_0::binarywriter
