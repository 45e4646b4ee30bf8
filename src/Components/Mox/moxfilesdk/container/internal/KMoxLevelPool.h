#pragma once
// Emptied levels kept for the next file this process reads: a survey reads thousands of
// files, and each made its few levels, and the room inside them, anew. Files are read on many
// threads at once, so the pool is guarded, in shelves that keep the threads apart; it keeps
// a bounded number of small levels only.

#include "container/internal/KMoxLevel.h"

#include <memory>

namespace moxsdk_2012_0::levelpool
{

// An emptied level from the pool; null when it has none.
std::unique_ptr<KMoxLevel> Take();
// Keeps the emptied level when there is room and it holds little memory; frees it otherwise.
void Give(std::unique_ptr<KMoxLevel> level);

} // namespace moxsdk_2012_0::levelpool
