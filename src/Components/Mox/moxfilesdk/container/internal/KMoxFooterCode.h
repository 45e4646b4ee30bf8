#pragma once
// The footer code that ties a binary file section's footer to its identification fields
// ("FileId" or "Source", and "CreationTime"), and the text form of the creation time.

#include "core/KMoxTimeStamp.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace moxsdk_2012_0::footercode
{

using Block = std::array<std::uint8_t, 16>;

// The three fixed constants every writer and reader of this library share. Other tools find
// them in tests/data/footer-constants.json.
extern const Block kIdentifier;
extern const Block kTable;
extern const Block kSignature;

// "%02d%02d%02d%02d%02d%04d%02d" of second, month, hour, day, millisecond / 10, year, minute,
// cut or zero-filled to 16 bytes.
Block TimeCode(const KMoxTimeStamp& stamp);

void ChainPass(Block& block, const Block& text);
void InverseChainPass(Block& block, const Block& text);

Block MakeFileId(const KMoxTimeStamp& stamp);
Block MakeFooterCode(const KMoxTimeStamp& stamp);
// True when the footer code and the file identifier both lead back to the same value.
bool Matches(const Block& footerCode, const Block& fileId, const KMoxTimeStamp& stamp);

// "%04d-%02d-%02d %02d:%02d:%02d:%03d".
std::string FormatCreationTime(const KMoxTimeStamp& stamp);
// Reads "%d-%d-%d %d:%d:%d:%d" the way sscanf does: fields after the first mismatch stay 0.
KMoxTimeStamp ParseCreationTime(std::string_view text);

} // namespace moxsdk_2012_0::footercode
