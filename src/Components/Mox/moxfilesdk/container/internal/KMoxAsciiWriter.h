#pragma once
// Writing the ASCII layout: header comment block, fields with their column and line-width
// rules, quoted names, entities, base64 raw data and array blocks.

#include "container/internal/KMoxWriteState.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace moxsdk_2012_0::asciiwriter
{

void WriteFileHeader(KMoxOutputBuffer& out, std::int32_t version);

// The name as written: between double quotes when it holds a separator, completed when it has
// only one of its quotes.
std::string QuoteName(std::string_view name);
// DQ, LF and CR replaced by their entities.
std::string EscapeText(std::string_view text);

void BeginField(KMoxWriteState& state, std::string_view name);
void EndField(KMoxWriteState& state);
void BeginBlock(KMoxWriteState& state);
void EndBlock(KMoxWriteState& state);
void Comment(KMoxWriteState& state, std::string_view text);

// A number, already formatted; first tells whether it opens the value list.
void AddNumber(KMoxWriteState& state, std::string_view text, bool first);
void AddChar(KMoxWriteState& state, char c, bool first);
void AddString(KMoxWriteState& state, std::string_view text, bool first);
void AddRaw(KMoxWriteState& state, std::span<const std::uint8_t> bytes, bool first);

// Formats the element at the pointer into the buffer (at least kElementTextSize bytes) and
// gives the length.
inline constexpr std::size_t kElementTextSize = 64;
using ElementFormatter = std::size_t (*)(const std::uint8_t* element, char* text);

struct ArrayInput
{
    std::size_t elementSize = 0;
    std::uint64_t tuples = 0;
    std::size_t tupleSize = 1;
    std::size_t stride = 0;
    const std::uint8_t* data = nullptr;
    ElementFormatter format = nullptr;
};
void AddArray(KMoxWriteState& state, const ArrayInput& input, bool first);

// The value forms of the layout, independent of the C locale.
std::size_t FormatSigned(std::int64_t value, char* text);
std::size_t FormatUnsigned(std::uint64_t value, char* text);
// "%f"
std::size_t FormatFixed(double value, char* text);
// "%.<precision>g"
std::size_t FormatGeneral(double value, int precision, char* text);

} // namespace moxsdk_2012_0::asciiwriter
