#pragma once
// Finding the file sections of a binary scene file from the footers at its end.

#include "container/internal/KMoxSection.h"
#include "container/KMoxStream.h"

#include <vector>

namespace moxsdk_2012_0
{

// The first section as given, followed by every later section the footer chain names, in file
// order. A first-section footer with a non-zero version replaces the first section's version.
// Each step moves strictly towards the start of the file, so the walk always ends.
std::vector<KMoxSection> WalkFooters(KMoxStream& stream, bool bigEndian, std::uint64_t fileSize,
                                     KMoxSection first);

} // namespace moxsdk_2012_0
