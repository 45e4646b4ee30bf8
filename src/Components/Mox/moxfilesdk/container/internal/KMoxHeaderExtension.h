#pragma once
// Reading the "MOXHeaderExtension" field that opens a scene file.

#include <cstdint>

namespace moxsdk_2012_0
{

class KMoxFile;
class KMoxFileImpl;
class KMoxHeaderInfo;

// Looks at the first top-level field only (binary: the record right after the file header;
// ASCII: the first field of the file). When it is the header extension, reads its block into the
// file's version and encryption flag and, when given, into info, ending with info->ReadMore.
// continueAt becomes where the first file section starts (binary) or stays at the start of the
// file (ASCII). False, with the error stored, when the extension is unreadable or refused.
bool ReadHeaderExtension(KMoxFile& file, KMoxFileImpl& impl, KMoxHeaderInfo* info,
                         std::uint64_t& continueAt);

} // namespace moxsdk_2012_0
