// The property page's road over any bytes: written to a file of their own, opened by an
// importer in header mode, every query and the take list asked, the report text built; then
// the same bytes once more through a memory stream.

#include "MoxPageRoad.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
const std::string& ScratchPath()
{
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("mox-importer-fuzz-" + std::to_string(::getpid()) + ".mox"))
                                        .string();
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The page makes a manager per property sheet; so does every run.
    moxfuzz::ManagerPtr manager(moxsdk_2012_0::KMoxObjectManager::Create());
    if (!manager)
        return 0;
    moxfuzz::PageRoad(*manager, ScratchPath(), {data, size});
    return 0;
}
