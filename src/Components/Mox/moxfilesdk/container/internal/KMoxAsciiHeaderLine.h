#pragma once
// The first line of an ASCII scene file, such as "; MOX 7.1.0 project file", and the version
// it names.

#include <cstdint>
#include <optional>
#include <string_view>

namespace moxsdk_2012_0
{

// The version the line names, or nothing when it is not a header line.
std::optional<std::int32_t> ParseAsciiHeaderLine(std::string_view line);

} // namespace moxsdk_2012_0
