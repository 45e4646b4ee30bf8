#pragma once
// Base64 with the standard alphabet and "=" padding, as ASCII scene files store raw data.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace moxsdk_2012_0
{

std::string EncodeBase64(std::span<const std::uint8_t> bytes);
// Nothing for text that is not base64; white space is ignored.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);

} // namespace moxsdk_2012_0
