#pragma once
// Large scene files for the benchmarks: a small scene grown to any size by records added to its
// "Objects" block, which a reader that only wants the header has to skip.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace moxbench
{

// A folder of this process under the build tree; it goes, with all that is in it, when the
// program ends.
const std::filesystem::path& TempDir();

// Writes `scene` to `path` with about `bulkBytes` of fields "Vertices" (64 KB arrays of doubles,
// uncompressed) put first in the block of its top-level "Objects" field; every record offset
// behind them is moved along. A field "Visibility" (a byte array) after them makes the added size
// a whole number of 64 KB: every byte behind the bulk then keeps its place within pages and read
// buffers, so that a reader which skips the bulk fills its buffers alike in a small and a large
// file. The scene must be a little-endian binary file of a version with 32-bit record offsets
// whose top-level records end with a null record (a footer may follow). The array contents are left
// as holes of the file, so even a 1 GB file is written in moments. False when the scene does not
// fit that description or the result would pass 4 GB.
bool WriteWithBulkObjects(std::span<const std::uint8_t> scene, std::uint64_t bulkBytes,
                          const std::filesystem::path& path);

// A file of the repository's scene samples (tests/fixtures), whole; empty when it is missing.
std::vector<std::uint8_t> ReadFixture(const char* name);

// The sample "scene-v71.mox" (a version-7.1 file with creator, global settings, definitions
// and three takes, its "Takes" behind "Objects") grown to about `bulkBytes` in TempDir() under
// `name`; made once per process. Empty when it cannot be made.
std::string GrownSceneV71(std::uint64_t bulkBytes, const char* name);

// The report that moxinfo --raw prints for that sample, and so for every grown copy of it.
std::string SceneV71Report();

} // namespace moxbench
