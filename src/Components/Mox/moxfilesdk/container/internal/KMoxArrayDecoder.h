#pragma once
// Decoding the data of a binary array value, stored raw or as one zlib stream.

#include "container/internal/KMoxArrayStorage.h"
#include "container/internal/KMoxByteCursor.h"

#include <cstddef>

namespace moxsdk_2012_0
{

// payload starts at the array header (just after the type code) and has the file's byte order.
// On success storage holds count packed elements of the code's kind in the machine's byte order.
// False for a bad array: unknown encoding, a size that does not match, a claimed size its
// stored bytes could not produce, or a zlib stream that does not inflate to exactly that size.
bool DecodeBinaryArray(KMoxByteCursor payload, char code, KMoxArrayStorage& storage,
                       std::size_t& count);

} // namespace moxsdk_2012_0
