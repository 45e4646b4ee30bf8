#pragma once
// The identification fields at the top of a binary file section ("FileId" or "Source",
// "CreationTime", "NodeId") and the footer check that binds them to the section's footer.

#include <cstdint>

namespace moxsdk_2012_0
{

class KMoxFileImpl;
class KMoxLevel;

// afterNullRecord is the offset just after the null record closing the section's top level.
bool CheckSectionFooter(KMoxFileImpl& impl, const KMoxLevel& top, std::uint64_t afterNullRecord,
                        bool lastSection);

// Fills the file's creation time stamp and node identifier from the section's top level.
void ReadSectionIdentification(KMoxFileImpl& impl, const KMoxLevel& top);

} // namespace moxsdk_2012_0
