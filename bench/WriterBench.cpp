// Scene-file writer figures:
// - binary writing with compression off against a plain fwrite of the same bytes (target: at
//   least 0.8 of fwrite's speed);
// - moxconvert binary to binary of a 200 MB array-heavy file against inflating and deflating the
//   same arrays with zlib alone (target: at most 0.7 times as long).

#include "BenchFigures.h"
#include "BenchFiles.h"
#include "container/KMoxFile.h"
#include "core/KMoxHeaderInfo.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <zlib.h>

using namespace moxsdk_2012_0;
namespace fs = std::filesystem;

namespace
{

// Under the build tree: builds in other folders run their benchmarks at the same time.
fs::path BenchDir()
{
    const fs::path dir = moxbench::TempDir();
    fs::create_directories(dir);
    return dir;
}

// Reads the whole file into memory as raw bytes, so the fwrite benchmark writes exactly the bytes
// the scene writer produced.
std::vector<std::uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// ---- Writing against fwrite ------------------------------------------------------------------

constexpr int kObjects = 4000;
// Each object carries one array of 2048 doubles, so 4000 objects hold 4000 × 2048 × 8 = 65,536,000
// bytes of array data, most of the scene's size.
constexpr int kArrayElements = 2048;

// About 70 MB of a scene's usual mix: objects with a few scalars, small property fields and one
// mesh array each.
bool WriteScene(const std::string& path)
{
    // Built once and shared by every call and iteration, so the timed loop spends nothing on
    // computing vertex values.
    static const std::vector<double> vertices = []
    {
        std::vector<double> v(kArrayElements);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = std::sin(static_cast<double>(i) * 0.01);
        return v;
    }();
    KMoxHeaderInfo header;
    header.fileVersionToWrite = 7100;
    KMoxFile f;
    // The third argument true selects binary output, as the examples' WriteFile passes its binary
    // flag there; arrays are not asked to be compressed here.
    if (!f.CreateWithHeader(KString(path), nullptr, true, false, &header))
        return false;
    // Every BeginFieldWrite is matched by an EndFieldWrite and every BeginBlockWrite by an
    // EndBlockWrite, innermost first; the nesting must stay balanced for the file to close
    // cleanly.
    f.BeginFieldWrite("Objects");
    f.BeginBlockWrite();
    for (int i = 0; i < kObjects; ++i)
    {
        f.BeginFieldWrite("Geometry");
        f.WriteInt64(1000 + i);
        f.WriteString("Geometry::Mesh");
        f.WriteString("Mesh");
        f.BeginBlockWrite();
        f.WriteIntField("Version", 124);
        for (int p = 0; p < 8; ++p)
        {
            f.BeginFieldWrite("P");
            f.WriteString("Property");
            f.WriteString("double");
            f.WriteDouble(p * 0.5);
            f.EndFieldWrite();
        }
        f.BeginFieldWrite("Vertices");
        f.WriteArray(kArrayElements, vertices.data());
        f.EndFieldWrite();
        f.EndBlockWrite();
        f.EndFieldWrite();
    }
    f.EndBlockWrite();
    f.EndFieldWrite();
    // Errors from any write call are checked only through LastError after Close, so a failure
    // anywhere above shows up as a false return here.
    f.Close();
    return f.LastError() == KMoxFileError::None;
}

void BM_WriteBinaryUncompressed(benchmark::State& state)
{
    // Every iteration overwrites the same path, and BM_FwriteSameBytes reads this file back as its
    // source.
    const std::string path = (BenchDir() / "writer-scene.mox").string();
    for (auto _ : state)
    {
        if (!WriteScene(path))
        {
            state.SkipWithError("writing failed");
            return;
        }
    }
    // The byte count comes from the file left by the last iteration, multiplied by the fixed five
    // iterations.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(path)));
}
BENCHMARK(BM_WriteBinaryUncompressed)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FwriteSameBytes(benchmark::State& state)
{
    const fs::path source = BenchDir() / "writer-scene.mox";
    // Running this benchmark on its own, without the writer benchmark first, still finds a source
    // file to copy.
    if (!fs::exists(source))
        WriteScene(source.string());
    const std::vector<std::uint8_t> bytes = ReadAll(source);
    const std::string path = (BenchDir() / "writer-fwrite.bin").string();
    for (auto _ : state)
    {
        // "w+b" truncates the file on every pass, so each iteration writes the full byte count
        // from scratch, like the writer does.
        std::FILE* out = std::fopen(path.c_str(), "w+b");
        if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
            state.SkipWithError("fwrite failed");
        if (out)
            std::fclose(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_FwriteSameBytes)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- moxconvert against zlib alone -----------------------------------------------------------

constexpr int kBigArrays = 660;
// 131,072 doubles × 8 bytes = 1,048,576 bytes per array; 660 arrays give 692,060,160 raw bytes,
// counted in rawBytes.
constexpr int kBigArrayElements = 1 << 17; // 1 MB of doubles each

std::vector<double> BigArray(int index)
{
    std::vector<double> v(kBigArrayElements);
    // Seeded by the array index, so each array gets its own noise sequence; the unsigned multiply
    // and add wrap modulo 2^32.
    std::uint32_t noise = 12345u + static_cast<std::uint32_t>(index);
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        noise = noise * 1664525u + 1013904223u;
        // The sine term is floored to multiples of 1/64 within about ±64, and noise >> 28 keeps
        // the top four bits, adding a whole number from 0 to 15.
        v[i] = std::floor(std::sin(static_cast<double>(i) * 0.001 + index) * 4096.0) / 64.0 +
               static_cast<double>(noise >> 28);
    }
    return v;
}

struct ConvertInput
{
    std::string path;
    // The deflated arrays as the file holds them, and their sizes once inflated.
    std::vector<std::vector<std::uint8_t>> compressed;
    std::size_t rawBytes = 0;
};

const ConvertInput& ArrayHeavyFile()
{
    // A function-local static: the file is written and the arrays packed once, on first use, and
    // both conversion benchmarks share the result.
    static const ConvertInput input = []
    {
        ConvertInput in;
        in.path = (BenchDir() / "writer-arrays-200mb.mox").string();
        // An existing file is reused, but the arrays are still regenerated, because the compressed
        // copies are needed either way and BigArray gives the same values every run.
        const bool exists = fs::exists(in.path);
        KMoxFile f;
        if (!exists)
        {
            KMoxHeaderInfo header;
            header.fileVersionToWrite = 7100;
            // Array compression is switched on before the file is created, so WriteArray below
            // stores deflated arrays.
            f.SetCompressArrays(true);
            if (!f.CreateWithHeader(KString(in.path), nullptr, true, false, &header))
            {
                std::fprintf(stderr, "cannot write %s\n", in.path.c_str());
                std::exit(1);
            }
            f.BeginFieldWrite("Objects");
            f.BeginBlockWrite();
        }
        for (int a = 0; a < kBigArrays; ++a)
        {
            const std::vector<double> v = BigArray(a);
            const std::size_t bytes = v.size() * sizeof(double);
            // compressBound gives the worst-case output size; the buffer is trimmed to the length
            // compress2 reports.
            uLongf length = compressBound(static_cast<uLong>(bytes));
            std::vector<std::uint8_t> packed(length);
            compress2(packed.data(), &length, reinterpret_cast<const Bytef*>(v.data()),
                      static_cast<uLong>(bytes), 3);
            packed.resize(length);
            in.compressed.push_back(std::move(packed));
            in.rawBytes += bytes;
            if (!exists)
            {
                f.BeginFieldWrite("Geometry");
                f.WriteInt64(a);
                f.BeginBlockWrite();
                f.BeginFieldWrite("Vertices");
                f.WriteArray(static_cast<int>(v.size()), v.data());
                f.EndFieldWrite();
                f.EndBlockWrite();
                f.EndFieldWrite();
            }
        }
        if (!exists)
            f.Close();
        return in;
    }();
    return input;
}

void BM_MoxconvertBinaryToBinary(benchmark::State& state)
{
    const ConvertInput& in = ArrayHeavyFile();
    const std::string out = (BenchDir() / "writer-arrays-converted.mox").string();
    // Each path is wrapped in double quotes, so folders with spaces still reach moxconvert as
    // single arguments.
    const std::string command =
        std::string("\"") + MOX_MOXCONVERT + "\" \"" + in.path + "\" \"" + out + "\"";
    for (auto _ : state)
    {
        if (std::system(command.c_str()) != 0)
        {
            state.SkipWithError("moxconvert failed");
            return;
        }
    }
    // Reports the input file's size, which is the compressed size and not rawBytes.
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(in.path));
    fs::remove(out);
}
BENCHMARK(BM_MoxconvertBinaryToBinary)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_InflateDeflateAlone(benchmark::State& state)
{
    const ConvertInput& in = ArrayHeavyFile();
    // One buffer pair serves every array, since all arrays hold kBigArrayElements doubles.
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(kBigArrayElements) * sizeof(double));
    std::vector<std::uint8_t> packed(compressBound(static_cast<uLong>(raw.size())));
    for (auto _ : state)
    {
        for (const auto& array : in.compressed)
        {
            // Both lengths are reset on every array, because uncompress and compress2 overwrite
            // them with the sizes they produced.
            uLongf rawLength = static_cast<uLongf>(raw.size());
            uLongf packedLength = static_cast<uLongf>(packed.size());
            if (uncompress(raw.data(), &rawLength, array.data(),
                           static_cast<uLong>(array.size())) != Z_OK ||
                compress2(packed.data(), &packedLength, raw.data(), rawLength, 3) != Z_OK)
            {
                state.SkipWithError("zlib failed");
                return;
            }
            // Keeps the compiler from treating the deflated output as unused and dropping the
            // work.
            benchmark::DoNotOptimize(packed.data());
        }
    }
}
BENCHMARK(BM_InflateDeflateAlone)->Unit(benchmark::kMillisecond)->Iterations(2);

// Runs during static initialisation, so the figures callback is registered before the benchmarks
// run.
const bool kFigures = []
{
    moxbench::SetFigures(
        [](const moxbench::Results& r)
        {
            std::vector<std::string> lines;
            // Results are found by their full names; Iterations(N) appends "/iterations:N", so
            // changing a count means changing these strings too.
            const auto at = [&](const char* name) { return moxbench::Find(r, name); };
            const auto* writer = at("BM_WriteBinaryUncompressed/iterations:5");
            const auto* fwrite = at("BM_FwriteSameBytes/iterations:5");
            // Speed relative to fwrite is fwrite's time divided by the writer's: for example, 40
            // ms for fwrite and 50 ms for the writer gives 0.80.
            if (writer && fwrite)
                lines.push_back(moxbench::Format(
                    "binary writing speed, compression off, relative to fwrite: %.2f "
                    "(at least 0.8; %.1f ms per file)",
                    fwrite->realTime / writer->realTime, writer->realTime));
            const auto* convert = at("BM_MoxconvertBinaryToBinary/iterations:2");
            const auto* zlib = at("BM_InflateDeflateAlone/iterations:2");
            if (convert && zlib)
                lines.push_back(moxbench::Format(
                    "moxconvert binary to binary, 200 MB array-heavy file, relative to "
                    "zlib inflate+deflate alone: %.2f (at most 0.7; %.0f ms)",
                    convert->realTime / zlib->realTime, convert->realTime));
            return lines;
        });
    return true;
}();

} // namespace
