// Any text split as one ASCII level, its slices checked and its values read as numbers.

#include "MoxFuzzRoads.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    moxfuzz::TokenizerRoad({data, size});
    return 0;
}
