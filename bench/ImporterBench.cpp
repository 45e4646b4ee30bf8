// Header reading through the importer, as the property page and moxinfo do it, on a 1 MB and a
// 1 GB version-7.1 file that differ only in the bulk of their "Objects" block:
// - time per run: the 1 GB file within 1.5 times the 1 MB time plus 1 ms;
// - bytes read from the file per run: the same for both;
// - peak memory that reading the 1 GB file adds to the process: at most 8 MB.

#include "BenchFigures.h"
#include "BenchFiles.h"
#include "facts/InformationReport.h"
#include "core/KMoxAxisConvention.h"
#include "core/KMoxContentCounts.h"
#include "core/KMoxDocumentInfo.h"
#include "core/KMoxHeaderInfo.h"
#include "core/KMoxLengthUnit.h"
#include "core/KMoxTakeSummary.h"
#include "io/KMoxImporter.h"
#include "io/KMoxObjectManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

using namespace moxsdk_2012_0;

namespace
{

constexpr std::uint64_t kSmall = 1ull << 20;
constexpr std::uint64_t kLarge = 1ull << 30;
// The sample has three takes, one of them without a name.
constexpr int kNamedTakes = 2;

std::string SmallFile()
{
    return moxbench::GrownSceneV71(kSmall, "importer-1MB.mox");
}
std::string LargeFile()
{
    return moxbench::GrownSceneV71(kLarge, "importer-1GB.mox");
}

struct ManagerDeleter
{
    void operator()(KMoxObjectManager* manager) const
    {
        if (manager)
            manager->Destroy();
    }
};
using ManagerPtr = std::unique_ptr<KMoxObjectManager, ManagerDeleter>;

// Everything the report asks of the importer, and the scene information besides. Returns the
// number of takes that have a name, -1 when the file did not open.
int ReadHeader(KMoxObjectManager& manager, const std::string& path)
{
    KMoxImporter* importer = KMoxImporter::Create(&manager, "");
    if (!importer)
        return -1;
    importer->SetReadContentCounts(true);
    importer->SetReadGlobalSettings(true);
    int named = -1;
    if (importer->Initialize(path.c_str()))
    {
        int major = 0, minor = 0, revision = 0;
        importer->QueryFileVersion(major, minor, revision);
        const KMoxHeaderInfo* header = importer->QueryHeaderInfo();
        benchmark::DoNotOptimize(header ? header->creator.Length() : 0);
        KMoxAxisConvention axis = KMoxAxisConvention::AxisZUpRightHanded;
        KMoxLengthUnit unit(1.0, 1.0);
        importer->QueryAxisAndUnit(&axis, &unit);
        TimeMode mode = 0;
        importer->QueryTimeMode(&mode);
        KMoxContentCounts counts;
        importer->QueryContentCounts(&counts);
        benchmark::DoNotOptimize(counts.ItemCount());
        named = 0;
        for (int i = 0; i < importer->GetTakeCount(); ++i)
        {
            const KMoxTakeSummary* take = importer->GetTakeSummary(i);
            if (take && !take->name.IsEmpty())
                ++named;
        }
        benchmark::DoNotOptimize(importer->GetCurrentTakeName().Length());
        const KMoxDocumentInfo* info = importer->GetSceneInfo();
        benchmark::DoNotOptimize(info ? info->title.Length() : 0);
    }
    importer->Destroy();
    return named;
}

// The bytes this process has read through system calls so far. The counter comes from
// /proc/self/io, whose own reads count too: those are taken off again.
class ReadBytes
{
public:
    ReadBytes() : fd_(::open("/proc/self/io", O_RDONLY)) {}
    ~ReadBytes()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ReadBytes(const ReadBytes&) = delete;
    ReadBytes& operator=(const ReadBytes&) = delete;

    bool Valid() const { return fd_ >= 0; }
    std::uint64_t Now()
    {
        char text[1024];
        const ssize_t n = ::pread(fd_, text, sizeof text - 1, 0);
        if (n <= 0)
            return 0;
        text[n] = '\0';
        const char* rchar = std::strstr(text, "rchar:");
        const std::uint64_t total = rchar ? std::strtoull(rchar + 6, nullptr, 10) : 0;
        // The counter grows by this read only once it has been printed.
        const std::uint64_t own = ownBytes_;
        ownBytes_ += static_cast<std::uint64_t>(n);
        return total - own;
    }

private:
    int fd_;
    std::uint64_t ownBytes_ = 0;
};

// A "Vm..." line of /proc/self/status, in bytes; 0 when missing.
std::uint64_t StatusBytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t keyLength = std::strlen(key);
    while (std::getline(status, line))
    {
        if (line.compare(0, keyLength, key) == 0 && line.size() > keyLength &&
            line[keyLength] == ':')
            return std::strtoull(line.c_str() + keyLength + 1, nullptr, 10) * 1024;
    }
    return 0;
}

// Sets the process's peak resident size (VmHWM) back to its present size.
bool ResetPeakMemory()
{
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.close();
    return static_cast<bool>(refs);
}

bool ReportMatches(const std::string& path)
{
    ManagerPtr manager(KMoxObjectManager::Create());
    if (!manager)
        return false;
    const InformationReport report = BuildInformationReportText(*manager, path, IsBinaryFile(path));
    return report.opened && report.text.View() == moxbench::SceneV71Report();
}

// Runs first, while the process has not read a scene yet: the peak is the one of a fresh
// process that opens the 1 GB file, less what the process held before.
void BM_ImporterAddedPeakMemory_1GB(benchmark::State& state)
{
    const std::string path = LargeFile();
    if (path.empty())
    {
        state.SkipWithError("the 1 GB file could not be made");
        return;
    }
    for (auto _ : state)
    {
        const bool reset = ResetPeakMemory();
        const std::uint64_t before = reset ? StatusBytes("VmRSS") : StatusBytes("VmHWM");
        ManagerPtr manager(KMoxObjectManager::Create());
        if (!manager || ReadHeader(*manager, path) != kNamedTakes)
        {
            state.SkipWithError("the 1 GB file did not read");
            return;
        }
        manager.reset();
        const std::uint64_t peak = StatusBytes("VmHWM");
        state.counters["added_peak_bytes"] = static_cast<double>(peak > before ? peak - before : 0);
        state.counters["peak_reset"] = reset ? 1 : 0;
    }
}
BENCHMARK(BM_ImporterAddedPeakMemory_1GB)->Iterations(1)->Unit(benchmark::kMillisecond);

void ImporterHeader(benchmark::State& state, const std::string& path)
{
    if (path.empty() || !ReportMatches(path))
    {
        state.SkipWithError("the file could not be made or does not give the sample's report");
        return;
    }
    ManagerPtr manager(KMoxObjectManager::Create());
    ReadBytes reads;
    if (!manager || !reads.Valid())
    {
        state.SkipWithError("no object manager or no /proc/self/io");
        return;
    }
    std::uint64_t bytesRead = 0;
    for (auto _ : state)
    {
        const std::uint64_t before = reads.Now();
        if (ReadHeader(*manager, path) != kNamedTakes)
        {
            state.SkipWithError("the file did not read");
            return;
        }
        bytesRead = reads.Now() - before;
    }
    state.counters["bytes_read"] = static_cast<double>(bytesRead);
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

void BM_ImporterHeader_1MB(benchmark::State& state)
{
    ImporterHeader(state, SmallFile());
}
void BM_ImporterHeader_1GB(benchmark::State& state)
{
    ImporterHeader(state, LargeFile());
}
// Medians of several runs: the other core's work makes single runs jump.
BENCHMARK(BM_ImporterHeader_1MB)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ImporterHeader_1GB)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

const bool kFigures = []
{
    moxbench::SetFigures(
        [](const moxbench::Results& r)
        {
            std::vector<std::string> lines;
            const auto at = [&](const char* name) { return moxbench::Find(r, name); };
            const auto* small = at("BM_ImporterHeader_1MB/repeats:5_median");
            const auto* large = at("BM_ImporterHeader_1GB/repeats:5_median");
            if (small && large)
            {
                lines.push_back(
                    moxbench::Format("importer header queries, 1 MB file: %.1f us per run "
                                     "(reference for the 1 GB file)",
                                     small->realTime));
                lines.push_back(
                    moxbench::Format("importer header queries, 1 GB file: %.1f us per run "
                                     "(at most 1.5 x 1 MB + 1 ms = %.1f us)",
                                     large->realTime, 1.5 * small->realTime + 1000.0));
                lines.push_back(moxbench::Format("importer bytes read per run, 1 MB file: %.0f "
                                                 "(same as 1 GB; file of %.0f bytes)",
                                                 small->counters.at("bytes_read"),
                                                 small->counters.at("file_bytes")));
                lines.push_back(moxbench::Format("importer bytes read per run, 1 GB file: %.0f "
                                                 "(same as 1 MB: %.0f; file of %.0f bytes)",
                                                 large->counters.at("bytes_read"),
                                                 small->counters.at("bytes_read"),
                                                 large->counters.at("file_bytes")));
            }
            if (const auto* peak = at("BM_ImporterAddedPeakMemory_1GB/iterations:1"))
                lines.push_back(
                    moxbench::Format("importer added peak memory, 1 GB file: %.0f KB "
                                     "(at most 8192 KB%s)",
                                     peak->counters.at("added_peak_bytes") / 1024.0,
                                     peak->counters.at("peak_reset") != 0
                                         ? ""
                                         : "; peak could not be reset, growth of the peak"));
            return lines;
        });
    return true;
}();

} // namespace
