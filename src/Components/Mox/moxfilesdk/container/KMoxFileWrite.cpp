// The writing side of KMoxFile: creating a file, fields, blocks, values and arrays in either
// encoding, and finishing the file with its footer.

#include "container/internal/KMoxAsciiWriter.h"
#include "core/KString.h"
#include "container/internal/KMoxBinaryFormat.h"
#include "container/internal/KMoxBinaryWriter.h"
#include "container/KMoxFile.h"
#include "container/internal/KMoxFileEncryption.h"
#include "container/internal/KMoxFileImpl.h"
#include "container/KMoxFileStream.h"
#include "container/internal/KMoxFooterCode.h"
#include "container/internal/KMoxWriteIdentification.h"
#include "container/KMoxWriterIdentity.h"
#include "core/KMoxHeaderInfo.h"
#include "platform/Platform.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>

namespace moxsdk_2012_0
{

namespace bf = binaryformat;
namespace bw = binarywriter;
namespace aw = asciiwriter;

namespace
{

// Writes a MOX file in binary or ASCII encoding, keeping all writer state in KMoxFileImpl. Create
// opens the stream and writes the file header, and CreateWithHeader then adds the header-extension
// block and opens the first section. Callers then nest BeginFieldWrite, values and EndFieldWrite,
// with BeginBlockWrite/EndBlockWrite inside fields, and FinishWrite closes whatever is left.
// write.openField is 0 with no field open, 1 right after a field opens, and higher after each
// value, which is how values learn whether they come first. Almost every call starts with Ready,
// so once an error is stored later writes return false without output, and ends with Check, which
// turns output-side failures into the stored error.
constexpr std::int32_t kArraysVersion = 7000;
// Sections of this version and later store a KTime as its 64-bit tick count; earlier ones store it
// as seconds in a double.
constexpr std::int32_t kTicksVersion = 2001;
// Written as MOXHeaderVersion inside the header extension.
constexpr std::int32_t kHeaderExtensionVersion = 1003;
// Written as the Version field of the CreationTimeStamp block.
constexpr std::int32_t kTimeStampVersion = 1000;
// Byte limits for WriteRaw: binary files allow up to the largest 32-bit signed value, and ASCII
// files get the smaller limit unless arrays are enabled.
constexpr std::int64_t kMaxBinaryRaw = 2147483647;
constexpr std::int64_t kMaxAsciiRaw = 762;
constexpr std::int64_t kMaxAsciiRawWithArrays = 2688;

constexpr const char* kFieldNotOpened = "Write field error : Field not opened";
constexpr const char* kFieldNotClosed = "Begin Field error last field not closed";
constexpr const char* kRawTooLarge = "Raw data size too large for current file mode";

// A write goes ahead only on a file being written with no error pending.
bool Ready(KMoxFileImpl& d)
{
    // A pending error stops the call at once, without storing a new one.
    if (d.errorCode != KMoxFileError::None)
        return false;
    // Mode 1 is set only by Create; the output must also still be attached, since FinishWrite
    // detaches it.
    if (d.mode != 1 || !d.write.out.IsAttached())
    {
        d.SetError(KMoxFileError::FileNotOpened);
        return false;
    }
    return true;
}

// A failed write: the system's words when the stream knows them ("File too large" for a
// file-size limit), the code's own text otherwise.
void StoreWriteFailure(KMoxFileImpl& d)
{
    // A number of 0, or no stream at all, means there is no system error text to report.
    const int number = d.stream ? d.stream->WriteErrorNumber() : 0;
    if (number != 0)
        d.SetError(KMoxFileError::NoSpaceLeft, KString(platform::ErrorText(number)));
    else
        d.SetError(KMoxFileError::NoSpaceLeft);
}

// Turns what the output noticed into the stored error; true while none is pending.
bool Check(KMoxFileImpl& d)
{
    // An error already stored is kept as it is. tooLarge is tested before Failed, so an offset
    // overflow is reported even when the output failed as well.
    if (d.errorCode == KMoxFileError::None)
    {
        if (d.write.tooLarge)
            d.SetError(KMoxFileError::InvalidData,
                       "File too large: the binary format's offsets are limited to 4 GB");
        else if (d.write.out.Failed())
            StoreWriteFailure(d);
    }
    return d.errorCode == KMoxFileError::None;
}

// The value prologue: a value without an open field is still written, after the error is
// stored. Gives whether this is the field's first value.
bool OpenValue(KMoxFileImpl& d)
{
    // Both 0 and 1 count as a first value, so a value written without a field is laid out as a
    // field's first value.
    if (d.write.openField == 0)
        d.SetError(KMoxFileError::InvalidData, kFieldNotOpened);
    return d.write.openField <= 1;
}

bool CloseValue(KMoxFileImpl& d)
{
    // With no field open the counter stays 0, so every further stray value stores the
    // missing-field error again.
    if (d.write.openField > 0)
        ++d.write.openField;
    return Check(d);
}

// Gives the text after the last dot, or empty when there is no dot or the dot is in a directory
// name: "a.b/c" gives empty, "dir/x.MOX" gives "MOX".
std::string_view Extension(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

// Splits at the last slash or backslash: "C:\data\run.mox" gives "C:\data" and "run.mox". A bare
// name gives an empty directory.
void SplitPath(const KString& path, KString& directory, KString& fileName)
{
    const std::string_view p = path.View();
    const std::size_t slash = p.find_last_of("/\\");
    directory = slash == std::string_view::npos ? KString() : KString(p.substr(0, slash));
    fileName = KString(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

// Uses the open section's version, or the file version when no section is open yet.
std::int32_t CurrentWriteVersion(const KMoxFileImpl& d)
{
    return d.openSection >= 0 ? d.sections[static_cast<std::size_t>(d.openSection)].version
                              : d.fileVersion;
}

// bool is tested first because it is an integral type of size 1 and would otherwise get 'c'.
// Signed and unsigned types of one size share a code, so int16_t and uint16_t both give 'h'.
template <typename T> constexpr char ArrayCode()
{
    if constexpr (std::is_same_v<T, bool>)
        return 'b';
    else if constexpr (std::is_floating_point_v<T>)
        return sizeof(T) == 4 ? 'f' : 'd';
    else
        return sizeof(T) == 1 ? 'c' : sizeof(T) == 2 ? 'h' : sizeof(T) == 4 ? 'i' : 'l';
}

// Reads the element through memcpy because in a strided buffer it may not be aligned for T. Floats
// print with 7 significant digits, doubles with 15, and bools as 1 or 0. Returns the text length.
template <typename T> std::size_t FormatElement(const std::uint8_t* element, char* text)
{
    T value;
    std::memcpy(&value, element, sizeof value);
    if constexpr (std::is_same_v<T, bool>)
        return aw::FormatSigned(value ? 1 : 0, text);
    else if constexpr (std::is_same_v<T, float>)
        return aw::FormatGeneral(value, 7, text);
    else if constexpr (std::is_same_v<T, double>)
        return aw::FormatGeneral(value, 15, text);
    else if constexpr (std::is_signed_v<T>)
        return aw::FormatSigned(value, text);
    else
        return aw::FormatUnsigned(value, text);
}

// Closes blocks the caller left open so that the file stays readable.
void CloseOpenBlocks(KMoxFileImpl& d)
{
    // Each pass closes one nesting level, and the EndBlock calls lower write.level, which ends the
    // loop. In ASCII a block sits inside a field, so the pass closes any field open in the block,
    // then the block, then the field that holds it.
    while (d.write.level > 0)
    {
        if (d.binary)
            bw::EndBlock(d.write);
        else
        {
            if (d.write.openField > 0)
                aw::EndField(d.write);
            aw::EndBlock(d.write);
            aw::EndField(d.write);
        }
        // Resetting the counter keeps the next pass from closing a field that was already closed.
        d.write.openField = 0;
    }
}

} // namespace

// Versions 5800, 6100, 7100 and 7200 are kept as they are. 7000 and 7099 become 7100, and any
// other value becomes 7200, including the 0 that CreateWithHeader passes when it has no header
// info.
int KMoxFile::SupportedWriteVersion(int version)
{
    switch (version)
    {
    case 7200:
    case 5800:
    case 6100:
    case 7100:
        return version;
    case 7000:
    case 7099:
        return 7100;
    default:
        return 7200;
    }
}

bool KMoxFile::IsWriting() const
{
    return impl_->mode == 1 && impl_->write.out.IsAttached();
}

bool KMoxFile::Create(const KString& path, const KMoxWriterIdentity* writer, int version,
                      bool binary, bool encrypted)
{
    // The error is cleared after Close, so anything stored while closing an earlier file does not
    // affect the new one.
    Close();
    KMoxFileImpl& d = *impl_;
    d.errorCode = KMoxFileError::None;
    d.errorText.Clear();

    d.creationTime = KMoxTimeStamp::Now();
    KString target = path;
    // Any extension other than mox or tmp, in any case, gets ".mox" appended: "run" becomes
    // "run.mox", "run.txt" becomes "run.txt.mox", and "RUN.MOX" is kept.
    const std::string_view extension = Extension(path.View());
    if (!EqualsNoCase(extension, "mox") && !EqualsNoCase(extension, "tmp"))
        target += ".mox";
    // Encryption needs a binary file and a password set beforehand. This is refused before
    // anything on disk is removed or created.
    if (encrypted && (!binary || d.password.empty()))
    {
        d.SetError(KMoxFileError::FileNotCreated,
                   KString("Unable to create file ") + target +
                       (binary ? ": a password is needed to encrypt it"
                               : ": only binary files can be encrypted"));
        return false;
    }

    platform::RemoveFile(target.Str());
    // Binary files open in "w+b" mode and ASCII files in "w+t" mode.
    auto stream = std::make_unique<KMoxFileStream>(target.Str(), binary ? "w+b" : "w+t");
    if (!stream->IsOpen())
    {
        d.SetError(KMoxFileError::FileNotCreated, KString("Unable to create file ") + target);
        return false;
    }
    // Path, stream and mode are stored only once the stream is open, so a failed create leaves
    // them as Close left them.
    d.fullPath = target;
    SplitPath(target, d.directory, d.fileName);
    d.ownedStream = std::move(stream);
    d.stream = d.ownedStream.get();
    d.binary = binary;
    d.encrypted = encrypted;
    d.fileVersion = SupportedWriteVersion(version);
    d.newFormat = true;
    d.updateAccess = true;
    d.mode = 1;
    // Arrays follow the file version: 7100 and 7200 enable them, while 5800 and 6100 do not.
    SetArraysEnabled(d.fileVersion >= kArraysVersion);

    // The write state is reset before the stream is attached at offset 0, and ASCII output takes
    // the file's current line width.
    d.write.Reset();
    d.write.writer = writer;
    d.write.lineWidth = d.lineWidth;
    d.write.out.Attach(d.stream, 0, false);
    if (binary)
        bw::WriteFileHeader(d.write.out, d.fileVersion);
    else
        aw::WriteFileHeader(d.write.out, d.fileVersion);
    return Check(d);
}

bool KMoxFile::CreateWithHeader(const KString& path, const KMoxWriterIdentity* writer, bool binary,
                                bool encrypted, const KMoxHeaderInfo* headerInfo,
                                const std::function<bool(KMoxFile&)>& moreHeaderFields)
{
    // Passes the header info's requested version, or 0 (which becomes 7200) when there is no
    // header info.
    if (!Create(path, writer, headerInfo ? headerInfo->fileVersionToWrite : 0, binary, encrypted))
        return false;
    KMoxFileImpl& d = *impl_;
    const KMoxTimeStamp& stamp = d.creationTime;
    // The header extension is one field holding a block. Every field written down to the
    // EndBlockWrite near the end nests inside that block.
    BeginFieldWrite(bf::kHeaderExtensionName);
    BeginBlockWrite();
    WriteIntField("MOXHeaderVersion", kHeaderExtensionVersion);
    WriteIntField("MOXVersion", d.fileVersion);
    // EncryptionType appears only in binary files; Create refuses to encrypt ASCII files.
    if (binary)
        WriteIntField("EncryptionType", encrypted ? 1 : 0);
    // The camera block is written only when the resolution is valid and has a mode name.
    if (headerInfo && headerInfo->cameraResolution.valid &&
        !headerInfo->cameraResolution.resolutionMode.IsEmpty())
    {
        const KMoxCameraResolution& camera = headerInfo->cameraResolution;
        BeginFieldWrite("CurrentCameraResolution");
        BeginBlockWrite();
        WriteStringField("CameraName", camera.cameraName.View());
        WriteStringField("CameraResolutionMode", camera.resolutionMode.View());
        WriteDoubleField("CameraResolutionW", camera.width);
        WriteDoubleField("CameraResolutionH", camera.height);
        EndBlockWrite();
        EndFieldWrite();
    }
    BeginFieldWrite("CreationTimeStamp");
    BeginBlockWrite();
    WriteIntField("Version", kTimeStampVersion);
    WriteIntField("Year", stamp.year);
    WriteIntField("Month", stamp.month);
    WriteIntField("Day", stamp.day);
    WriteIntField("Hour", stamp.hour);
    WriteIntField("Minute", stamp.minute);
    WriteIntField("Second", stamp.second);
    WriteIntField("Millisecond", stamp.millisecond);
    EndBlockWrite();
    EndFieldWrite();
    WriteStringField("Creator", identification::kCreator);
    // FlagIOPlugin is written only for a writer that is not native; with no writer nothing is
    // added.
    if (writer && !writer->IsNativeWriter())
    {
        BeginFieldWrite("OtherFlags");
        BeginBlockWrite();
        WriteIntField("FlagIOPlugin", 1);
        EndBlockWrite();
        EndFieldWrite();
    }
    // The callback writes its fields inside the header block. If it returns false, InvalidData is
    // stored only when no error is pending. The block is still closed, and BeginSection then
    // returns false through Ready.
    if (moreHeaderFields && !moreHeaderFields(*this) && d.errorCode == KMoxFileError::None)
        d.SetError(KMoxFileError::InvalidData);
    EndBlockWrite();
    EndFieldWrite();
    return BeginSection();
}

bool KMoxFile::BeginSection()
{
    KMoxFileImpl& d = *impl_;
    if (!Ready(d))
        return false;
    // ASCII files get no section marks, so repeated calls only check for errors.
    if (!d.binary)
    {
        // An ASCII file is one section that starts with the file.
        if (d.openSection < 0)
        {
            d.sections.assign(1, KMoxSection{0, d.fileVersion});
            d.openSection = 0;
        }
        return Check(d);
    }
    if (d.openSection >= 0)
    {
        // Closing leftover blocks before FinishSection keeps the previous section's nesting
        // complete.
        CloseOpenBlocks(d);
        identification::FinishSection(d);
    }
    else if (d.encrypted && !d.cipherStream)
    {
        // The header extension's level ends with a null record; the key block follows, and
        // everything after it is enciphered.
        CloseOpenBlocks(d);
        bw::CloseRecord(d.write);
        bw::WriteNullRecord(d.write.out);
        // Check runs again after a failed BeginWriting, so a failure that BeginWriting leaves on
        // the output becomes the stored error.
        if (!Check(d) || !encryption::BeginWriting(d))
        {
            Check(d);
            return false;
        }
    }
    // The start offset is taken after any key block, so it points at the first byte of the
    // section's own content.
    d.sections.push_back(KMoxSection{d.write.out.Position(), d.fileVersion});
    d.openSection = static_cast<int>(d.sections.size()) - 1;
    identification::WriteFields(*this);
    return Check(d);
}

void KMoxFile::FinishWrite()
{
    KMoxFileImpl& d = *impl_;
    if (d.mode == 1 && d.write.out.IsAttached())
    {
        // With an error pending nothing more is written, but the output is still detached and the
        // state reset.
        if (d.errorCode == KMoxFileError::None)
        {
            // A binary field needs no end mark here. An ASCII field still open at the top level is
            // ended, and the counter is cleared so CloseOpenBlocks does not end it a second time.
            if (d.write.openField > 0 && !d.binary)
                aw::EndField(d.write);
            d.write.openField = 0;
            CloseOpenBlocks(d);
            if (d.binary && d.openSection >= 0)
                identification::FinishSection(d);
        }
        // Encryption is finished only when the detach reports a successful flush. Its failure
        // counts as a write failure unless an error is already stored.
        const bool flushed = d.write.out.Detach();
        if (flushed && !encryption::FinishWriting(d) && d.errorCode == KMoxFileError::None)
            StoreWriteFailure(d);
        Check(d);
    }
    else if (d.mode == 0)
        identification::AppendOnClose(*this, d);
    d.write.Reset();
}

bool KMoxFile::BeginFieldWrite(std::string_view name)
{
    KMoxFileImpl& d = *impl_;
    if (!Ready(d))
        return false;
    // An unclosed field is stored as an error, but the new field still begins.
    if (d.write.openField != 0)
        d.SetError(KMoxFileError::InvalidData, kFieldNotClosed);
    if (d.binary)
    {
        // Binary record names are limited in length, and a rejected name leaves openField
        // unchanged.
        if (!bw::BeginRecord(d.write, name))
        {
            d.SetError(KMoxFileError::InvalidData,
                       KString("Write field error : Field name longer than 255 bytes: ") + name);
            return false;
        }
    }
    else
        aw::BeginField(d.write, name);
    d.write.openField = 1;
    return Check(d);
}

bool KMoxFile::EndFieldWrite()
{
    KMoxFileImpl& d = *impl_;
    if (!Ready(d))
        return false;
    // Binary fields have no end mark, so only ASCII writes anything here.
    d.write.openField = 0;
    if (!d.binary)
        aw::EndField(d.write);
    return Check(d);
}

bool KMoxFile::BeginBlockWrite()
{
    KMoxFileImpl& d = *impl_;
    if (!Ready(d))
        return false;
    // A block must be the value of an open field. Inside the new block no field is open, so the
    // counter drops to 0.
    if (d.write.openField == 0)
        d.SetError(KMoxFileError::InvalidData, kFieldNotOpened);
    d.write.openField = 0;
    if (d.binary)
        bw::BeginBlock(d.write);
    else
        aw::BeginBlock(d.write);
    return Check(d);
}

bool KMoxFile::EndBlockWrite()
{
    KMoxFileImpl& d = *impl_;
    if (!Ready(d))
        return false;
    // Level 0 is the section's own top level.
    if (d.write.level == 0)
    {
        // Closing the top level here would end the section in the middle.
        d.SetError(KMoxFileError::InvalidData, "Write field error : Block not opened");
        return false;
    }
    // An ASCII field left open inside the block is ended before the block. The field that holds
    // the block still needs EndFieldWrite.
    if (d.write.openField > 0 && !d.binary)
        aw::EndField(d.write);
    d.write.openField = 0;
    if (d.binary)
        bw::EndBlock(d.write);
    else
        aw::EndBlock(d.write);
    return Check(d);
}

bool KMoxFile::WriteComment(std::string_view text)
{
    KMoxFileImpl& d = *impl_;
    if (d.errorCode != KMoxFileError::None)
        return false;
    // Tests only for a stream and mode 1, not for an attached output.
    if (!d.stream || d.mode != 1)
    {
        d.SetError(KMoxFileError::FileNotOpened);
        return false;
    }
    // Binary files drop the comment, and only the error check runs.
    if (!d.binary)
        aw::Comment(d.write, text);
    return Check(d);
}

namespace
{

template <typename T> bool WriteInteger(KMoxFileImpl& d, char code, T value)
{
    if (!Ready(d))
        return false;
    // The first-value flag is taken before the value goes out, because CloseValue advances the
    // counter afterwards.
    const bool first = OpenValue(d);
    if (d.binary)
        bw::AddNumber(d.write, code, value);
    else
    {
        char text[aw::kElementTextSize];
        // Widening to 64 bits by signedness keeps large unsigned values positive: uint32_t
        // 4000000000 prints as 4000000000, not as a negative number.
        const std::size_t length =
            std::is_signed_v<T> ? aw::FormatSigned(static_cast<std::int64_t>(value), text)
                                : aw::FormatUnsigned(static_cast<std::uint64_t>(value), text);
        aw::AddNumber(d.write, std::string_view(text, length), first);
    }
    return CloseValue(d);
}

bool WriteDoubleValue(KMoxFileImpl& d, double value)
{
    if (!Ready(d))
        return false;
    const bool first = OpenValue(d);
    // Binary stores the double's bit pattern under 'D', while ASCII prints 15 significant digits.
    if (d.binary)
        bw::AddNumber(d.write, 'D', std::bit_cast<std::uint64_t>(value));
    else
    {
        char text[aw::kElementTextSize];
        aw::AddNumber(d.write, std::string_view(text, aw::FormatGeneral(value, 15, text)), first);
    }
    return CloseValue(d);
}

} // namespace

bool KMoxFile::WriteChar(char value)
{
    KMoxFileImpl& d = *impl_;
    if (!Ready(d))
        return false;
    const bool first = OpenValue(d);
    // Binary stores the char as an unsigned byte under 'C'.
    if (d.binary)
        bw::AddNumber(d.write, 'C', static_cast<std::uint8_t>(value));
    else
        aw::AddChar(d.write, value, first);
    return CloseValue(d);
}

// Signed and unsigned types share one binary code per size ('Z' 8-bit, 'Y' 16-bit, 'I' 32-bit, 'L'
// 64-bit), so signedness is not recorded in the file.
bool KMoxFile::WriteByte(std::int8_t value)
{
    return WriteInteger(*impl_, 'Z', value);
}
bool KMoxFile::WriteUByte(std::uint8_t value)
{
    return WriteInteger(*impl_, 'Z', value);
}
bool KMoxFile::WriteShort(std::int16_t value)
{
    return WriteInteger(*impl_, 'Y', value);
}
bool KMoxFile::WriteUShort(std::uint16_t value)
{
    return WriteInteger(*impl_, 'Y', value);
}
bool KMoxFile::WriteInt(std::int32_t value)
{
    return WriteInteger(*impl_, 'I', value);
}
bool KMoxFile::WriteUInt(std::uint32_t value)
{
    return WriteInteger(*impl_, 'I', value);
}
bool KMoxFile::WriteBool(bool value)
{
    // A bool is stored as the 32-bit integer 1 or 0.
    return WriteInteger(*impl_, 'I', std::int32_t{value ? 1 : 0});
}
bool KMoxFile::WriteInt64(std::int64_t value)
{
    return WriteInteger(*impl_, 'L', value);
}
bool KMoxFile::WriteUInt64(std::uint64_t value)
{
    return WriteInteger(*impl_, 'L', value);
}

bool KMoxFile::WriteFloat(float value)
{
    KMoxFileImpl& d = *impl_;
    if (!Ready(d))
        return false;
    const bool first = OpenValue(d);
    if (d.binary)
        bw::AddNumber(d.write, 'F', std::bit_cast<std::uint32_t>(value));
    else
    {
        char text[aw::kElementTextSize];
        aw::AddNumber(d.write, std::string_view(text, aw::FormatFixed(value, text)), first);
    }
    return CloseValue(d);
}

bool KMoxFile::WriteDouble(double value)
{
    return WriteDoubleValue(*impl_, value);
}

bool KMoxFile::WriteString(const char* text)
{
    KMoxFileImpl& d = *impl_;
    if (!Ready(d))
        return false;
    // A null pointer is refused, while an empty string is written as an ordinary value.
    if (!text)
    {
        d.SetError(KMoxFileError::InvalidData, "Write field error : NULL value");
        return false;
    }
    // The string_view overload runs Ready again before writing.
    return WriteString(std::string_view(text));
}

bool KMoxFile::WriteString(const KString& text)
{
    return WriteString(text.View());
}

bool KMoxFile::WriteString(std::string_view text)
{
    KMoxFileImpl& d = *impl_;
    if (!Ready(d))
        return false;
    const bool first = OpenValue(d);
    if (d.binary)
        bw::AddString(d.write, text);
    else
        aw::AddString(d.write, text, first);
    return CloseValue(d);
}

bool KMoxFile::WriteRaw(const void* bytes, std::int64_t length)
{
    KMoxFileImpl& d = *impl_;
    if (!Ready(d))
        return false;
    // Zero bytes with a null pointer are allowed; a negative length, or a positive length with no
    // data, is refused.
    if (length < 0 || (length > 0 && !bytes))
    {
        d.SetError(KMoxFileError::InvalidData, "Write Field Error : NULL pointer received");
        return false;
    }
    // An ASCII file of version 7200 has arrays enabled and takes up to 2688 bytes, while a version
    // 5800 file takes up to 762.
    const std::int64_t limit = d.binary          ? kMaxBinaryRaw
                               : d.arraysEnabled ? kMaxAsciiRawWithArrays
                                                 : kMaxAsciiRaw;
    if (length > limit)
    {
        d.SetError(KMoxFileError::InvalidData, kRawTooLarge);
        return false;
    }
    const bool first = OpenValue(d);
    const std::span data(static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(length));
    if (d.binary)
        bw::AddBytes(d.write, 'R', data);
    else
        aw::AddRaw(d.write, data, first);
    return CloseValue(d);
}

bool KMoxFile::WriteTime(KTime time)
{
    KMoxFileImpl& d = *impl_;
    // A version 7200 section stores ticks as a 64-bit integer under 'L', and a version 6100
    // section stores seconds as a double. Both helpers run Ready themselves.
    if (CurrentWriteVersion(d) >= kTicksVersion)
        return WriteInteger(d, 'L', time.Get());
    return WriteDoubleValue(d, time.ToSecondsDouble());
}

template <typename T>
bool KMoxFile::WriteArrayOf(int count, const T* data, int tupleSize, int stride, char code)
{
    KMoxFileImpl& d = *impl_;
    if (!Ready(d))
        return false;
    const auto refuse = [&d](const char* text)
    {
        d.SetError(KMoxFileError::InvalidData, text);
        return false;
    };
    // Unlike single values, an array without an open field is refused, and nothing is written.
    if (d.write.openField == 0)
        return refuse(kFieldNotOpened);
    if (count < 0)
        return refuse("Write Array Count : negative count");
    if (count > 0 && !data)
        return refuse("Write Field Error : NULL pointer received");
    if (!d.arraysEnabled)
        return refuse(
            "Write field error : Arrays are not supported in MOX files versions prior to 7.0");
    if (tupleSize < 1)
        return refuse("Write Array Error : Size must be at least one.");
    // The product is taken in 64 bits, so even the largest int count times a large tuple size
    // cannot overflow.
    const std::uint64_t elements =
        static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(tupleSize);
    if (elements >= bf::kMaxArrayElements)
        return refuse("Write Array Error : Attempt to write too many entries in the array.");
    // A caller's own code must describe elements of the same size, or the data would misread.
    if (code == 0)
        code = ArrayCode<T>();
    else if (bf::ArrayElementSize(code) != sizeof(T))
        return refuse("Write Array Error : Type code does not match the element size.");
    if (stride < 0)
        return refuse("Write Array Error : Stride must not be negative.");

    // Only binary files compress. A negative compressMinimum counts as 0, so every array is then
    // compressed.
    const bool compress = d.binary && IsCompressingArrays() &&
                          elements >= static_cast<std::uint64_t>(std::max(0, d.compressMinimum));
    // The byte length of a stored array is a 32-bit word.
    if (d.binary && !compress && elements * sizeof(T) > std::numeric_limits<std::uint32_t>::max())
        return refuse("Write Array Error : Attempt to write too many entries in the array.");
    const std::size_t tupleBytes = sizeof(T) * static_cast<std::size_t>(tupleSize);
    // A stride of 0 means tightly packed tuples: 3 floats per tuple give 12 bytes. Any other
    // stride is a byte distance.
    const std::size_t strideBytes = stride == 0 ? tupleBytes : static_cast<std::size_t>(stride);
    const bool first = OpenValue(d);
    if (d.binary)
    {
        const bw::ArrayInput input{code,
                                   sizeof(T),
                                   static_cast<std::uint64_t>(count),
                                   static_cast<std::size_t>(tupleSize),
                                   strideBytes,
                                   reinterpret_cast<const std::uint8_t*>(data)};
        std::string error;
        // The level is -1 whenever compression is off. AddArray's failure text is stored as a
        // NoSpaceLeft error.
        if (!bw::AddArray(d.write, input, compress ? d.compressLevel : -1, error))
        {
            d.SetError(KMoxFileError::NoSpaceLeft, KString(error));
            return false;
        }
    }
    else
    {
        const aw::ArrayInput input{sizeof(T),
                                   static_cast<std::uint64_t>(count),
                                   static_cast<std::size_t>(tupleSize),
                                   strideBytes,
                                   reinterpret_cast<const std::uint8_t*>(data),
                                   &FormatElement<T>};
        // Each ASCII element is printed through FormatElement<T>.
        aw::AddArray(d.write, input, first);
    }
    return CloseValue(d);
}

bool KMoxFile::WriteArray(int count, const bool* data, int tupleSize, int stride, char code)
{
    return WriteArrayOf(count, data, tupleSize, stride, code);
}
bool KMoxFile::WriteArray(int count, const std::int8_t* data, int tupleSize, int stride, char code)
{
    return WriteArrayOf(count, data, tupleSize, stride, code);
}
bool KMoxFile::WriteArray(int count, const std::uint8_t* data, int tupleSize, int stride, char code)
{
    return WriteArrayOf(count, data, tupleSize, stride, code);
}
bool KMoxFile::WriteArray(int count, const std::int16_t* data, int tupleSize, int stride, char code)
{
    return WriteArrayOf(count, data, tupleSize, stride, code);
}
bool KMoxFile::WriteArray(int count, const std::uint16_t* data, int tupleSize, int stride,
                          char code)
{
    return WriteArrayOf(count, data, tupleSize, stride, code);
}
bool KMoxFile::WriteArray(int count, const std::int32_t* data, int tupleSize, int stride, char code)
{
    return WriteArrayOf(count, data, tupleSize, stride, code);
}
bool KMoxFile::WriteArray(int count, const std::uint32_t* data, int tupleSize, int stride,
                          char code)
{
    return WriteArrayOf(count, data, tupleSize, stride, code);
}
bool KMoxFile::WriteArray(int count, const std::int64_t* data, int tupleSize, int stride, char code)
{
    return WriteArrayOf(count, data, tupleSize, stride, code);
}
bool KMoxFile::WriteArray(int count, const std::uint64_t* data, int tupleSize, int stride,
                          char code)
{
    return WriteArrayOf(count, data, tupleSize, stride, code);
}
bool KMoxFile::WriteArray(int count, const float* data, int tupleSize, int stride, char code)
{
    return WriteArrayOf(count, data, tupleSize, stride, code);
}
bool KMoxFile::WriteArray(int count, const double* data, int tupleSize, int stride, char code)
{
    return WriteArrayOf(count, data, tupleSize, stride, code);
}

template <typename Write> bool KMoxFile::WriteFieldWith(std::string_view name, Write&& write)
{
    // Only EndFieldWrite's result is returned, but a failure in the begin or value step stores an
    // error, and Ready then makes EndFieldWrite return false.
    BeginFieldWrite(name);
    write();
    return EndFieldWrite();
}

bool KMoxFile::WriteCharField(std::string_view name, char value)
{
    return WriteFieldWith(name, [&] { WriteChar(value); });
}
bool KMoxFile::WriteByteField(std::string_view name, std::int8_t value)
{
    return WriteFieldWith(name, [&] { WriteByte(value); });
}
bool KMoxFile::WriteShortField(std::string_view name, std::int16_t value)
{
    return WriteFieldWith(name, [&] { WriteShort(value); });
}
bool KMoxFile::WriteIntField(std::string_view name, std::int32_t value)
{
    return WriteFieldWith(name, [&] { WriteInt(value); });
}
bool KMoxFile::WriteUIntField(std::string_view name, std::uint32_t value)
{
    return WriteFieldWith(name, [&] { WriteUInt(value); });
}
bool KMoxFile::WriteBoolField(std::string_view name, bool value)
{
    return WriteFieldWith(name, [&] { WriteBool(value); });
}
bool KMoxFile::WriteInt64Field(std::string_view name, std::int64_t value)
{
    return WriteFieldWith(name, [&] { WriteInt64(value); });
}
bool KMoxFile::WriteFloatField(std::string_view name, float value)
{
    return WriteFieldWith(name, [&] { WriteFloat(value); });
}
bool KMoxFile::WriteDoubleField(std::string_view name, double value)
{
    return WriteFieldWith(name, [&] { WriteDouble(value); });
}
bool KMoxFile::WriteStringField(std::string_view name, std::string_view value)
{
    return WriteFieldWith(name, [&] { WriteString(value); });
}
bool KMoxFile::WriteRawField(std::string_view name, const void* bytes, std::int64_t length)
{
    return WriteFieldWith(name, [&] { WriteRaw(bytes, length); });
}
bool KMoxFile::WriteTimeField(std::string_view name, KTime value)
{
    return WriteFieldWith(name, [&] { WriteTime(value); });
}
bool KMoxFile::WriteFloatsField(std::string_view name, std::span<const float> values)
{
    return WriteFieldWith(name,
                          [&]
                          {
                              // Each element is a separate value of the same field, and only the
                              // first is marked first. An empty span gives a field with no values.
                              for (const float v : values)
                                  WriteFloat(v);
                          });
}
bool KMoxFile::WriteDoublesField(std::string_view name, std::span<const double> values)
{
    return WriteFieldWith(name,
                          [&]
                          {
                              for (const double v : values)
                                  WriteDouble(v);
                          });
}
// Each vector goes out as one field holding three or four separate values.
bool KMoxFile::WriteVectorField(std::string_view name, const std::array<float, 3>& value)
{
    return WriteFloatsField(name, value);
}
bool KMoxFile::WriteVectorField(std::string_view name, const std::array<float, 4>& value)
{
    return WriteFloatsField(name, value);
}
bool KMoxFile::WriteVectorField(std::string_view name, const std::array<double, 3>& value)
{
    return WriteDoublesField(name, value);
}
bool KMoxFile::WriteVectorField(std::string_view name, const std::array<double, 4>& value)
{
    return WriteDoublesField(name, value);
}

} // namespace moxsdk_2012_0
