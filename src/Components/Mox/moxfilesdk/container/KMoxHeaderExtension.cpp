/*
 * Reads the optional header-extension record that may follow the file header. It sets the file's
 * version and encryption state and, when asked, fills a header-info record. A binary file's block
 * is located by parsing the record header right after the file header; an ASCII file's block is
 * located by tokenizing the first level up to its first block. The block is read into a level
 * taken from the file's spares and made the current level, so ordinary field reads work on it.
 * ReadRecord then picks fields gated by the MOXHeaderVersion value, and the level is given back
 * whatever the outcome.
 */
#include "container/internal/KMoxHeaderExtension.h"

#include "container/internal/KMoxAsciiLevelCollector.h"
#include "container/internal/KMoxAsciiTokenizer.h"
#include "container/internal/KMoxBinaryFormat.h"
#include "container/internal/KMoxByteCursor.h"
#include "container/KMoxFile.h"
#include "container/internal/KMoxFileImpl.h"
#include "core/KMoxHeaderInfo.h"

#include <array>
#include <string_view>

namespace moxsdk_2012_0
{

namespace bf = binaryformat;

namespace
{

constexpr std::int32_t kHeaderWithCamera = 1001;
constexpr std::int32_t kHeaderWithTimeStamp = 1002;
constexpr std::int32_t kHeaderWithFlags = 1003;
constexpr std::int32_t kTimeStampVersion = 1000;

// The extension's nested block spans [start, end), and after is where reading continues; after
// defaults to just past the file header, so a file without an extension continues there.
struct BlockPlace
{
    bool found = false;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t after = 0;
};

BlockPlace LocateBinary(KMoxFileImpl& impl)
{
    BlockPlace place;
    place.after = bf::kHeaderSize;
    std::array<std::uint8_t, bf::kRecordHeaderSize + bf::kHeaderExtensionName.size()> bytes{};
    if (impl.fileSize < bf::kHeaderSize + bytes.size() ||
        !impl.stream->ReadExactAt(bf::kHeaderSize, bytes))
        return place;
    KMoxByteCursor cursor(bytes, impl.bigEndian);
    std::uint32_t end = 0, count = 0, listLength = 0;
    std::uint8_t nameLength = 0;
    std::span<const std::uint8_t> name;
    // The record must hold its end offset, a value count and a value-list length, then a one-byte
    // name length and a name equal to the extension name; any mismatch means there is no
    // extension.
    if (!cursor.ReadU32(end) || !cursor.ReadU32(count) || !cursor.ReadU32(listLength) ||
        !cursor.ReadU8(nameLength) || nameLength != bf::kHeaderExtensionName.size() ||
        !cursor.ReadBytes(nameLength, name) ||
        std::string_view(reinterpret_cast<const char*>(name.data()), name.size()) !=
            bf::kHeaderExtensionName)
        return place;
    // The nested block begins after the fixed record header, the name and the value list; it must
    // be non-empty and must end inside the file.
    const std::uint64_t listEnd = bf::kHeaderSize + bytes.size() + std::uint64_t{listLength};
    // Without a block this is not a header extension.
    if (listEnd >= end || end > impl.fileSize)
        return place;
    place.found = true;
    place.start = listEnd;
    place.end = end;
    place.after = end;
    // A null record right after the extension belongs to it (encrypted files have one).
    std::array<std::uint8_t, 4> word{};
    if (end + bf::kNullRecordSize <= impl.fileSize &&
        impl.stream->ReadExactAt(static_cast<std::int64_t>(end), word))
    {
        // Starts nonzero so that a failed decode is not taken for a null record.
        std::uint32_t next = 1;
        if (KMoxByteCursor(word, impl.bigEndian).ReadU32(next) && next == 0)
            place.after = end + bf::kNullRecordSize;
    }
    return place;
}

BlockPlace LocateAscii(KMoxFileImpl& impl)
{
    BlockPlace place;
    std::string text;
    KMoxLevel first;
    if (!CollectAsciiLevel(*impl.stream, 0, KMoxAsciiCollect::UpToFirstBlock, text) ||
        !TokenizeAsciiLevel(std::move(text), first) || first.Fields().empty())
        return place;
    const KMoxField& field = first.Fields().front();
    // The extension is used only when it is the level's first field and has a block; the ASCII
    // block is bounded here only by the file size.
    if (field.name != bf::kHeaderExtensionName || field.instances.front().blockOffset == 0)
        return place;
    place.found = true;
    place.start = field.instances.front().blockOffset;
    place.end = impl.fileSize;
    return place;
}

// Enters the block of the named field; on success the caller leaves it and ends the field.
bool EnterFieldBlock(KMoxFile& file, std::string_view name)
{
    if (!file.BeginField(name))
        return false;
    if (file.EnterBlock())
        return true;
    // Closes the field again, so a failed entry leaves the begin and end calls balanced.
    file.EndField();
    return false;
}

void LeaveFieldBlock(KMoxFile& file)
{
    file.LeaveBlock();
    file.EndField();
}

// Fields are gated by header version: camera resolution from kHeaderWithCamera, creation time and
// creator from kHeaderWithTimeStamp, and flags from kHeaderWithFlags. A missing sub-block is
// skipped, and its part of info is left unchanged.
void ReadRecord(KMoxFile& file, KMoxHeaderInfo& info, std::int32_t headerVersion)
{
    if (headerVersion >= kHeaderWithCamera && EnterFieldBlock(file, "CurrentCameraResolution"))
    {
        KMoxCameraResolution& camera = info.cameraResolution;
        camera.cameraName = file.ReadStringField("CameraName", "");
        camera.resolutionMode = file.ReadStringField("CameraResolutionMode", "");
        camera.width = file.ReadDoubleField("CameraResolutionW", 0.0);
        camera.height = file.ReadDoubleField("CameraResolutionH", 0.0);
        camera.valid = 1;
        LeaveFieldBlock(file);
    }
    if (headerVersion >= kHeaderWithTimeStamp)
    {
        if (EnterFieldBlock(file, "CreationTimeStamp"))
        {
            // The time-stamp fields are taken only when the block's own version reaches
            // kTimeStampVersion.
            if (file.ReadIntField("Version", 0) >= kTimeStampVersion)
            {
                KMoxTimeStamp& stamp = info.creationTime;
                info.timeStampValid = 1;
                stamp.year = file.ReadIntField("Year", 0);
                stamp.month = file.ReadIntField("Month", 0);
                stamp.day = file.ReadIntField("Day", 0);
                stamp.hour = file.ReadIntField("Hour", 0);
                stamp.minute = file.ReadIntField("Minute", 0);
                stamp.second = file.ReadIntField("Second", 0);
                stamp.millisecond = file.ReadIntField("Millisecond", 0);
            }
            LeaveFieldBlock(file);
        }
        // Creator is read at the extension's own level, after the time-stamp block has been left.
        info.creator = file.ReadStringField("Creator", "");
    }
    if (headerVersion >= kHeaderWithFlags && EnterFieldBlock(file, "OtherFlags"))
    {
        info.customWriter = file.ReadIntField("FlagIOPlugin", 0) == 1;
        info.pleFlag = file.ReadIntField("FlagPLE", 0) == 1;
        LeaveFieldBlock(file);
    }
}

} // namespace

bool ReadHeaderExtension(KMoxFile& file, KMoxFileImpl& impl, KMoxHeaderInfo* info,
                         std::uint64_t& continueAt)
{
    const BlockPlace place = impl.binary ? LocateBinary(impl) : LocateAscii(impl);
    // Only binary files continue past the extension; ASCII reading restarts at offset 0.
    continueAt = impl.binary ? place.after : 0;
    // A missing extension is not an error.
    if (!place.found)
        return true;

    // A level from the file's spares, given back when read, for the levels read next.
    std::unique_ptr<KMoxLevel> block = impl.NewLevel();
    std::uint64_t unused = 0;
    if (!impl.ReadLevel(place.start, place.end, {}, *block, unused))
    {
        impl.SpareLevel(std::move(block));
        return false;
    }

    // The block becomes the current level while it is read, so that the cursor operations
    // (and a record's ReadMore) work on it.
    impl.top = block.get();
    const std::int32_t headerVersion = file.ReadIntField("MOXHeaderVersion", 0);
    impl.fileVersion = file.ReadIntField("MOXVersion", 0);
    bool ok = true;
    if (impl.binary)
    {
        const std::int32_t encryption = file.ReadIntField("EncryptionType", 0);
        // Type 1 marks the file as encrypted; any other nonzero type stops the read with an error.
        if (encryption == 1)
            impl.encrypted = true;
        else if (encryption != 0)
        {
            impl.SetError(KMoxFileError::VersionNotSupportedYet,
                          "Encryption type is not supported");
            ok = false;
        }
    }
    if (ok && info)
    {
        info->encrypted = impl.encrypted;
        ReadRecord(file, *info, headerVersion);
        // Rewinds the cursors so that ReadMore sees every field from its first instance, not from
        // where ReadRecord left them.
        file.RewindLevel();
        ok = info->ReadMore(file);
    }
    // Clears the nesting state and the current level before the block is given back, on success
    // and failure alike.
    impl.nested.clear();
    impl.top = nullptr;
    impl.SpareLevel(std::move(block));
    return ok;
}

} // namespace moxsdk_2012_0
