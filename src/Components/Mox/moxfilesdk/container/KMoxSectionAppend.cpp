// Adding to an existing binary file: a whole new file section, or the identification fields
// that an older single-section file lacks. Either writes only after the file's old content (the
// identification replaces the final null record, which is saved first), and a failure puts the
// file back to its original length and bytes.

#include "container/internal/KMoxBinaryFormat.h"
#include "container/internal/KMoxBinaryWriter.h"
#include "container/KMoxFile.h"
#include "container/internal/KMoxFileImpl.h"
#include "container/KMoxFileStream.h"
#include "container/internal/KMoxFooterCode.h"
#include "container/internal/KMoxWriteIdentification.h"
#include "platform/Platform.h"

#include <algorithm>
#include <array>
#include <vector>

namespace moxsdk_2012_0
{

namespace bf = binaryformat;
namespace bw = binarywriter;

namespace identification
{

void WriteFields(KMoxFile& file)
{
    const KMoxTimeStamp& stamp = file.CreationTimeStamp();
    const footercode::Block id = footercode::MakeFileId(stamp);
    file.WriteRawField("FileId", id.data(), static_cast<std::int64_t>(id.size()));
    file.WriteStringField("CreationTime", footercode::FormatCreationTime(stamp));
    file.WriteStringField("Creator", kCreatorWithBuild);
}

void FinishSection(KMoxFileImpl& d)
{
    while (d.write.level > 0)
        bw::EndBlock(d.write);
    d.write.openField = 0;
    bw::CloseRecord(d.write);
    bw::WriteNullRecord(d.write.out);
    const KMoxSection& section = d.sections[static_cast<std::size_t>(d.openSection)];
    if (!bw::WriteFooter(d.write.out, footercode::MakeFooterCode(d.creationTime),
                         d.openSection == 0, section.start,
                         static_cast<std::uint32_t>(section.version)))
        d.write.tooLarge = true;
    d.openSection = -1;
}

} // namespace identification

namespace
{

// What an append may change, so that a failed one can be undone.
struct RestorePoint
{
    std::uint64_t size = 0;
    std::uint64_t writeFrom = 0;
    std::vector<std::uint8_t> overwritten;
};

// Cuts the file back to its old length and puts back the bytes that were overwritten. A file
// opened by path is opened anew first: its C stream may still hold bytes of the failed write
// that would reach the file later.
bool Restore(KMoxFileImpl& d, const RestorePoint& point)
{
    d.write.out.Abandon();
    if (d.ownedStream && d.stream == d.ownedStream.get() && !d.fullPath.IsEmpty())
    {
        d.ownedStream.reset();
        d.stream = nullptr;
        auto reopened = std::make_unique<KMoxFileStream>(d.fullPath.Str(), "r+b");
        if (!reopened->IsOpen())
            return false;
        d.ownedStream = std::move(reopened);
        d.stream = d.ownedStream.get();
    }
    KMoxStream& stream = *d.stream;
    // Zeros come back by cutting and growing the file again, which needs no room on a full disk.
    const bool zeros = std::all_of(point.overwritten.begin(), point.overwritten.end(),
                                   [](std::uint8_t b) { return b == 0; });
    if (zeros)
        return stream.Truncate(point.writeFrom) && stream.Truncate(point.size) && stream.Flush();
    if (!stream.Truncate(point.size))
        return false;
    if ((!stream.Seek(static_cast<std::int64_t>(point.writeFrom), KMoxSeekOrigin::Begin) ||
         stream.Write(point.overwritten.data(), point.overwritten.size()) !=
             point.overwritten.size()))
        return false;
    return stream.Flush();
}

bool Refuse(KMoxFileImpl& d, KMoxFileError code, const char* why)
{
    d.SetError(code, KString("Unable to append to the file: ") + why);
    return false;
}

// Writes from point.writeFrom: either a new section (its identification fields, then
// writeFields) or, for the first section, only its identification fields; then the null
// record and the footer. On failure the file is restored and the error stays stored.
bool AppendGuarded(KMoxFile& file, KMoxFileImpl& d, const RestorePoint& point, bool newSection,
                   const std::function<bool(KMoxFile&)>& writeFields)
{
    const KMoxFileError previousCode = d.errorCode;
    const KString previousText = d.errorText;
    const KMoxTimeStamp previousStamp = d.creationTime;
    d.errorCode = KMoxFileError::None;
    d.errorText.Clear();

    d.creationTime = KMoxTimeStamp::Now();
    d.mode = 1;
    d.write.Reset();
    d.write.lineWidth = d.lineWidth;
    bool ok = d.stream->Seek(static_cast<std::int64_t>(point.writeFrom), KMoxSeekOrigin::Begin);
    d.write.out.Attach(d.stream, point.writeFrom, d.bigEndian);
    if (newSection)
        d.sections.push_back(KMoxSection{point.writeFrom, d.fileVersion});
    d.openSection = newSection ? static_cast<int>(d.sections.size()) - 1 : 0;

    if (ok)
    {
        identification::WriteFields(file);
        ok = d.errorCode == KMoxFileError::None;
    }
    if (ok && writeFields && !writeFields(file) && d.errorCode == KMoxFileError::None)
        d.SetError(KMoxFileError::InvalidData,
                   "Unable to append to the file: writing its fields failed");
    ok = ok && d.errorCode == KMoxFileError::None;
    if (ok)
    {
        identification::FinishSection(d);
        ok = d.write.out.Flush() && !d.write.tooLarge;
    }
    const std::uint64_t end = d.write.out.Position();

    if (ok)
    {
        d.write.out.Detach();
        d.fileSize = end;
        d.errorCode = previousCode;
        d.errorText = previousText;
    }
    else
    {
        if (d.errorCode == KMoxFileError::None)
        {
            if (d.write.tooLarge)
                d.SetError(KMoxFileError::InvalidData,
                           "File too large: the binary format's offsets are limited to 4 GB");
            else
                d.SetError(KMoxFileError::NoSpaceLeft);
        }
        if (newSection)
            d.sections.pop_back();
        if (!Restore(d, point))
            d.errorText += KString("; the file could not be put back to its original state");
    }
    d.mode = 0;
    d.openSection = -1;
    d.write.Reset();
    d.creationTime = previousStamp;
    return ok;
}

// Checks what both kinds of append need; stores the reason when one is missing.
bool CanAppend(KMoxFileImpl& d)
{
    if (!d.stream)
        return Refuse(d, KMoxFileError::FileNotOpened, "it is not open");
    if (d.mode != 0)
        return Refuse(d, KMoxFileError::InvalidData, "it is being written");
    if (!d.binary)
        return Refuse(d, KMoxFileError::InvalidData, "it is not a binary file");
    if (d.encrypted)
        return Refuse(d, KMoxFileError::InvalidData, "it is encrypted");
    if (!d.updateAccess)
        return Refuse(d, KMoxFileError::FileNotOpened, "it is open read-only");
    return true;
}

} // namespace

namespace identification
{

void AppendOnClose(KMoxFile& file, KMoxFileImpl& d)
{
    if (!d.addIdentificationOnClose || !d.stream || d.mode != 0 || !d.binary || d.encrypted ||
        !d.updateAccess || d.sections.size() != 1 || !d.cachedTop)
        return;
    const KMoxLevel& top = *d.cachedTop;
    if (top.Find("FileId") || top.Find("Source") || top.Find("CreationTime"))
        return;
    // The section must end the file with its null record: that record is replaced. A file
    // without one is left alone; one the disk does not let us look at or cut back is left alone
    // too, but says why.
    const std::int64_t size = d.stream->Size();
    if (size < 0)
    {
        Refuse(d, KMoxFileError::ReadError, "its length cannot be told");
        return;
    }
    RestorePoint point;
    if (size < static_cast<std::int64_t>(bf::kHeaderSize + bf::kNullRecordSize))
        return;
    point.size = static_cast<std::uint64_t>(size);
    point.writeFrom = point.size - bf::kNullRecordSize;
    point.overwritten.resize(bf::kNullRecordSize);
    if (point.writeFrom < d.sections.front().start)
        return;
    if (!d.stream->ReadExactAt(static_cast<std::int64_t>(point.writeFrom), point.overwritten))
    {
        Refuse(d, KMoxFileError::ReadError, "its last record cannot be read");
        return;
    }
    if (std::any_of(point.overwritten.begin(), point.overwritten.end(),
                    [](std::uint8_t b) { return b != 0; }))
        return;
    if (!d.stream->Truncate(point.size))
    {
        Refuse(d, KMoxFileError::InvalidData, "its stream cannot be cut back");
        return;
    }
    AppendGuarded(file, d, point, false, {});
}

} // namespace identification

bool KMoxFile::AppendSection(const std::function<bool(KMoxFile&)>& writeFields)
{
    KMoxFileImpl& d = *impl_;
    if (!CanAppend(d))
        return false;
    if (d.openSection >= 0)
        return Refuse(d, KMoxFileError::InvalidData, "a file section is open");
    const std::int64_t size = d.stream->Size();
    if (size < static_cast<std::int64_t>(bf::kHeaderSize))
        return Refuse(d, KMoxFileError::Corrupted, "its length cannot be told");
    // Cutting the stream back to where it is tells whether a failure could be undone.
    if (!d.stream->Truncate(static_cast<std::uint64_t>(size)))
        return Refuse(d, KMoxFileError::InvalidData, "its stream cannot be cut back");
    RestorePoint point;
    point.size = static_cast<std::uint64_t>(size);
    point.writeFrom = point.size;
    return AppendGuarded(*this, d, point, true, writeFields);
}

} // namespace moxsdk_2012_0
