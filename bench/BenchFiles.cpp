#include "BenchFiles.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace moxbench
{
namespace
{
static_assert(std::endian::native == std::endian::little, "the files are written as they lie");

constexpr std::size_t kFileHeaderSize = 27;   // magic, 0x1A, byte order, version
constexpr std::size_t kRecordHeaderSize = 13; // end, value count, list length, name length
constexpr std::uint32_t kArrayElements = 8192;
constexpr std::uint32_t kArrayBytes = kArrayElements * 8;
constexpr std::string_view kBulkName = "Vertices";
// Type code, element count, encoding and stored length come before the array's bytes.
constexpr std::uint32_t kBulkListLength = 1 + 12 + kArrayBytes;
constexpr std::uint64_t kBulkRecordSize = kRecordHeaderSize + kBulkName.size() + kBulkListLength;
constexpr std::string_view kFillerName = "Visibility";
constexpr std::uint64_t kFillerHeadSize = kRecordHeaderSize + kFillerName.size() + 1 + 12;
constexpr std::uint64_t kAlignment = 1 << 16;

class TempFolder
{
public:
    TempFolder() : path(fs::path(MOX_BENCH_TEMP_DIR) / std::to_string(::getpid()))
    {
        fs::create_directories(path);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
        // Only when no other run still uses it.
        fs::remove(path.parent_path(), ignored);
    }
    fs::path path;
};

std::uint32_t U32At(std::span<const std::uint8_t> bytes, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

void PutU32(std::uint8_t* to, std::uint64_t v)
{
    const auto v32 = static_cast<std::uint32_t>(v);
    std::memcpy(to, &v32, 4);
}

// An uncompressed array field whose contents are left as a hole; returns where it ends.
std::uint64_t PutArrayRecord(std::ofstream& out, std::uint64_t at, std::string_view name, char code,
                             std::uint64_t elements, std::uint64_t bytes)
{
    std::uint8_t head[kRecordHeaderSize + 255 + 13] = {};
    const std::size_t headSize = kRecordHeaderSize + name.size() + 13;
    const std::uint64_t end = at + headSize + bytes;
    PutU32(head, end);
    PutU32(head + 4, 1);
    PutU32(head + 8, 13 + bytes);
    head[12] = static_cast<std::uint8_t>(name.size());
    std::memcpy(head + kRecordHeaderSize, name.data(), name.size());
    std::uint8_t* value = head + kRecordHeaderSize + name.size();
    value[0] = static_cast<std::uint8_t>(code);
    PutU32(value + 1, elements);
    PutU32(value + 5, 0);
    PutU32(value + 9, bytes);
    out.write(reinterpret_cast<const char*>(head), static_cast<std::streamsize>(headSize));
    out.seekp(static_cast<std::streamoff>(bytes), std::ios::cur);
    return end;
}

// Walks the records of one block from `pos` up to its null record and moves every record end
// that lies behind `insertAt` by `delta` in `out`. Returns the position after the null record,
// 0 when a record leaves the range it belongs to.
std::size_t MoveOffsets(std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                        std::size_t pos, std::size_t end, std::size_t insertAt, std::uint64_t delta)
{
    while (pos + kRecordHeaderSize <= end)
    {
        const std::uint32_t recordEnd = U32At(in, pos);
        if (recordEnd == 0)
            return pos + kRecordHeaderSize;
        const std::size_t listEnd =
            pos + kRecordHeaderSize + in[pos + 12] + std::size_t{U32At(in, pos + 8)};
        if (recordEnd <= pos || recordEnd > end || listEnd > recordEnd)
            return 0;
        if (recordEnd > insertAt)
            PutU32(out.data() + pos, recordEnd + delta);
        if (listEnd < recordEnd &&
            MoveOffsets(in, out, listEnd, recordEnd, insertAt, delta) != recordEnd)
            return 0;
        pos = recordEnd;
    }
    return 0;
}

// Where the block of the top-level "Objects" field begins; 0 when there is none.
std::size_t ObjectsBlockStart(std::span<const std::uint8_t> in)
{
    std::size_t pos = kFileHeaderSize;
    while (pos + kRecordHeaderSize <= in.size())
    {
        const std::uint32_t recordEnd = U32At(in, pos);
        const std::size_t nameLength = in[pos + 12];
        if (recordEnd == 0 || recordEnd > in.size() ||
            pos + kRecordHeaderSize + nameLength > in.size())
            return 0;
        const std::string_view name(reinterpret_cast<const char*>(in.data()) + pos + 13,
                                    nameLength);
        const std::size_t listEnd = pos + kRecordHeaderSize + nameLength + U32At(in, pos + 8);
        if (name == "Objects" && listEnd < recordEnd)
            return listEnd;
        pos = recordEnd;
    }
    return 0;
}

} // namespace

const fs::path& TempDir()
{
    static const TempFolder folder;
    return folder.path;
}

bool WriteWithBulkObjects(std::span<const std::uint8_t> scene, std::uint64_t bulkBytes,
                          const fs::path& path)
{
    if (scene.size() < kFileHeaderSize || scene[22] != 0 || U32At(scene, 23) >= 7500)
        return false;
    const std::size_t insertAt = ObjectsBlockStart(scene);
    const std::uint64_t records = std::max<std::uint64_t>(1, bulkBytes / kBulkRecordSize);
    const std::uint64_t fillerBytes =
        (kAlignment - (records * kBulkRecordSize + kFillerHeadSize) % kAlignment) % kAlignment;
    const std::uint64_t delta = records * kBulkRecordSize + kFillerHeadSize + fillerBytes;
    if (insertAt == 0 || scene.size() + delta > 0xFFFFFFFFu)
        return false;
    std::vector<std::uint8_t> moved(scene.begin(), scene.end());
    // A footer may follow the top-level null record: it holds no offsets, and the bulk, a whole
    // number of 64 KB, keeps its alignment padding as it is.
    const std::size_t recordsEnd =
        MoveOffsets(scene, moved, kFileHeaderSize, scene.size(), insertAt, delta);
    if (recordsEnd == 0 || recordsEnd > scene.size())
        return false;

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(moved.data()), static_cast<std::streamsize>(insertAt));
    std::uint64_t at = insertAt;
    for (std::uint64_t r = 0; r < records; ++r)
        at = PutArrayRecord(out, at, kBulkName, 'd', kArrayElements, kArrayBytes);
    PutArrayRecord(out, at, kFillerName, 'b', fillerBytes, fillerBytes);
    out.write(reinterpret_cast<const char*>(moved.data() + insertAt),
              static_cast<std::streamsize>(moved.size() - insertAt));
    out.close();
    return static_cast<bool>(out);
}

std::vector<std::uint8_t> ReadFixture(const char* name)
{
    std::ifstream in(fs::path(MOX_BENCH_FIXTURE_DIR) / name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string GrownSceneV71(std::uint64_t bulkBytes, const char* name)
{
    const fs::path path = TempDir() / name;
    if (fs::exists(path))
        return path.string();
    if (!WriteWithBulkObjects(ReadFixture("scene-v71.mox"), bulkBytes, path))
    {
        std::error_code ignored;
        fs::remove(path, ignored);
        return {};
    }
    return path.string();
}

std::string SceneV71Report()
{
    const std::vector<std::uint8_t> bytes = ReadFixture("scene-v71.report");
    return std::string(bytes.begin(), bytes.end());
}

} // namespace moxbench
