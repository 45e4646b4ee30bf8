// The array codec against zlib itself: whatever library the build chose, the streams it writes
// inflate with zlib to the same bytes, it reads every kind of stream zlib writes, and it refuses
// damaged ones.

#include "MoxTestFileBuilder.h"
#include "MoxWriterTestSupport.h"

#include "container/KMoxFile.h"
#include "container/internal/KMoxArrayCodec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

using namespace moxsdk_2012_0;
using moxtest::Bytes;
using moxtest::MemoryTestStream;
using moxtest::ReadFileBytes;
using moxtest::ScratchDir;
using moxtest::U32At;

namespace
{

// Coordinates on a smooth surface, as geometry arrays hold them.
Bytes MeshBytes(std::size_t doubles)
{
    // Value i is round(sin(i·0.001)·1000)/64: i = 1000 gives round(841.47) = 841, then 13.140625.
    // Neighbours differ little, so the bytes repeat and compress, and each value is exact in a
    // double.
    std::vector<double> v(doubles);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = std::round(std::sin(static_cast<double>(i) * 0.001) * 1000.0) / 64.0;
    const auto* p = reinterpret_cast<const std::uint8_t*>(v.data());
    return Bytes(p, p + v.size() * sizeof(double));
}

// Bytes that do not compress: deflate stores them.
Bytes NoiseBytes(std::size_t size)
{
    // A 32-bit xorshift sequence from a fixed seed gives the same bytes on every run, with no
    // pattern that deflate can use.
    Bytes b(size);
    std::uint32_t x = 2463534242u;
    for (auto& byte : b)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = static_cast<std::uint8_t>(x);
    }
    return b;
}

Bytes Zlib(std::span<const std::uint8_t> data, int level, int windowBits = 15, int memLevel = 8,
           int strategy = Z_DEFAULT_STRATEGY, std::size_t flushEvery = 0)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, memLevel, strategy), Z_OK);
    // deflateBound allows for no flushes; the extra room holds the blocks each sync flush adds, so
    // one deflate call per piece never runs out of output space.
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 64 + data.size() / 64);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    std::size_t at = 0;
    // The loop runs once even for empty data, so an empty input still gets Z_FINISH and a complete
    // stream.
    do
    {
        const std::size_t n =
            flushEvery == 0 ? data.size() : std::min(flushEvery, data.size() - at);
        z.next_in = const_cast<Bytef*>(data.data() + at);
        z.avail_in = static_cast<uInt>(n);
        at += n;
        // Each piece but the last ends with a sync flush, and the last one finishes the stream:
        // with flushEvery 1000 and 320000 bytes, that is 319 flushes and one finish.
        const int flush = at == data.size() ? Z_FINISH : Z_SYNC_FLUSH;
        EXPECT_EQ(deflate(&z, flush), flush == Z_FINISH ? Z_STREAM_END : Z_OK);
    } while (at < data.size());
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Inflates with zlib alone; a stream that is not exactly `size` bytes gives an empty result.
Bytes ZlibInflate(std::span<const std::uint8_t> stream, std::size_t size)
{
    // One byte beyond size lets a stream that inflates to more bytes show up as a length mismatch
    // or an error.
    Bytes out(size + 1);
    uLongf length = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size())) != Z_OK ||
        length != size)
        return Bytes{0xEE};
    out.resize(length);
    return out;
}

Bytes Inflated(std::span<const std::uint8_t> stream, std::size_t size)
{
    Bytes out(size);
    // The codec must fill out exactly; failure gives the same 0xEE marker as ZlibInflate.
    if (!InflateArray(stream, out))
        return Bytes{0xEE};
    return out;
}

// Deflates data through the codec's compressor in slices of `slice` bytes (0: in one piece).
Bytes Compressed(KMoxArrayCompressor& compressor, std::span<const std::uint8_t> data, int level,
                 std::size_t slice)
{
    MemoryTestStream stream({});
    KMoxOutputBuffer out;
    out.Attach(&stream, 0, false);
    // The compressor is told the total size up front, and Feed gets each slice together with
    // whether it is the last.
    EXPECT_TRUE(compressor.Begin(level, data.size()));
    std::size_t at = 0;
    // Runs once even for empty data, feeding one empty last slice.
    do
    {
        const std::size_t n = slice == 0 ? data.size() : std::min(slice, data.size() - at);
        EXPECT_TRUE(compressor.Feed(data.subspan(at, n), at + n == data.size(), out));
        at += n;
    } while (at < data.size());
    // Once the buffer is detached, the stream holds the whole output, and the compressor's
    // Produced count must equal its size.
    EXPECT_TRUE(out.Detach());
    EXPECT_EQ(compressor.Produced(), stream.Bytes().size());
    return stream.Bytes();
}

} // namespace

TEST(KMoxArrayCodec, StreamsItWritesInflateWithZlib)
{
    const struct
    {
        const char* name;
        Bytes data;
        int level;
        std::size_t slice;
    } cases[] = {
        {"an empty array", {}, 3, 0},
        {"a few bytes", {1, 2, 3, 4, 5}, 3, 0},
        {"a mesh at the writer's level", MeshBytes(1 << 17), 3, 0},
        {"a mesh in slices", MeshBytes(1 << 17), 3, 65536},
        {"a mesh in uneven slices", MeshBytes(5000), 3, 999},
        {"a mesh stored", MeshBytes(4096), 0, 0},
        {"a mesh at the fastest level", MeshBytes(4096), 1, 0},
        {"a mesh at the best level", MeshBytes(4096), 9, 0},
        {"noise", NoiseBytes(300000), 3, 0},
        {"one repeated byte", Bytes(1 << 20, 7), 3, 4096},
    };
    // One compressor for every case: its state carries over from one array to the next.
    KMoxArrayCompressor compressor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Slices test Feed across boundaries: 5000 doubles are 40000 bytes, so 999-byte slices
        // make 40 full slices and a last one of 40 bytes.
        const Bytes stream = Compressed(compressor, c.data, c.level, c.slice);
        // Each stream is checked twice: zlib must inflate it, and the codec must read its own
        // output.
        EXPECT_EQ(ZlibInflate(stream, c.data.size()), c.data);
        EXPECT_EQ(Inflated(stream, c.data.size()), c.data);
    }
}

TEST(KMoxArrayCodec, InflatesEveryKindOfStreamZlibWrites)
{
    const Bytes mesh = MeshBytes(40000);
    const Bytes noise = NoiseBytes(70000);
    // Each case is deflated once for mesh and once for noise, 22 streams in all, covering the
    // levels, the smallest window, each strategy and a stream of many flushed blocks.
    const struct
    {
        const char* name;
        int level, windowBits, memLevel, strategy;
        std::size_t flushEvery;
    } cases[] = {
        {"level 0", 0, 15, 8, Z_DEFAULT_STRATEGY, 0},
        {"level 1", 1, 15, 8, Z_DEFAULT_STRATEGY, 0},
        {"level 3", 3, 15, 8, Z_DEFAULT_STRATEGY, 0},
        {"level 6", 6, 15, 8, Z_DEFAULT_STRATEGY, 0},
        {"level 9", 9, 15, 9, Z_DEFAULT_STRATEGY, 0},
        {"smallest window", 6, 9, 1, Z_DEFAULT_STRATEGY, 0},
        {"filtered", 6, 15, 8, Z_FILTERED, 0},
        {"Huffman only", 6, 15, 8, Z_HUFFMAN_ONLY, 0},
        {"run lengths", 6, 15, 8, Z_RLE, 0},
        {"fixed codes", 6, 15, 8, Z_FIXED, 0},
        {"many blocks with empty stored blocks between", 3, 15, 8, Z_DEFAULT_STRATEGY, 1000},
    };
    for (const auto& c : cases)
    {
        for (const Bytes* data : {&mesh, &noise})
        {
            SCOPED_TRACE(std::string(c.name) + (data == &mesh ? ", mesh" : ", noise"));
            const Bytes stream =
                Zlib(*data, c.level, c.windowBits, c.memLevel, c.strategy, c.flushEvery);
            EXPECT_EQ(Inflated(stream, data->size()), *data);
        }
    }
}

TEST(KMoxArrayCodec, RefusesDamagedStreams)
{
    const Bytes data = MeshBytes(4096);
    // good is checked first, so each refusal below comes from its change and not from the stream
    // itself.
    const Bytes good = Zlib(data, 3);
    ASSERT_EQ(Inflated(good, data.size()), data);
    const auto changed = [&](std::size_t at, std::uint8_t value)
    {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    const auto cut = [&](std::size_t size) { return Bytes(good.begin(), good.begin() + size); };
    const auto appended = [&](const Bytes& more)
    {
        Bytes b = good;
        b.insert(b.end(), more.begin(), more.end());
        return b;
    };
    // A zlib header with the given method and window, level and dictionary flag, and check
    // bits that fit them.
    const auto header = [&](std::uint8_t cmf, std::uint8_t flags)
    {
        Bytes b = good;
        b[0] = cmf;
        // Chooses flags so that the two header bytes, read as one 16-bit number, are a multiple of
        // 31: cmf 0x78 and flags 0xA0 give 30880, remainder 4, so 27 is added, and 0x78BB is 997
        // times 31.
        b[1] = static_cast<std::uint8_t>(flags + (31 - (cmf * 256 + flags) % 31) % 31);
        return b;
    };
    // The point where the stream is cut and the byte that is changed in the middle cases.
    const std::size_t middle = good.size() / 2;
    const struct
    {
        const char* name;
        Bytes stream;
        std::size_t size;
    } cases[] = {
        {"nothing", {}, data.size()},
        {"nothing for nothing", {}, 0},
        {"the header alone", cut(2), data.size()},
        {"cut in the middle", cut(middle), data.size()},
        {"without its checksum", cut(good.size() - 4), data.size()},
        {"checksum one bit off", changed(good.size() - 1, good.back() ^ 1), data.size()},
        {"header check bits wrong", changed(1, good[1] ^ 1), data.size()},
        {"not deflate", header(0x77, 0x80), data.size()},
        {"window above 32 KB", header(0x88, 0x80), data.size()},
        {"preset dictionary", header(0x78, 0xA0), data.size()},
        {"reserved block type", changed(2, 0x07), data.size()},
        {"a byte in the middle changed", changed(middle, good[middle] ^ 0x5A), data.size()},
        {"followed by a byte", appended({0}), data.size()},
        {"followed by a second stream", appended(good), data.size()},
        {"inflates to one byte more", good, data.size() - 1},
        {"inflates to one byte fewer", good, data.size() + 1},
        {"inflates to nothing but more is claimed", Zlib({}, 3), 8},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each output buffer has the size the case claims, and InflateArray must refuse every
        // case, an empty stream for an empty array included, since that is no zlib stream at all.
        Bytes out(c.size);
        EXPECT_FALSE(InflateArray(c.stream, out));
    }
}

TEST(KMoxArrayCodec, CompressorRefusesLevelsAndSizesItWasNotGiven)
{
    KMoxArrayCompressor compressor;
    // Levels below 0 and above kMaxLevel are refused.
    EXPECT_FALSE(compressor.Begin(-1, 8));
    EXPECT_FALSE(compressor.Begin(KMoxArrayCompressor::kMaxLevel + 1, 8));
    const Bytes data(16, 1);
    MemoryTestStream stream({});
    KMoxOutputBuffer out;
    out.Attach(&stream, 0, false);
    // A refused Feed does not stop a later Begin from starting a new stream.
    ASSERT_TRUE(compressor.Begin(3, 8));
    EXPECT_FALSE(compressor.Feed(data, true, out)) << "more bytes than announced";
    ASSERT_TRUE(compressor.Begin(3, 16));
    EXPECT_TRUE(compressor.Feed(std::span(data).first(4), false, out));
    // 4 plus 4 makes 8 of the 16 announced bytes, so a last piece here is refused.
    EXPECT_FALSE(compressor.Feed(std::span(data).subspan(4, 4), true, out))
        << "the last piece leaves bytes missing";
    EXPECT_FALSE(compressor.Feed(std::span(data).subspan(8), true, out))
        << "a stream already ended";
    // The buffer is given up with Abandon rather than Detach, since no complete stream was
    // written.
    out.Abandon();
}

// A file's compressed arrays, as its writer makes them, inflate with zlib alone; and arrays that
// zlib deflated read back through the file.
TEST(KMoxArrayCodec, FileArraysInflateWithZlibAndTheOtherWayRound)
{
    ScratchDir dir;
    const Bytes mesh = MeshBytes(1 << 16);
    // values holds the same doubles as mesh, so the file's array must inflate to mesh's bytes.
    std::vector<double> values(mesh.size() / sizeof(double));
    std::memcpy(values.data(), mesh.data(), mesh.size());
    // Every other value: the writer gathers the tuples before deflating them.
    std::vector<double> interleaved(values.size() * 2, -1.0);
    for (std::size_t i = 0; i < values.size(); ++i)
        interleaved[2 * i] = values[i];
    for (const bool strided : {false, true})
    {
        SCOPED_TRACE(strided ? "strided" : "contiguous");
        // Both rounds write the same path, and each round reads back the file it has just closed.
        const std::string path = dir.File("arrays.mox");
        {
            KMoxFile file;
            ASSERT_TRUE(file.Create(KString(path), nullptr, 7100, true));
            file.SetCompressArrays(true);
            file.BeginFieldWrite("A");
            const int count = static_cast<int>(values.size());
            ASSERT_TRUE(strided ? file.WriteArray(count, interleaved.data(), 1, 16)
                                : file.WriteArray(count, values.data()));
            file.EndFieldWrite();
            file.Close();
            ASSERT_EQ(file.LastError(), KMoxFileError::None) << file.LastErrorText();
        }
        // The array value follows the first record's 13-byte header and one-letter name.
        const Bytes bytes = ReadFileBytes(path);
        // 14 is the 13-byte header plus the one-letter name; the checks below read a type byte,
        // then three 32-bit fields (the element count, a field required to be 1, and the stream
        // length), then the stream.
        const std::size_t code = 27 + 14;
        ASSERT_GT(bytes.size(), code + 13);
        ASSERT_EQ(bytes[code], 'd');
        EXPECT_EQ(U32At(bytes, code + 1), values.size());
        ASSERT_EQ(U32At(bytes, code + 5), 1u);
        const std::size_t length = U32At(bytes, code + 9);
        ASSERT_LE(code + 13 + length, bytes.size());
        // The stream is inflated by zlib alone and must give mesh byte for byte.
        EXPECT_EQ(ZlibInflate(std::span(bytes).subspan(code + 13, length), mesh.size()), mesh);
    }

    // The builder writes the mesh bytes as a compressed 'd' array in a field named A, which the
    // reader must then turn back into values.
    moxtest::BinaryBuilder b;
    b.Header(7100).BeginHeaderExtension(1003, 7100).EndHeaderExtension();
    b.Begin("A").ArrayBytes('d', static_cast<std::uint32_t>(values.size()), mesh, true).End();
    b.Null();
    const Bytes file = b.Take();
    KMoxFile reader;
    reader.SetArraysEnabled(true);
    ASSERT_TRUE(reader.OpenReadMemory(file.data(), file.size()));
    ASSERT_TRUE(reader.BeginField("A"));
    std::span<const double> read;
    ASSERT_TRUE(reader.NextArray(read));
    // The doubles read through the file must equal values exactly.
    EXPECT_EQ(std::vector<double>(read.begin(), read.end()), values);
}
