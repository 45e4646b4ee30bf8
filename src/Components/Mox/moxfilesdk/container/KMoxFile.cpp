/*
 * Opens MOX container files from a path, a caller's stream, a memory buffer or a project folder,
 * and hands every source to OpenWith. OpenWith tells binary from ASCII by the first bytes, reads
 * the header extension, checks the version, switches an encrypted file to its plain view and lists
 * the sections, walking footers in binary files. OpenSection then reads one section's top level
 * and, for binary files, checks its footer and reads its identification. Only one section is open
 * at a time, and section 0's level and identity are cached for reopening. The state lives in
 * KMoxFileImpl, and Close finishes pending writes before resetting it.
 */
#include "container/KMoxFile.h"

#include "container/KMoxFileStream.h"
#include "container/KMoxMemoryStream.h"
#include "container/internal/KMoxAsciiHeaderLine.h"
#include "container/internal/KMoxBinaryFormat.h"
#include "container/internal/KMoxByteCursor.h"
#include "container/internal/KMoxFileEncryption.h"
#include "container/internal/KMoxFileImpl.h"
#include "container/internal/KMoxFooterCode.h"
#include "container/internal/KMoxFooterWalk.h"
#include "container/internal/KMoxHeaderExtension.h"
#include "container/internal/KMoxSectionIdentification.h"
#include "core/KMoxHeaderInfo.h"
#include "core/KMoxPath.h"
#include "platform/Platform.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

namespace moxsdk_2012_0
{

namespace bf = binaryformat;

namespace
{

// How much of the start of a file tells binary from ASCII; the header line is at most this long.
constexpr std::size_t kHeaderProbeSize = 64;
// How much of a file without a header line must look like text to be read as ASCII.
constexpr std::size_t kTextProbeSize = 4096;
// Versions read as major*1000 + minor*100 + revision; a text file with no header line counts as
// 1.0.0.
constexpr std::int32_t kHeaderlessAsciiVersion = 1000;
// Files stating this version or higher are treated as new format.
constexpr std::int32_t kNewFormatVersion = 2000;
// Major 7 needs arrays enabled, and any higher major is refused.
constexpr std::int32_t kMaxSupportedMajor = 7;

KString CorruptedText(const KString& name)
{
    KString text = KMoxFileErrorText(KMoxFileError::Corrupted);
    // The name is appended only when it is not empty.
    if (!name.IsEmpty())
        text += KString(" ") + name;
    return text;
}

KString VersionText(std::int32_t version)
{
    // 7250 gives major 7, minor 2 and revision 50, shown as 7.2.50.
    const std::int32_t major = version / 1000;
    const std::int32_t minor = (version % 1000) / 100;
    const std::int32_t revision = version % 100;
    return KString("MOX file version ") + major + "." + minor + "." + revision +
           " is not supported in this product";
}

bool IsSupportedVersion(std::int32_t version, bool arraysEnabled)
{
    if (version < 0)
        return false;
    const std::int32_t major = version / 1000;
    // 6500 passes, 7000 passes only with arrays enabled, and 8000 never does.
    return major <= kMaxSupportedMajor && (major < kMaxSupportedMajor || arraysEnabled);
}

enum class HeadKind
{
    Binary,
    Ascii,
    // No header line: perhaps an ASCII file without one.
    Unknown,
    // A binary header too short to hold its version.
    Damaged
};

struct HeadFacts
{
    HeadKind kind = HeadKind::Unknown;
    bool bigEndian = false;
    std::int32_t version = 0;
};

// What the first bytes of a file say about it (the header extension may restate the version).
HeadFacts ReadHead(std::span<const std::uint8_t> head, std::uint64_t fileSize)
{
    HeadFacts facts;
    const std::string_view headText(reinterpret_cast<const char*>(head.data()), head.size());
    if (headText.starts_with(bf::kMagic) || headText.starts_with(bf::kOtherMagic))
    {
        std::uint32_t version = 0;
        facts.kind = HeadKind::Damaged;
        // A file shorter than the binary header, or a probe too short to reach the version, is
        // Damaged rather than Unknown, so it is never retried as ASCII.
        if (fileSize < bf::kHeaderSize || head.size() < bf::kVersionOffset + 4)
            return facts;
        // Any nonzero byte-order byte means big-endian, and the version is read in that order.
        facts.bigEndian = head[bf::kByteOrderOffset] != 0;
        if (!KMoxByteCursor{head.subspan(bf::kVersionOffset, 4), facts.bigEndian}.ReadU32(version))
            return facts;
        facts.kind = HeadKind::Binary;
        // A stored value above the int32 range turns negative here, and IsSupportedVersion then
        // refuses it.
        facts.version = static_cast<std::int32_t>(version);
        return facts;
    }
    // Only the probe's first line is parsed; with no newline in it, the whole probe is parsed.
    if (const auto version = ParseAsciiHeaderLine(headText.substr(0, headText.find('\n'))))
    {
        facts.kind = HeadKind::Ascii;
        facts.version = *version;
    }
    return facts;
}

// A file without a recognised header is read as ASCII only when its start looks like text.
bool LooksLikeText(KMoxStream& stream, std::uint64_t fileSize)
{
    std::array<std::uint8_t, kTextProbeSize> bytes{};
    // No more than 4096 bytes are checked, fewer for a small file.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, bytes.size()));
    if (!stream.ReadExactAt(0, std::span(bytes).first(n)))
        return false;
    return std::none_of(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n),
                        [](std::uint8_t c) {
                            // Any control byte except tab, newline, carriage return, form feed or
                            // vertical tab rejects the file; bytes from 0x20 up, non-ASCII ones
                            // included, pass.
                            return c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' &&
                                   c != '\v';
                        });
}

void SetPathParts(const KString& path, KString& directory, KString& fileName)
{
    const KMoxPathParts parts = SplitPath(path.View());
    directory = KString(parts.folder);
    fileName = KString(parts.name);
}

} // namespace

KMoxFile::KMoxFile() : impl_(std::make_unique<KMoxFileImpl>()) {}
KMoxFile::~KMoxFile()
{
    // A moved-from object has no impl_ and is left alone.
    if (impl_)
        Close();
}
KMoxFile::KMoxFile(KMoxFile&&) noexcept = default;
KMoxFile& KMoxFile::operator=(KMoxFile&&) noexcept = default;

bool KMoxFile::OpenRead(const KString& path, bool checkPassword, bool openFirstSection,
                        KMoxHeaderInfo* headerInfo, bool addIdentificationOnClose)
{
    // Each open first closes whatever was open and clears the last error.
    Close();
    KMoxFileImpl& d = *impl_;
    d.errorCode = KMoxFileError::None;
    d.errorText.Clear();
    d.fullPath = path;
    SetPathParts(path, d.directory, d.fileName);
    std::unique_ptr<KMoxFileStream> stream;
    // Update access is tried first unless the file is set read-only, with read-only access as the
    // fallback; updateAccess records which one opened.
    if (!d.readOnly)
        stream = std::make_unique<KMoxFileStream>(path.Str(), "r+b");
    d.updateAccess = stream && stream->IsOpen();
    if (!d.updateAccess)
        stream = std::make_unique<KMoxFileStream>(path.Str(), "rb");
    if (!stream->IsOpen())
    {
        d.SetError(KMoxFileError::FileNotOpened, KString("Unable to open file ") + path);
        return false;
    }
    d.ownedStream = std::move(stream);
    // Adding identification on close needs update access.
    d.addIdentificationOnClose = addIdentificationOnClose && d.updateAccess;
    // The object owns this stream and OpenWith only borrows it; strict is false, so a text file
    // without a header line is still accepted.
    return OpenWith(d.ownedStream.get(), false, checkPassword, openFirstSection, headerInfo);
}

bool KMoxFile::OpenReadOpened(KMoxStream* stream, const KString& path, bool updateAccess,
                              bool checkPassword, bool openFirstSection, KMoxHeaderInfo* headerInfo)
{
    Close();
    KMoxFileImpl& d = *impl_;
    d.errorCode = KMoxFileError::None;
    d.errorText.Clear();
    if (!stream)
    {
        d.SetError(KMoxFileError::FileNotOpened, KString("Unable to open file ") + path);
        return false;
    }
    d.fullPath = path;
    SetPathParts(path, d.directory, d.fileName);
    // The caller keeps ownership of stream, and update access needs both the caller's flag and a
    // file not set read-only.
    d.updateAccess = updateAccess && !d.readOnly;
    return OpenWith(stream, false, checkPassword, openFirstSection, headerInfo);
}

bool KMoxFile::OpenReadMemory(const void* buffer, std::size_t length, bool checkPassword,
                              bool openFirstSection, KMoxHeaderInfo* headerInfo)
{
    Close();
    KMoxFileImpl& d = *impl_;
    d.errorCode = KMoxFileError::None;
    d.errorText.Clear();
    // A null buffer with length 0 passes and gives an empty stream, which OpenWith then reports as
    // corrupted.
    if (!buffer && length > 0)
    {
        d.SetError(KMoxFileError::FileNotOpened, "Unable to open file");
        return false;
    }
    d.ownedStream = std::make_unique<KMoxMemoryStream>(
        std::span(static_cast<const std::uint8_t*>(buffer), buffer ? length : 0));
    return OpenWith(d.ownedStream.get(), true, checkPassword, openFirstSection, headerInfo);
}

bool KMoxFile::OpenReadStream(KMoxStream* stream, int accessMode, bool checkPassword,
                              bool openFirstSection, KMoxHeaderInfo* headerInfo,
                              bool addIdentificationOnClose)
{
    Close();
    KMoxFileImpl& d = *impl_;
    d.errorCode = KMoxFileError::None;
    d.errorText.Clear();
    if (!stream || accessMode < KMoxStreamAccess::ReadOnly ||
        accessMode > KMoxStreamAccess::WriteAlso)
    {
        d.SetError(KMoxFileError::FileNotOpened, "Unable to open file");
        return false;
    }
    // Any mode in range other than ReadOnly counts as update access.
    d.updateAccess = accessMode != KMoxStreamAccess::ReadOnly;
    d.addIdentificationOnClose = addIdentificationOnClose && d.updateAccess;
    return OpenWith(stream, true, checkPassword, openFirstSection, headerInfo);
}

bool KMoxFile::OpenReadProject(const KString& folder, bool checkPassword, bool openFirstSection,
                               KMoxHeaderInfo* headerInfo, bool addIdentificationOnClose)
{
    Close();
    KMoxFileImpl& d = *impl_;
    d.errorCode = KMoxFileError::None;
    d.errorText.Clear();
    KString base = folder;
    // A separator is added only when the folder is not empty and lacks a trailing slash or
    // backslash.
    if (!base.IsEmpty() && base.CharAt(base.Length() - 1) != '/' &&
        base.CharAt(base.Length() - 1) != '\\')
        base += platform::PathSeparator();
    base += "Project";
    std::unique_ptr<KMoxFileStream> stream;
    KString path;
    // Project.txt is tried before Project.bin, each with update access first and then read-only;
    // the first that opens wins. Read-only access is always tried, so stream is never null after
    // the loops.
    for (const char* extension : {".txt", ".bin"})
    {
        path = base + extension;
        for (const char* mode : {"r+b", "rb"})
        {
            if (d.readOnly && mode[1] == '+')
                continue;
            stream = std::make_unique<KMoxFileStream>(path.Str(), mode);
            if (stream->IsOpen())
            {
                d.updateAccess = mode[1] == '+';
                break;
            }
        }
        if (stream->IsOpen())
            break;
    }
    if (!stream->IsOpen())
    {
        // The message names the .txt file even though both names were tried.
        d.SetError(KMoxFileError::FileNotOpened, KString("Unable to open file ") + base + ".txt");
        return false;
    }
    d.fullPath = path;
    SetPathParts(path, d.directory, d.fileName);
    d.ownedStream = std::move(stream);
    d.addIdentificationOnClose = addIdentificationOnClose && d.updateAccess;
    return OpenWith(d.ownedStream.get(), true, checkPassword, openFirstSection, headerInfo);
}

// Reports only what the first bytes state, without the header extension that may restate it. It
// returns 0 for an empty stream, a failed read, or a head that is unrecognised or damaged.
int KMoxFile::StatedVersion(KMoxStream& stream)
{
    const std::int64_t size = stream.Size();
    if (size <= 0)
        return 0;
    std::array<std::uint8_t, kHeaderProbeSize> head{};
    const std::size_t headSize = static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(size), head.size()));
    if (!stream.ReadExactAt(0, std::span(head).first(headSize)))
        return 0;
    const HeadFacts stated =
        ReadHead(std::span(head).first(headSize), static_cast<std::uint64_t>(size));
    return stated.kind == HeadKind::Binary || stated.kind == HeadKind::Ascii ? stated.version : 0;
}

bool KMoxFile::OpenWith(KMoxStream* stream, bool strict, bool checkPassword, bool openFirstSection,
                        KMoxHeaderInfo* headerInfo)
{
    KMoxFileImpl& d = *impl_;
    // d.stream is set before any check so that fail can release it.
    d.stream = stream;
    const auto fail = [&](KMoxFileError code, const KString& text)
    {
        d.SetError(code, text);
        d.ReleaseStream();
        return false;
    };

    const std::int64_t size = stream->Size();
    if (size <= 0)
        return fail(KMoxFileError::Corrupted, CorruptedText(d.fullPath));
    d.fileSize = static_cast<std::uint64_t>(size);

    // 1. Binary or ASCII, and the version the header states.
    std::array<std::uint8_t, kHeaderProbeSize> head{};
    const std::size_t headSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(d.fileSize, head.size()));
    if (!stream->ReadExactAt(0, std::span(head).first(headSize)))
        return fail(KMoxFileError::Corrupted, CorruptedText(d.fullPath));
    const HeadFacts stated = ReadHead(std::span(head).first(headSize), d.fileSize);
    switch (stated.kind)
    {
    case HeadKind::Binary:
        d.binary = true;
        d.bigEndian = stated.bigEndian;
        d.fileVersion = stated.version;
        break;
    case HeadKind::Ascii:
        d.fileVersion = stated.version;
        break;
    // Strict opens (memory, caller streams, project folders) never take a file without a header
    // line; path opens take it only when its start looks like text.
    case HeadKind::Unknown:
        if (strict || !LooksLikeText(*stream, d.fileSize))
            return fail(KMoxFileError::Corrupted, CorruptedText(d.fullPath));
        d.fileVersion = kHeaderlessAsciiVersion;
        break;
    case HeadKind::Damaged:
        return fail(KMoxFileError::Corrupted, CorruptedText(d.fullPath));
    }

    // 2. and 3. The header extension; it may restate the version.
    d.newFormat = d.fileVersion >= kNewFormatVersion;
    std::uint64_t firstSectionStart = 0;
    if (!ReadHeaderExtension(*this, d, headerInfo, firstSectionStart))
    {
        // An extension reader that fails without naming an error gets the generic corrupted error.
        if (d.errorCode == KMoxFileError::None)
            d.SetError(KMoxFileError::Corrupted);
        return fail(d.errorCode, d.errorText);
    }

    // 4. Versions this library reads.
    if (!IsSupportedVersion(d.fileVersion, d.arraysEnabled))
    {
        d.sections.assign(1, KMoxSection{firstSectionStart, d.fileVersion});
        return fail(KMoxFileError::VersionNotSupportedYet, VersionText(d.fileVersion));
    }

    // 5. A password-protected file is read through its plain view, whether or not the caller
    // asked for the check: its enciphered bytes read as they are would only be garbage.
    (void)checkPassword;
    // On failure the error set by BeginReading is kept.
    if (d.encrypted && !encryption::BeginReading(d, firstSectionStart, firstSectionStart))
        return fail(d.errorCode, d.errorText);

    // 6. The file sections.
    const KMoxSection first{firstSectionStart, d.fileVersion};
    // Binary files list their sections by walking the footers; an ASCII file is always one
    // section.
    if (d.binary)
        d.sections = WalkFooters(*d.stream, d.bigEndian, d.fileSize, first);
    else
        d.sections.assign(1, first);
    // A refused read makes a missing header extension or section look absent, not lost.
    if (stream->ReadFailed() || d.stream->ReadFailed())
        return fail(KMoxFileError::ReadError,
                    KString(KMoxFileErrorText(KMoxFileError::ReadError)) + " " + d.fullPath);

    // 7.
    if (openFirstSection && !OpenSection(0))
    {
        d.ReleaseStream();
        return false;
    }
    return true;
}

void KMoxFile::Close()
{
    // Pending writes are finished before the state is reset.
    FinishWrite();
    impl_->ResetFileState();
}

bool KMoxFile::IsOpen() const
{
    return impl_->stream != nullptr;
}

bool KMoxFile::OpenSection(int index)
{
    KMoxFileImpl& d = *impl_;
    if (!d.stream)
    {
        d.SetError(KMoxFileError::FileNotOpened);
        return false;
    }
    // A second open while a section is open returns false without setting an error.
    if (d.openSection >= 0)
        return false;
    if (index < 0 || index >= static_cast<int>(d.sections.size()))
    {
        d.SetError(KMoxFileError::SectionDoesNotExist);
        return false;
    }
    const KMoxSection& section = d.sections[static_cast<std::size_t>(index)];

    KMoxLevel* top = nullptr;
    // Section 0 is read once and then only rewound, with its identity restored from the cache.
    const bool reopened = index == 0 && d.cachedTop;
    if (reopened)
    {
        top = d.cachedTop.get();
        top->Rewind();
    }
    else
    {
        auto level = std::make_unique<KMoxLevel>();
        std::uint64_t after = 0;
        // The level is read from the section start up to the file size, and after receives the
        // position where it ended, for the footer check.
        if (!d.ReadLevel(section.start, d.fileSize, {}, *level, after, true))
            return false;
        // For binary files the footer after the level must check out; the last section is told
        // apart by its index.
        if (d.binary && !CheckSectionFooter(d, *level, after, index == LastSectionIndex()))
        {
            d.SetError(KMoxFileError::Corrupted);
            return false;
        }
        top = level.get();
        // Section 0's level stays cached in cachedTop, while any other section's level lives in
        // sectionTop until CloseSection.
        if (index == 0)
            d.cachedTop = std::move(level);
        else
            d.sectionTop = std::move(level);
    }
    d.top = top;
    d.openSection = index;
    if (reopened)
    {
        d.creationTime = d.cachedTopIdentity.creationTime;
        d.nodeId = d.cachedTopIdentity.nodeId;
        d.nodeIdFound = d.cachedTopIdentity.nodeIdFound;
        return true;
    }
    // Identity fields are cleared first, so an ASCII section, which reads none, reports them
    // empty.
    d.creationTime.Reset();
    d.nodeId.Clear();
    d.nodeIdFound = false;
    if (d.binary)
        ReadSectionIdentification(d, *top);
    if (index == 0)
        d.cachedTopIdentity = {d.creationTime, d.nodeId, d.nodeIdFound};
    return true;
}

void KMoxFile::CloseSection()
{
    KMoxFileImpl& d = *impl_;
    // Drops nested levels, rewinds the cached section 0 level for its next open and frees any
    // other section's level.
    d.nested.clear();
    if (d.cachedTop)
        d.cachedTop->Rewind();
    d.sectionTop.reset();
    d.top = nullptr;
    d.openSection = -1;
}

int KMoxFile::SectionCount() const
{
    return static_cast<int>(impl_->sections.size());
}

int KMoxFile::LastSectionIndex() const
{
    // Gives 0 even when there are no sections.
    return std::max(0, SectionCount() - 1);
}

int KMoxFile::SectionVersion(int index) const
{
    // An index out of range gives version 0.
    if (index < 0 || index >= SectionCount())
        return 0;
    return impl_->sections[static_cast<std::size_t>(index)].version;
}

int KMoxFile::CurrentSectionVersion() const
{
    // Gives 0 when no section is open.
    return impl_->openSection < 0 ? 0 : SectionVersion(impl_->openSection);
}

int KMoxFile::CurrentSectionIndex() const
{
    return impl_->openSection;
}

int KMoxFile::FileVersion() const
{
    return impl_->fileVersion;
}
bool KMoxFile::IsBinary() const
{
    return impl_->binary;
}
bool KMoxFile::IsBigEndian() const
{
    return impl_->bigEndian;
}
bool KMoxFile::IsEncrypted() const
{
    return impl_->encrypted;
}

void KMoxFile::SetPassword(std::string_view password)
{
    std::string& kept = impl_->password;
    // The old password is wiped in place before assign, which may reuse the buffer and would
    // otherwise leave old bytes past a shorter new password.
    crypto::Wipe(std::span(reinterpret_cast<std::uint8_t*>(kept.data()), kept.size()));
    kept.assign(password);
}

bool KMoxFile::SetEncryptionSettings(const KMoxEncryptionSettings& settings)
{
    const crypto::Argon2Parameters parameters{settings.passes, settings.memoryKiB, settings.lanes};
    // Rejected settings leave the previous ones in place.
    if (!KMoxKeyBlock::WithinBounds(parameters, settings.chunkSize))
        return false;
    impl_->keyParameters = parameters;
    impl_->chunkSize = settings.chunkSize;
    return true;
}

std::uint64_t KMoxFile::BytesDeciphered() const
{
    // Gives 0 when no cipher stream is in use.
    return impl_->cipherStream ? impl_->cipherStream->BytesDeciphered() : 0;
}
bool KMoxFile::IsNewFormat() const
{
    return impl_->newFormat;
}
bool KMoxFile::IsUpdateAccess() const
{
    return impl_->updateAccess;
}
const KString& KMoxFile::FullPath() const
{
    return impl_->fullPath;
}
const KString& KMoxFile::Directory() const
{
    return impl_->directory;
}
const KString& KMoxFile::FileName() const
{
    return impl_->fileName;
}
int KMoxFile::LastErrorCode() const
{
    return static_cast<int>(impl_->errorCode);
}
KMoxFileError KMoxFile::LastError() const
{
    return impl_->errorCode;
}
const KString& KMoxFile::LastErrorText() const
{
    return impl_->errorText;
}

void KMoxFile::SetArraysEnabled(bool enabled)
{
    impl_->arraysEnabled = enabled;
    // Enabling arrays also widens ASCII lines and lets files of major version 7 open.
    impl_->lineWidth = enabled ? KMoxFileImpl::kLineWidthWithArrays : KMoxFileImpl::kLineWidth;
}
bool KMoxFile::IsArraysEnabled() const
{
    return impl_->arraysEnabled;
}
void KMoxFile::SetReadOnly(bool readOnly)
{
    impl_->readOnly = readOnly;
}
bool KMoxFile::IsReadOnly() const
{
    return impl_->readOnly;
}
void KMoxFile::SetCompressArrays(bool compress)
{
    impl_->compressArrays = compress;
}
bool KMoxFile::IsCompressingArrays() const
{
    // Compression counts only while arrays are enabled.
    return impl_->arraysEnabled && impl_->compressArrays;
}
void KMoxFile::SetCompressMinimum(int elements)
{
    impl_->compressMinimum = elements;
}
int KMoxFile::GetCompressMinimum() const
{
    return impl_->compressMinimum;
}
void KMoxFile::SetCompressLevel(int level)
{
    impl_->compressLevel = level;
}
int KMoxFile::GetCompressLevel() const
{
    return impl_->compressLevel;
}
void KMoxFile::SetProgressHook(KMoxProgressHook* hook)
{
    impl_->progressHook = hook;
}
KMoxProgressHook* KMoxFile::GetProgressHook() const
{
    return impl_->progressHook;
}
int KMoxFile::AsciiLineWidth() const
{
    return impl_->lineWidth;
}

const KMoxTimeStamp& KMoxFile::CreationTimeStamp() const
{
    // Set by OpenSection: read from a binary section, and left cleared for an ASCII one.
    return impl_->creationTime;
}
const KString& KMoxFile::NodeIdentifier() const
{
    return impl_->nodeId;
}
bool KMoxFile::HasNodeIdentifier() const
{
    return impl_->nodeIdFound;
}

} // namespace moxsdk_2012_0
