#pragma once
// The state behind a KMoxFile handle, shared by the container's reading and writing code.

#include "container/KMoxFileError.h"
#include "container/KMoxProgressHook.h"
#include "container/KMoxStream.h"
#include "container/internal/KMoxAsciiLevelCollector.h"
#include "container/internal/KMoxCipherStream.h"
#include "container/internal/KMoxKeyBlock.h"
#include "container/internal/KMoxLevel.h"
#include "container/internal/KMoxSection.h"
#include "container/internal/KMoxWriteState.h"
#include "core/KMoxTimeStamp.h"
#include "core/KString.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace moxsdk_2012_0
{

class KMoxFileImpl
{
public:
    KMoxFileImpl() = default;
    KMoxFileImpl(const KMoxFileImpl&) = delete;
    KMoxFileImpl& operator=(const KMoxFileImpl&) = delete;
    ~KMoxFileImpl();

    static constexpr std::int32_t kDefaultVersion = 7200;
    static constexpr int kDefaultCompressMinimum = 1024;
    static constexpr int kDefaultCompressLevel = 3;
    static constexpr int kLineWidth = 120;
    static constexpr int kLineWidthWithArrays = 256;
    // Blocks entered deeper than this fail as corrupt data.
    static constexpr std::size_t kMaxLevelDepth = 512;

    // The level the cursor works on: the innermost entered block, else the section's top.
    KMoxLevel* Current() const { return nested.empty() ? top : nested.back().get(); }

    void SetError(KMoxFileError code);
    void SetError(KMoxFileError code, const KString& text);

    // Reads one level starting at start: binary up to limit, sharing parentTail; ASCII up to its
    // closing brace. Reports progress. A failure stores code 0, a cancel code 8. sectionTop
    // tells a section's top level, which may span the rest of the file.
    bool ReadLevel(std::uint64_t start, std::uint64_t limit, std::span<std::uint8_t> parentTail,
                   KMoxLevel& level, std::uint64_t& positionAfter, bool sectionTop = false);

    // Forgets the stream and every level; the file facts stay for callers to query.
    void ReleaseStream();
    // Back to a closed file: every file fact to its default. Settings and errors stay.
    void ResetFileState();

    std::unique_ptr<KMoxStream> ownedStream;
    // A password-protected file is read and written through its plain view, over the file's
    // own stream.
    std::unique_ptr<KMoxCipherStream> cipherStream;
    KMoxStream* stream = nullptr;
    std::uint64_t fileSize = 0;
    KString fullPath;
    KString directory;
    KString fileName;

    bool binary = false;
    bool bigEndian = false;
    bool encrypted = false;
    bool newFormat = false;
    bool updateAccess = false;
    bool addIdentificationOnClose = false;
    // 0 reading, 1 writing.
    int mode = 0;
    std::int32_t fileVersion = kDefaultVersion;

    bool arraysEnabled = false;
    bool readOnly = false;
    bool compressArrays = false;
    int compressMinimum = kDefaultCompressMinimum;
    int compressLevel = kDefaultCompressLevel;
    int lineWidth = kLineWidth;
    KMoxProgressHook* progressHook = nullptr;
    // Setting kept across Close; wiped when replaced and when the file goes.
    std::string password;
    crypto::Argon2Parameters keyParameters = KMoxKeyBlock::kDefaultParameters;
    std::uint32_t chunkSize = KMoxKeyBlock::kDefaultChunkSize;

    std::vector<KMoxSection> sections;
    int openSection = -1;

    KMoxTimeStamp creationTime;
    KString nodeId;
    bool nodeIdFound = false;

    // Section 0's top level stays while the file is open; other sections' tops live while
    // they are open; top points at the one in use (or at the header extension's block while
    // it is read).
    std::unique_ptr<KMoxLevel> cachedTop;
    // ASCII: where the blocks scanned so far end; made with the first level read.
    std::unique_ptr<KMoxAsciiBlockEnds> asciiBlockEnds;
    // What the identification of section 0 found, kept with its top level: it is opened
    // again and again while a file's header is read.
    struct
    {
        KMoxTimeStamp creationTime;
        KString nodeId;
        bool nodeIdFound = false;
    } cachedTopIdentity;
    std::unique_ptr<KMoxLevel> sectionTop;
    KMoxLevel* top = nullptr;
    std::vector<std::unique_ptr<KMoxLevel>> nested;
    // Levels left, emptied, for the next blocks entered: readers enter and leave dozens of
    // small blocks per file, and each new level cost several allocations.
    std::vector<std::unique_ptr<KMoxLevel>> spareLevels;
    std::unique_ptr<KMoxLevel> NewLevel();
    void SpareLevel(std::unique_ptr<KMoxLevel> level);

    KMoxFileError errorCode = KMoxFileError::None;
    KString errorText;

    KMoxWriteState write;
};

} // namespace moxsdk_2012_0
