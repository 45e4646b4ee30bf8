// Scene-file container figures:
// - opening a file and reading its header extension and the top level of section 0 costs the
//   same for 1 MB and 1 GB (bytes read and time);
// - walking every level and decoding every array of an array-heavy binary file, against a bare
//   zlib inflate loop over the same arrays (target: at least 1.8 times its speed, which only an
//   inflater faster than zlib's own reaches);
// - tokenizing a large ASCII file.

#include "BenchFigures.h"
#include "BenchFiles.h"
#include "MoxTestFileBuilder.h"
#include "container/KMoxFile.h"
#include "container/KMoxFileStream.h"
#include "core/KMoxHeaderInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <zlib.h>
#ifdef MOX_BENCH_LIBDEFLATE
#include <libdeflate.h>
#endif

using namespace moxsdk_2012_0;
using moxtest::BinaryBuilder;
using moxtest::Bytes;

namespace
{

// ---- Large binary files on disk -------------------------------------------------------------

// A 7.1 file of about the given size: header extension, then a top level of three fields, the
// middle one ("Objects") holding every byte of bulk in its nested block.
std::string LargeBinaryFile(std::uint64_t approximateBytes, const char* name)
{
    // Files are kept by name in the process's temp folder, so each size is written once and reused
    // by every later call. An empty result means the file could not be made.
    const std::filesystem::path path = moxbench::TempDir() / name;
    if (std::filesystem::exists(path))
        return path.string();
    BinaryBuilder scene;
    // Version 7100 stays below the 7500 that WriteWithBulkObjects accepts. It also needs the
    // header's byte-order byte to be 0.
    scene.Header(7100).BeginHeaderExtension(1003, 7100).FieldS("Creator", "bench");
    scene.EndHeaderExtension();
    scene.Begin("GlobalSettings").BeginBlock().FieldI("Version", 1000).EndBlock().End();
    // Objects gets an empty nested block so that WriteWithBulkObjects finds a block start to
    // insert the bulk at. Without a block it returns false.
    scene.Begin("Objects").BeginBlock().EndBlock().End();
    scene.Begin("Takes").I(1).End();
    // The null record ends the top level, which the bulk writer's offset walk needs in order to
    // succeed.
    scene.Null();
    // The added size is a whole number of 64 KB, so the small and large files differ only inside
    // Objects.
    if (!moxbench::WriteWithBulkObjects(scene.Take(), approximateBytes, path))
        return {};
    return path.string();
}

// Counts the bytes the container asks for.
class CountingStream final : public KMoxStream
{
public:
    // Read adds only the bytes actually returned, and Seek passes straight through uncounted. A
    // skip over the bulk by seeking therefore adds nothing to bytesRead.
    explicit CountingStream(const std::string& path) : file_(path, "rb") {}
    std::size_t Read(void* buffer, std::size_t size) override
    {
        const std::size_t n = file_.Read(buffer, size);
        bytesRead += n;
        return n;
    }
    // The stream is only read: every write is refused by returning 0.
    std::size_t Write(const void*, std::size_t) override { return 0; }
    bool Seek(std::int64_t offset, KMoxSeekOrigin origin) override
    {
        return file_.Seek(offset, origin);
    }
    std::int64_t Tell() override { return file_.Tell(); }
    bool HasError() const override { return file_.HasError(); }
    bool AtEnd() const override { return file_.AtEnd(); }
    std::uint64_t bytesRead = 0;

private:
    KMoxFileStream file_;
};

void OpenTopLevel(benchmark::State& state, const std::string& path)
{
    std::uint64_t bytesRead = 0;
    // Each iteration builds a fresh stream and file, so every open starts from the beginning. Only
    // the last iteration's count is reported.
    for (auto _ : state)
    {
        CountingStream stream(path);
        KMoxFile file;
        file.SetArraysEnabled(true);
        KMoxHeaderInfo info;
        // The open counts as good only when the top level shows its three fields (GlobalSettings,
        // Objects and Takes). Otherwise the benchmark stops with an error rather than timing a
        // failure.
        if (!file.OpenReadStream(&stream, KMoxStreamAccess::ReadOnly, false, true, &info) ||
            file.FieldCount() != 3)
        {
            state.SkipWithError("the large file did not open");
            return;
        }
        // Using the creator length keeps the header read from being optimized away.
        benchmark::DoNotOptimize(info.creator.Length());
        bytesRead = stream.bytesRead;
    }
    state.counters["bytes_read"] = static_cast<double>(bytesRead);
    // The file size is taken after the timed loop. The figure line sets the bytes read against it.
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

void BM_OpenTopLevel_1MB(benchmark::State& state)
{
    // For 1 MB of bulk, each Vertices record takes 13 + 8 + 65549 = 65570 bytes, so 1048576 /
    // 65570 gives 15 records. A filler of 64990 bytes then makes the insert exactly 1048576 bytes.
    OpenTopLevel(state, LargeBinaryFile(1ull << 20, "top-level-1MB.mox"));
}
void BM_OpenTopLevel_1GB(benchmark::State& state)
{
    // For 1 GB this gives 16375 records and a filler of 33038 bytes, an insert of exactly
    // 1073741824 bytes.
    OpenTopLevel(state, LargeBinaryFile(1ull << 30, "top-level-1GB.mox"));
}
BENCHMARK(BM_OpenTopLevel_1MB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenTopLevel_1GB)->Unit(benchmark::kMicrosecond);

// ---- An array-heavy file in memory ------------------------------------------------------------

struct ArrayFile
{
    // The whole binary file, built in memory.
    Bytes bytes;
    std::vector<Bytes> streams;     // each array's zlib stream
    std::vector<std::size_t> sizes; // each array's inflated size
    // The sum of `sizes`: the walk must return exactly this, or the run is reported as an error.
    std::uint64_t inflatedBytes = 0;
};

const ArrayFile& ArrayHeavyFile()
{
    // Built once on first use, so the compression stays out of every timed loop. The walk and the
    // bare-inflate benchmarks share it.
    static const ArrayFile file = []
    {
        // 96 geometries, each with 98304 doubles (786432 bytes) and 65536 int32 (262144 bytes),
        // give 96 × 1048576 = 100663296 inflated bytes in 192 streams.
        constexpr int kGeometries = 96;
        constexpr std::uint32_t kVertices = 3 * 32768;
        constexpr std::uint32_t kIndices = 65536;
        ArrayFile f;
        BinaryBuilder b;
        b.Header(7100).BeginHeaderExtension(1003, 7100).EndHeaderExtension();
        b.Begin("Objects").BeginBlock();
        std::vector<double> vertices(kVertices);
        std::vector<std::int32_t> indices(kIndices);
        const auto compress = [&](const void* data, std::size_t size)
        {
            // compressBound gives the largest possible output, so compress2 at level 3 fits in one
            // call. The buffer is then cut to the length stored.
            uLongf stored = compressBound(static_cast<uLong>(size));
            Bytes out(stored);
            compress2(out.data(), &stored, static_cast<const Bytef*>(data),
                      static_cast<uLong>(size), 3);
            out.resize(stored);
            // Streams and sizes are pushed in the order the arrays are written, and the bare loops
            // inflate them in that order.
            f.streams.push_back(out);
            f.sizes.push_back(size);
            f.inflatedBytes += size;
            return out;
        };
        for (int g = 0; g < kGeometries; ++g)
        {
            // Mesh-like data: coordinates on a smooth surface with a little noise, rising
            // polygon indices.
            for (std::uint32_t i = 0; i < kVertices; ++i)
                vertices[i] = std::round(std::sin(i * 0.001 + g) * 1000.0) / 64.0;
            for (std::uint32_t i = 0; i < kIndices; ++i)
                indices[i] = static_cast<std::int32_t>((i % 4 == 3) ? ~(i / 2) : (i / 2 + i % 4));
            // The file stores these same compressed bytes, so the walk and the bare loops decode
            // identical streams.
            const Bytes v = compress(vertices.data(), vertices.size() * 8);
            const Bytes ix = compress(indices.data(), indices.size() * 4);
            b.Begin("Geometry").L(g).S("Geometry::Mesh").BeginBlock();
            b.FieldI("Version", 124);
            b.Begin("Vertices").ArrayBytes('d', kVertices, v, false, 1).End();
            b.Begin("PolygonVertexIndex").ArrayBytes('i', kIndices, ix, false, 1).End();
            b.EndBlock().End();
        }
        // Closes the Objects block and field, then writes the top-level null record.
        b.EndBlock().End().Null();
        f.bytes = b.Take();
        return f;
    }();
    return file;
}

// Visits every instance of every field at this level, reads each value by its type and recurses
// into nested blocks. It returns the summed byte size of every double and int32 array it read.
std::uint64_t WalkArrays(KMoxFile& file)
{
    std::uint64_t bytes = 0;
    for (int f = 0; f < file.FieldCount(); ++f)
    {
        for (int i = 0; i < file.FieldInstanceCountAt(f); ++i)
        {
            file.BeginFieldAt(f, i);
            for (int v = 0; v < file.ValueCount(); ++v)
            {
                // Only 'd' and 'i' arrays are counted. Every other value type is read with
                // NextInt64 and adds nothing.
                switch (file.ValueType())
                {
                case 'd':
                {
                    std::span<const double> e;
                    file.NextArray(e);
                    bytes += e.size_bytes();
                    break;
                }
                case 'i':
                {
                    std::span<const std::int32_t> e;
                    file.NextArray(e);
                    bytes += e.size_bytes();
                    break;
                }
                default:
                    file.NextInt64();
                }
            }
            // Each entered block is paired with LeaveBlock before EndField closes the field at
            // this level.
            if (file.EnterBlock())
            {
                bytes += WalkArrays(file);
                file.LeaveBlock();
            }
            file.EndField();
        }
    }
    return bytes;
}

void BM_WalkArrayHeavyFile(benchmark::State& state)
{
    const ArrayFile& f = ArrayHeavyFile();
    for (auto _ : state)
    {
        // A new KMoxFile per iteration, so each one opens the in-memory bytes and decodes every
        // array again.
        KMoxFile file;
        file.SetArraysEnabled(true);
        // A total other than inflatedBytes means some array did not come back at its full size.
        if (!file.OpenReadMemory(f.bytes.data(), f.bytes.size()) ||
            WalkArrays(file) != f.inflatedBytes)
        {
            state.SkipWithError("the array file did not read back");
            return;
        }
    }
    // Both this and the bare loops count inflated bytes, so their bytes_per_second counters
    // compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.inflatedBytes));
}

void BM_BareInflate(benchmark::State& state)
{
    const ArrayFile& f = ArrayHeavyFile();
    // One output buffer as large as the largest array (786432 bytes, a vertex array) serves every
    // stream.
    std::vector<std::uint8_t> out(*std::max_element(f.sizes.begin(), f.sizes.end()));
    for (auto _ : state)
    {
        for (std::size_t a = 0; a < f.streams.size(); ++a)
        {
            // Each stream gets its own zlib state. Z_FINISH asks for the whole stream in one call,
            // into exactly its inflated length.
            z_stream z{};
            inflateInit(&z);
            z.next_in = const_cast<Bytef*>(f.streams[a].data());
            z.avail_in = static_cast<uInt>(f.streams[a].size());
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(f.sizes[a]);
            inflate(&z, Z_FINISH);
            inflateEnd(&z);
            // Keeps the inflated output from being optimized away.
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.inflatedBytes));
}
#ifdef MOX_BENCH_LIBDEFLATE
// The same loop with the inflater the library uses: what the walk could reach at best.
void BM_BareLibdeflate(benchmark::State& state)
{
    const ArrayFile& f = ArrayHeavyFile();
    std::vector<std::uint8_t> out(*std::max_element(f.sizes.begin(), f.sizes.end()));
    // One decompressor, allocated outside the timed loop, is reused for every stream and freed
    // after the last iteration.
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (auto _ : state)
    {
        for (std::size_t a = 0; a < f.streams.size(); ++a)
        {
            // The output space given is exactly the stream's inflated size, as in the zlib loop.
            libdeflate_zlib_decompress(d, f.streams[a].data(), f.streams[a].size(), out.data(),
                                       f.sizes[a], nullptr);
            benchmark::DoNotOptimize(out.data());
        }
    }
    libdeflate_free_decompressor(d);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.inflatedBytes));
}
#endif

// Throughputs are taken as the median of several runs: other work on the machine makes single
// runs jump.
BENCHMARK(BM_WalkArrayHeavyFile)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BareInflate)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
#ifdef MOX_BENCH_LIBDEFLATE
BENCHMARK(BM_BareLibdeflate)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
#endif

// ---- A large ASCII file in memory ---------------------------------------------------------

const std::string& LargeAsciiFile()
{
    static const std::string text = []
    {
        // The text opens with three ';' lines and a blank line, then repeats a group of three
        // lines until it is long enough.
        std::string t = "; MOX 7.1.0 project file\n; generated\n"
                        "; ----------------------------------------------------\n\n";
        // 128u << 20 is 134217728 bytes. The check runs only before each group, so the text ends a
        // little past it.
        constexpr std::size_t kTarget = 128u << 20;
        char line[160];
        for (int i = 0; t.size() < kTarget; ++i)
        {
            // For i = 1 this writes: P: "Property1", "double", "Number", "A",0.37
            std::snprintf(line, sizeof line,
                          "P: \"Property%d\", \"double\", \"Number\", \"A\",%.6g\n", i, i * 0.37);
            t += line;
            // For i = 2 this writes: Vertex: 2,1.0000,0.5000,-0.250,2,3,4,-5
            std::snprintf(line, sizeof line, "Vertex: %d,%.4f,%.4f,-%.3f,%d,%d,%d,%d\n", i, i * 0.5,
                          i * 0.25, i * 0.125, i, i + 1, i + 2, -(i + 3));
            t += line;
            // The same quoted text on every line, with &quot; sequences inside it.
            t += "Name: \"Model::Cube &quot;lid&quot;\", \"\", \"Mesh\"\n";
        }
        return t;
    }();
    return text;
}

void BM_AsciiTokenize(benchmark::State& state)
{
    const std::string& text = LargeAsciiFile();
    for (auto _ : state)
    {
        KMoxFile file;
        file.SetArraysEnabled(true);
        // The text has three distinct top-level field names, P, Vertex and Name, so any count
        // other than 3 means it did not tokenize as built.
        if (!file.OpenReadMemory(text.data(), text.size()) || file.FieldCount() != 3)
        {
            state.SkipWithError("the ASCII file did not open");
            return;
        }
        // Asking for the Vertex count keeps the open's result in use.
        benchmark::DoNotOptimize(file.FieldInstanceCount("Vertex"));
    }
    // Throughput is measured over the whole text, comment lines included.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_AsciiTokenize)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A namespace-scope constant whose initializer registers this program's figure function before
// main. The lambda reads the results only after every benchmark has run.
const bool kFigures = []
{
    moxbench::SetFigures(
        [](const moxbench::Results& r)
        {
            std::vector<std::string> lines;
            const auto at = [&](const char* name) { return moxbench::Find(r, name); };
            // The open benchmarks have no repetitions, so each single run is reported under its
            // plain name.
            const auto* small = at("BM_OpenTopLevel_1MB");
            const auto* large = at("BM_OpenTopLevel_1GB");
            // Lines are written only when both sizes ran. A run filtered out or skipped leaves
            // them out.
            if (small && large)
            {
                // Each size's line shows the other size's time as its target, since the claim is
                // equal cost.
                lines.push_back(
                    moxbench::Format("container open+header+top level, 1 MB file: %.1f us",
                                     small->realTime) +
                    moxbench::Format(" (same as 1 GB: %.1f us)", large->realTime));
                lines.push_back(
                    moxbench::Format("container open+header+top level, 1 GB file: %.1f us",
                                     large->realTime) +
                    moxbench::Format(" (same as 1 MB: %.1f us)", small->realTime));
                lines.push_back(moxbench::Format("container bytes read opening 1 MB file: %.0f",
                                                 small->counters.at("bytes_read")) +
                                moxbench::Format(" (O(top-level records), of %.0f)",
                                                 small->counters.at("file_bytes")));
                lines.push_back(moxbench::Format("container bytes read opening 1 GB file: %.0f",
                                                 large->counters.at("bytes_read")) +
                                moxbench::Format(" (O(top-level records), of %.0f)",
                                                 large->counters.at("file_bytes")));
            }
            // With Repetitions(5) and ReportAggregatesOnly, only aggregates are reported, and the
            // median is named '<name>/repeats:5_median'.
            const auto* walk = at("BM_WalkArrayHeavyFile/repeats:5_median");
            const auto* bare = at("BM_BareInflate/repeats:5_median");
            if (walk && bare)
            {
                // Ratio of the median throughputs, where SetBytesProcessed supplies the
                // bytes_per_second counter. For example, 900 MB/s against 450 MB/s gives 2.00,
                // which meets the 1.80 target.
                const double ratio =
                    walk->counters.at("bytes_per_second") / bare->counters.at("bytes_per_second");
                lines.push_back(
                    moxbench::Format("container array walk vs bare zlib inflate: %.2f", ratio) +
                    moxbench::Format(" (>= 1.80; walk %.0f MB/s",
                                     walk->counters.at("bytes_per_second") / 1e6) +
                    moxbench::Format(", zlib inflate %.0f MB/s)",
                                     bare->counters.at("bytes_per_second") / 1e6));
            }
            const auto* libdeflate = at("BM_BareLibdeflate/repeats:5_median");
            // This line appears only in builds with MOX_BENCH_LIBDEFLATE, where that benchmark
            // exists. Its second number is libdeflate's speed divided by zlib's.
            if (walk && bare && libdeflate)
                lines.push_back(moxbench::Format(
                    "container array walk vs bare libdeflate: %.2f (close to 1; libdeflate "
                    "alone runs at %.2f times zlib's speed on these arrays)",
                    walk->counters.at("bytes_per_second") /
                        libdeflate->counters.at("bytes_per_second"),
                    libdeflate->counters.at("bytes_per_second") /
                        bare->counters.at("bytes_per_second")));
            // The throughput is in decimal megabytes of text per second, set against a 200 MB/s
            // target.
            if (const auto* ascii = at("BM_AsciiTokenize/repeats:5_median"))
                lines.push_back(
                    moxbench::Format("container ASCII tokenize: %.0f MB/s (>= 200 MB/s)",
                                     ascii->counters.at("bytes_per_second") / 1e6));
            return lines;
        });
    // The value only gives the initializer a result. The registration is what it is for.
    return true;
}();

} // namespace
