// Time texts parsed and shown again, or scene files whose every level is read as a property
// block; the first byte chooses.

#include "MoxFuzzRoads.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One manager for the whole run: the data types it registers are what blocks resolve.
    static moxfuzz::ManagerPtr manager(moxsdk_2012_0::KMoxObjectManager::Create());
    moxfuzz::TimeOrPropertyRoad(*manager, {data, size});
    return 0;
}
