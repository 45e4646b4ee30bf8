/*
 * Holds one open container's state and the steps its readers and writers share. An error sets a
 * code and a text, the fixed one unless a caller gives its own. Levels are read either from binary
 * records or from text that is collected and then tokenized, and after each level a progress hook
 * can cancel. Level objects are recycled through a short spare list and a shared pool.
 * ReleaseStream and ResetFileState drop a file's stream and then its other state, so the object
 * can take the next file.
 */
#include "container/internal/KMoxFileImpl.h"

#include "container/KMoxFileError.h"
#include "container/internal/KMoxAsciiLevelCollector.h"
#include "container/internal/KMoxAsciiTokenizer.h"
#include "container/internal/KMoxBinaryLevelReader.h"
#include "container/internal/KMoxLevelPool.h"

namespace moxsdk_2012_0
{

KMoxFileImpl::~KMoxFileImpl()
{
    // The levels go back to the pool for the next file.
    levelpool::Give(std::move(cachedTop));
    for (std::unique_ptr<KMoxLevel>& level : spareLevels)
        levelpool::Give(std::move(level));
    // The password's bytes are overwritten in place before the string releases its storage.
    crypto::Wipe(std::span(reinterpret_cast<std::uint8_t*>(password.data()), password.size()));
}

void KMoxFileImpl::SetError(KMoxFileError code)
{
    errorCode = code;
    errorText = KMoxFileErrorText(code);
}

void KMoxFileImpl::SetError(KMoxFileError code, const KString& text)
{
    errorCode = code;
    errorText = text;
}

bool KMoxFileImpl::ReadLevel(std::uint64_t start, std::uint64_t limit,
                             std::span<std::uint8_t> parentTail, KMoxLevel& level,
                             std::uint64_t& positionAfter, bool sectionTop)
{
    // Without an open stream nothing is read and no error is set.
    if (!stream)
        return false;
    bool ok = false;
    if (binary)
    {
        ok = ReadBinaryLevel(KMoxBinaryLevelSource{*stream, bigEndian}, start, limit, parentTail,
                             level, positionAfter);
    }
    else
    {
        // Collected into the room the level (often a spare one) already has.
        std::string text = std::move(level.text);
        // Only a section's top level gets a size hint, the bytes from start to the file's end:
        // start 200 in a 1000-byte file gives 800. Other levels, and a start at or past the end,
        // give 0.
        const std::uint64_t hint = sectionTop && fileSize > start ? fileSize - start : 0;
        // The block-end table is made on first use and kept across levels until ReleaseStream.
        if (!asciiBlockEnds)
            asciiBlockEnds = std::make_unique<KMoxAsciiBlockEnds>();
        ok = CollectAsciiLevel(*stream, start, KMoxAsciiCollect::WholeLevel, text, hint,
                               asciiBlockEnds.get()) &&
             TokenizeAsciiLevel(std::move(text), level);
        positionAfter = start;
    }
    if (!ok)
    {
        // A read failure of the stream is told apart from content that would not parse.
        SetError(stream->ReadFailed() ? KMoxFileError::ReadError : KMoxFileError::Corrupted);
        return false;
    }
    if (progressHook)
    {
        // Progress is the stream's position against fileSize; a false from the hook cancels
        // reading even after a level that was read fine.
        const std::int64_t position = stream->Tell();
        if (!progressHook->OnProgress(position, static_cast<std::int64_t>(fileSize)))
        {
            SetError(KMoxFileError::OperationCanceled);
            return false;
        }
    }
    return true;
}

void KMoxFileImpl::ReleaseStream()
{
    nested.clear();
    top = nullptr;
    sectionTop.reset();
    levelpool::Give(std::move(cachedTop));
    asciiBlockEnds.reset();
    openSection = -1;
    // stream is nulled before the cipher stream and the owned stream are destroyed, since it may
    // point at either.
    stream = nullptr;
    cipherStream.reset();
    ownedStream.reset();
}

std::unique_ptr<KMoxLevel> KMoxFileImpl::NewLevel()
{
    // A spare level of this file comes first, then one from the shared pool, and only then a new
    // one.
    if (spareLevels.empty())
    {
        if (std::unique_ptr<KMoxLevel> kept = levelpool::Take())
            return kept;
        return std::make_unique<KMoxLevel>();
    }
    std::unique_ptr<KMoxLevel> level = std::move(spareLevels.back());
    spareLevels.pop_back();
    return level;
}

void KMoxFileImpl::SpareLevel(std::unique_ptr<KMoxLevel> level)
{
    // At most 8 levels are kept; a further one is not added and is freed when this call returns.
    constexpr std::size_t kMostSpareLevels = 8;
    if (!level || spareLevels.size() >= kMostSpareLevels)
        return;
    // Levels are cleared when kept, so NewLevel hands out spare levels empty.
    level->Clear();
    spareLevels.push_back(std::move(level));
}

void KMoxFileImpl::ResetFileState()
{
    // The stream and every level tied to it go first; the file's fields then return to the
    // defaults a new file starts from.
    ReleaseStream();
    fileSize = 0;
    fullPath.Clear();
    directory.Clear();
    fileName.Clear();
    binary = false;
    bigEndian = false;
    encrypted = false;
    newFormat = false;
    updateAccess = false;
    addIdentificationOnClose = false;
    mode = 0;
    fileVersion = kDefaultVersion;
    sections.clear();
    creationTime.Reset();
    nodeId.Clear();
    nodeIdFound = false;
}

} // namespace moxsdk_2012_0
