// Password-protected file figures:
// - opening a locked 1 GB file for the header road (header extension, key derivation, top
//   level of section 0) costs about what a locked 1 MB file costs, and deciphers only the chunks
//   it reads;
// - the key derivation with the parameters files are written with stays below half a second.

#include "BenchFigures.h"
#include "BenchFiles.h"
#include "container/KMoxFile.h"
#include "container/internal/KMoxKeyBlock.h"
#include "core/KMoxHeaderInfo.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace moxsdk_2012_0;

namespace
{

// The same password writes the locked files, opens them and feeds the key derivation benchmark.
constexpr const char* kPassword = "bench password";

// A locked 7.1 file of about the given size, written with the default key parameters: a top
// level of three fields, the middle one ("Objects") holding the bulk as 64 KB double arrays.
std::string LockedFile(std::uint64_t approximateBytes, const char* name)
{
    // Reused by name within the process, so each size is written once.
    const std::filesystem::path path = moxbench::TempDir() / name;
    if (std::filesystem::exists(path))
        return path.string();
    KMoxFile file;
    file.SetPassword(kPassword);
    KMoxHeaderInfo header;
    header.fileVersionToWrite = 7100;
    // A failed create gives an empty path, which OpenLocked reports as an error.
    if (!file.CreateWithHeader(KString(path.string()), nullptr, true, true, &header))
        return {};
    file.BeginFieldWrite("GlobalSettings");
    file.BeginBlockWrite();
    file.WriteIntField("Version", 1000);
    file.EndBlockWrite();
    file.EndFieldWrite();
    file.BeginFieldWrite("Objects");
    file.BeginBlockWrite();
    const std::vector<double> vertices(8192, 1.5);
    // Writes 64 KB double arrays (8192 × 8 bytes) until the count reaches approximateBytes. That
    // makes 16 arrays for 1 MB and 16384 for 1 GB, plus record overhead.
    for (std::uint64_t written = 0; written < approximateBytes; written += 8 * vertices.size())
    {
        file.BeginFieldWrite("Vertices");
        file.WriteArray(static_cast<int>(vertices.size()), vertices.data());
        file.EndFieldWrite();
    }
    file.EndBlockWrite();
    file.EndFieldWrite();
    file.WriteIntField("Takes", 1);
    file.Close();
    // LastError is checked once, after Close, for the whole write. Any error gives an empty path.
    if (file.LastError() != KMoxFileError::None)
        return {};
    return path.string();
}

void OpenLocked(benchmark::State& state, const std::string& path)
{
    std::uint64_t deciphered = 0;
    for (auto _ : state)
    {
        KMoxFile file;
        file.SetArraysEnabled(true);
        file.SetPassword(kPassword);
        KMoxHeaderInfo info;
        // An empty path fails before any open is tried. The open counts as good only with a
        // top-level field count of 6.
        if (path.empty() || !file.OpenRead(KString(path), true, true, &info) ||
            file.FieldCount() != 6)
        {
            state.SkipWithError("the locked file did not open");
            return;
        }
        // Only the last iteration's count is kept. The figure line sets it against the file size.
        deciphered = file.BytesDeciphered();
    }
    state.counters["bytes_deciphered"] = static_cast<double>(deciphered);
    // The file size is read after the timed loop.
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

void BM_OpenLocked_1MB(benchmark::State& state)
{
    OpenLocked(state, LockedFile(1ull << 20, "locked-1MB.mox"));
}
void BM_OpenLocked_1GB(benchmark::State& state)
{
    OpenLocked(state, LockedFile(1ull << 30, "locked-1GB.mox"));
}
// Three repetitions each; the figure lines use the medians.
BENCHMARK(BM_OpenLocked_1MB)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenLocked_1GB)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_KeyDerivation(benchmark::State& state)
{
    // A default-constructed key block supplies the derivation parameters, and it is built once
    // outside the timed loop.
    KMoxKeyBlock block;
    for (auto _ : state)
    {
        // Fresh keys each iteration, so every pass repeats the whole derivation.
        KMoxFileKeys keys;
        if (!DeriveFileKeys(kPassword, block, keys))
        {
            state.SkipWithError("the key derivation failed");
            return;
        }
        // Keeps the derived key check from being optimized away.
        benchmark::DoNotOptimize(keys.keyCheck);
    }
}
BENCHMARK(BM_KeyDerivation)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

const bool kFigures = []
{
    moxbench::SetFigures(
        [](const moxbench::Results& r)
        {
            std::vector<std::string> lines;
            const auto* small = moxbench::Find(r, "BM_OpenLocked_1MB/repeats:3_median");
            const auto* large = moxbench::Find(r, "BM_OpenLocked_1GB/repeats:3_median");
            if (small && large)
            {
                // Ratio of the median times, 1 GB over 1 MB, with a target of at most 1.5. For
                // example, 30 ms against 25 ms gives 1.20.
                lines.push_back(moxbench::Format("locked open+header+top level, 1 GB against 1 MB "
                                                 "file: %.2f (<= 1.5; %.1f ms against %.1f ms)",
                                                 large->realTime / small->realTime, large->realTime,
                                                 small->realTime));
                lines.push_back(moxbench::Format("locked bytes deciphered opening 1 MB file: %.0f",
                                                 small->counters.at("bytes_deciphered")) +
                                moxbench::Format(" (only the chunks read, of %.0f)",
                                                 small->counters.at("file_bytes")));
                lines.push_back(moxbench::Format("locked bytes deciphered opening 1 GB file: %.0f",
                                                 large->counters.at("bytes_deciphered")) +
                                moxbench::Format(" (only the chunks read, of %.0f)",
                                                 large->counters.at("file_bytes")));
            }
            // The median derivation time is set against a 500 ms limit.
            if (const auto* kdf = moxbench::Find(r, "BM_KeyDerivation/repeats:3_median"))
                lines.push_back(moxbench::Format(
                    "key derivation (Argon2id, 3 passes, 64 MiB): %.0f ms (< 500 ms)",
                    kdf->realTime));
            return lines;
        });
    return true;
}();

} // namespace
