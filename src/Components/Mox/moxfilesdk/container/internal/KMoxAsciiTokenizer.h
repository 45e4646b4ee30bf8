#pragma once
// Splits the collected text of one ASCII level into fields, their instances and their values.

#include "container/internal/KMoxLevel.h"

#include <string>

namespace moxsdk_2012_0
{

// The longest single name or value accepted.
inline constexpr std::size_t kMaxAsciiToken = 64u << 20;

// Takes the text over into the level. False when a token is longer than kMaxAsciiToken.
bool TokenizeAsciiLevel(std::string&& text, KMoxLevel& level);

// Replaces "&quot;", "&lf;" and "&cr;" in place; gives the new length.
std::size_t ReplaceEntities(char* text, std::size_t length);

} // namespace moxsdk_2012_0
