#include "container/internal/KMoxBinaryLevelReader.h"

#include "container/internal/KMoxBinaryFormat.h"
#include "container/internal/KMoxByteCursor.h"
#include "container/internal/KMoxByteOrder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string_view>

namespace moxsdk_2012_0
{

namespace bf = binaryformat;

namespace
{

struct RecordHeader
{
    std::uint32_t endOffset = 0;
    std::uint32_t valueCount = 0;
    std::uint32_t valueListLength = 0;
    std::uint8_t nameLength = 0;
};

// The level's bytes as the stream holds them in memory (a small file is held whole), read
// from the stream only where it does not: a level is read a few bytes at a time.
class LevelBytes
{
public:
    LevelBytes(KMoxStream& stream, std::uint64_t limit) : stream_(stream), limit_(limit) {}

    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> into)
    {
        if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return false;
        if (!Holds(offset, into.size()))
        {
            // A file larger than one window is held a window at a time.
            view_ = stream_.Peek(static_cast<std::int64_t>(offset),
                                 static_cast<std::size_t>(std::min<std::uint64_t>(
                                     limit_ > offset ? limit_ - offset : 0,
                                     std::numeric_limits<std::size_t>::max())));
            viewStart_ = offset;
            if (!Holds(offset, into.size()))
            {
                // Reading may move what the stream holds: the view is no longer to be trusted.
                view_ = {};
                return stream_.ReadExactAt(static_cast<std::int64_t>(offset), into);
            }
        }
        if (!into.empty())
            std::memcpy(into.data(), view_.data() + (offset - viewStart_), into.size());
        return true;
    }

private:
    bool Holds(std::uint64_t offset, std::size_t size) const
    {
        return !view_.empty() && offset >= viewStart_ && offset - viewStart_ <= view_.size() &&
               size <= view_.size() - (offset - viewStart_);
    }

    KMoxStream& stream_;
    std::uint64_t limit_;
    std::span<const std::uint8_t> view_;
    std::uint64_t viewStart_ = 0;
};

bool ReadRecordHeader(LevelBytes& bytes, bool bigEndian, std::uint64_t offset, RecordHeader& header)
{
    std::array<std::uint8_t, bf::kRecordHeaderSize> raw{};
    if (!bytes.ReadAt(offset, raw))
        return false;
    KMoxByteCursor cursor(raw, bigEndian);
    return cursor.ReadU32(header.endOffset) && cursor.ReadU32(header.valueCount) &&
           cursor.ReadU32(header.valueListLength) && cursor.ReadU8(header.nameLength);
}

// Follows the end offsets from start to the null record; gives the offset of the null record
// and how many records come before it. nextAt(position, next) reads the end offset stored at
// position.
template <class NextAt>
bool FindLastRecord(NextAt nextAt, std::uint64_t start, std::uint64_t limit, std::uint64_t& last,
                    std::size_t& count)
{
    count = 0;
    std::uint64_t position = start;
    for (;;)
    {
        if (position + bf::kNullRecordSize > limit)
            return false;
        std::uint32_t next = 0;
        if (!nextAt(position, next))
            return false;
        if (next == 0)
        {
            last = position;
            return true;
        }
        // Offsets must grow by at least one record header, so the walk always ends.
        if (next < position + bf::kRecordHeaderSize || next > limit)
            return false;
        position = next;
        ++count;
    }
}

// The level's records where the whole file lies in memory: the same walk and checks as
// through LevelBytes, reading the bytes in place.
class HeldRecords
{
public:
    HeldRecords(std::span<const std::uint8_t> held, bool bigEndian)
        : held_(held), bigEndian_(bigEndian)
    {
    }

    // FindLastRecord over the held bytes; limit is at most their size.
    bool FindLast(std::uint64_t start, std::uint64_t limit, std::uint64_t& last,
                  std::size_t& count) const
    {
        return FindLastRecord(
            [this](std::uint64_t position, std::uint32_t& next)
            {
                next = U32(position);
                return true;
            },
            start, limit, last, count);
    }

    // The header of the record at offset, which FindLast has seen whole.
    RecordHeader Header(std::uint64_t offset) const
    {
        return RecordHeader{U32(offset), U32(offset + 4), U32(offset + 8),
                            held_[static_cast<std::size_t>(offset + 12)]};
    }

private:
    std::uint32_t U32(std::uint64_t offset) const
    {
        return LoadNumber<std::uint32_t>(held_.subspan(static_cast<std::size_t>(offset)).first<4>(),
                                         bigEndian_);
    }

    std::span<const std::uint8_t> held_;
    bool bigEndian_;
};

} // namespace

bool IndexValueList(std::span<const std::uint8_t> valueList, bool bigEndian, std::uint32_t count,
                    std::vector<std::uint32_t>& offsets)
{
    KMoxByteCursor cursor(valueList, bigEndian);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::size_t at = cursor.Position();
        std::uint8_t codeByte = 0;
        if (!cursor.ReadU8(codeByte))
            return false;
        const char code = static_cast<char>(codeByte);
        if (!bf::IsKnownCode(code))
            return false;
        bool ok = false;
        if (const std::size_t size = bf::ScalarPayloadSize(code); size != 0)
        {
            ok = cursor.Skip(size);
        }
        else if (bf::IsLengthPrefixedCode(code))
        {
            std::uint32_t length = 0;
            ok = cursor.ReadU32(length) && cursor.Skip(length);
        }
        else
        {
            std::uint32_t elements = 0, encoding = 0, length = 0;
            ok = cursor.ReadU32(elements) && cursor.ReadU32(encoding) && cursor.ReadU32(length) &&
                 cursor.Skip(length);
        }
        if (!ok)
            return false;
        offsets.push_back(static_cast<std::uint32_t>(at));
    }
    return true;
}

bool ReadBinaryLevel(const KMoxBinaryLevelSource& source, std::uint64_t start, std::uint64_t limit,
                     std::span<std::uint8_t> parentTail, KMoxLevel& level,
                     std::uint64_t& positionAfter)
{
    // Record offsets are 32-bit; nothing beyond that can be addressed.
    limit = std::min<std::uint64_t>(limit, std::numeric_limits<std::uint32_t>::max());
    std::uint64_t last = 0;
    if (start >= limit)
        return false;
    // Where the stream holds the whole file in memory that stays, the records are read and the
    // value lists taken where they lie; otherwise they are read and copied into the level's
    // buffer.
    const std::span<const std::uint8_t> held = source.stream.HeldWhole();
    const bool lent = limit <= held.size();
    const HeldRecords inPlace(held, source.bigEndian);
    LevelBytes bytes(source.stream, limit);
    std::size_t records = 0;
    if (lent ? !inPlace.FindLast(start, limit, last, records)
             : !FindLastRecord(
                   [&](std::uint64_t position, std::uint32_t& next)
                   {
                       std::array<std::uint8_t, 4> word{};
                       return bytes.ReadAt(position, word) &&
                              KMoxByteCursor(word, source.bigEndian).ReadU32(next);
                   },
                   start, limit, last, records))
        return false;
    // Room for the usual level at once; a level of very many records grows as it is read, so
    // that a damaged count of them claims no memory ahead of the fields really there.
    constexpr std::size_t kReservedRecords = 1024;
    level.records.reserve(std::min(records, kReservedRecords));
    // A record holds a value or two, a property entry five.
    constexpr std::size_t kReservedValuesPerRecord = 5;
    level.valueOffsets.reserve(std::min(records, kReservedRecords) * kReservedValuesPerRecord);
    level.Fields().reserve(std::min(records, kReservedRecords));

    const std::uint64_t extent = last - start + 1;
    if (lent)
        level.buffer.Clear();
    else if (extent <= parentTail.size())
        level.buffer.Borrow(parentTail);
    else if (extent < bf::kSharedBufferLimit && !level.buffer.Own(static_cast<std::size_t>(extent)))
        return false;

    std::uint64_t position = start;
    std::uint64_t previousEnd = start;
    std::array<std::uint8_t, 255> nameBytes;
    for (;;)
    {
        RecordHeader header;
        if (lent)
            header = inPlace.Header(position);
        else if (!ReadRecordHeader(bytes, source.bigEndian, position, header))
            return false;
        if (header.endOffset == 0)
        {
            positionAfter = position + bf::kNullRecordSize;
            return true;
        }
        const std::uint64_t nameAt = position + bf::kRecordHeaderSize;
        const std::uint64_t listAt = nameAt + header.nameLength;
        const std::uint64_t listEnd = listAt + header.valueListLength;
        if (header.endOffset <= previousEnd || header.endOffset > last ||
            listEnd > header.endOffset)
            return false;

        std::span<const std::uint8_t> name;
        if (lent)
            name = held.subspan(static_cast<std::size_t>(nameAt), header.nameLength);
        else if (bytes.ReadAt(nameAt, std::span(nameBytes.data(), header.nameLength)))
            name = std::span(nameBytes.data(), header.nameLength);
        else
            return false;
        const int field = level.AddInstance(
            std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
        KMoxFieldInstance& instance =
            level.Fields()[static_cast<std::size_t>(field)].instances.back();
        instance.record = static_cast<std::uint32_t>(level.records.size());
        KMoxBinaryRecord& record = level.records.emplace_back();
        record.end = header.endOffset;

        if (header.valueCount != 0)
        {
            std::span<const std::uint8_t> list;
            if (lent)
                list = held.subspan(static_cast<std::size_t>(listAt), header.valueListLength);
            else
            {
                bool ok = false;
                const std::span<std::uint8_t> into = level.buffer.Take(header.valueListLength, ok);
                if (!ok || !bytes.ReadAt(listAt, into))
                    return false;
                list = into;
            }
            record.listData = list.data();
            record.listLength = header.valueListLength;
            instance.firstValue = static_cast<std::uint32_t>(level.valueOffsets.size());
            if (!IndexValueList(list, source.bigEndian, header.valueCount, level.valueOffsets))
                return false;
            instance.valueCount = header.valueCount;
        }
        if (listEnd < header.endOffset)
            instance.blockOffset = listEnd;
        previousEnd = header.endOffset;
        position = header.endOffset;
    }
}

} // namespace moxsdk_2012_0
