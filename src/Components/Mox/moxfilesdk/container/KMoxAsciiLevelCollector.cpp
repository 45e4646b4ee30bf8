#include "container/internal/KMoxAsciiLevelCollector.h"

#include "container/internal/KMoxClosingQuote.h"
#include "container/internal/KMoxFindAnyByte.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>

namespace moxsdk_2012_0
{

namespace
{
constexpr std::size_t kChunkSize = 1 << 16;

// The bytes that change the collector's state outside quotes and comments.
std::size_t NextStop(const char* text, std::size_t from, std::size_t end)
{
    return FindAnyByte<'"', '{', '}', '@', ';'>(text, from, end);
}

// Whether the line that runs up to text[at] holds only blanks; carried tells it for the part
// of the line before text. Lines are looked at only where a semicolon asks, rather than
// following every line break.
bool LineBlankUpTo(const char* text, std::size_t at, bool carried)
{
    for (; at > 0; --at)
    {
        const char c = text[at - 1];
        if (c == '\n')
            return true;
        if (c != ' ' && c != '\t' && c != '\r')
            return false;
    }
    return carried;
}

void AppendReference(std::string& text, std::uint64_t offset)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, offset);
    text += ' ';
    text.append(digits, result.ptr);
    text += '@';
}
} // namespace

bool CollectAsciiLevel(KMoxStream& stream, std::uint64_t start, KMoxAsciiCollect mode,
                       std::string& text, std::uint64_t sizeHint, KMoxAsciiBlockEnds* blockEnds)
{
    text.clear();
    if (sizeHint > 0)
        text.reserve(static_cast<std::size_t>(std::min(sizeHint, kMaxAsciiReserve)));
    if (start > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return false;
    // A nested block starts right after its "{", in the middle of a line: a semicolon there
    // is no comment, just as the enclosing level saw it. Otherwise the two readings disagree
    // on where the block ends, blocks overlap and walking them grows without bound.
    bool startsLine = true;
    if (start > 0)
    {
        char before = 0;
        if (!stream.Seek(static_cast<std::int64_t>(start) - 1, KMoxSeekOrigin::Begin) ||
            stream.Read(&before, 1) != 1)
            return false;
        startsLine = before != '{';
    }
    const bool nestedBlock = !startsLine;
    if (!stream.Seek(static_cast<std::int64_t>(start), KMoxSeekOrigin::Begin))
        return false;
    const bool probe = mode == KMoxAsciiCollect::UpToFirstBlock;
    const std::size_t cap = probe ? kMaxAsciiProbeText : kMaxAsciiLevelText;
    // Where the stream holds the bytes in memory they are scanned there: a level is collected
    // per block, and copying the rest of a small file for each block cost more than the scan.
    // Otherwise they are read into a chunk, not zeroed, for the same reason.
    std::unique_ptr<char[]> chunk;
    std::uint64_t chunkOffset = start;
    bool inQuotes = false;
    bool inComment = false;
    // Whether the line that runs into the current chunk has held only blanks so far; a
    // semicolon starts a comment only there.
    bool carriedBlank = startsLine;
    // Nesting below this level; its text is skipped, braces inside quotes do not count.
    std::uint64_t depth = 0;
    // Where the blocks open at the first few depths start, to note where they end.
    constexpr std::size_t kTrackedDepth = 16;
    std::array<std::uint64_t, kTrackedDepth> openBlocks{};

    bool peeking = true;
    for (;;)
    {
        const char* b = nullptr;
        std::size_t n = 0;
        if (peeking)
        {
            const std::span<const std::uint8_t> held =
                stream.Peek(static_cast<std::int64_t>(chunkOffset), kChunkSize);
            b = reinterpret_cast<const char*>(held.data());
            n = held.size();
            // The stream does not hold what follows: it is read from where the scan stands.
            if (n == 0)
            {
                peeking = false;
                if (!stream.Seek(static_cast<std::int64_t>(chunkOffset), KMoxSeekOrigin::Begin))
                    return false;
            }
        }
        if (!peeking)
        {
            if (!chunk)
                chunk = std::make_unique_for_overwrite<char[]>(kChunkSize);
            n = stream.Read(chunk.get(), kChunkSize);
            b = chunk.get();
        }
        // A block still open at the end of the file was cut short, just as a binary file
        // whose record runs past its end: reading it as complete would invent the rest.
        if (n == 0)
            return !stream.HasError() && depth == 0 && !nestedBlock;
        std::size_t i = 0;
        std::size_t runStart = 0;
        const auto flush = [&](std::size_t end)
        {
            if (depth == 0 && end > runStart)
                text.append(b + runStart, end - runStart);
        };
        while (i < n)
        {
            if (inComment)
            {
                const void* lf = std::memchr(b + i, '\n', n - i);
                if (!lf)
                {
                    i = n;
                    break;
                }
                i = static_cast<std::size_t>(static_cast<const char*>(lf) - b) + 1;
                inComment = false;
                runStart = i;
                continue;
            }
            if (inQuotes)
            {
                i = FindClosingQuote(b, i, n);
                if (i == n)
                    break;
                ++i;
                inQuotes = false;
                continue;
            }
            i = NextStop(b, i, n);
            if (i == n)
                break;
            switch (b[i])
            {
            case '"':
                inQuotes = true;
                break;
            case ';':
                if (LineBlankUpTo(b, i, carriedBlank))
                {
                    flush(i);
                    inComment = true;
                }
                break;
            case '{':
            {
                const std::uint64_t blockStart = chunkOffset + i + 1;
                if (depth == 0)
                {
                    flush(i);
                    AppendReference(text, blockStart);
                    if (probe)
                        return true;
                }
                // A block an earlier scan walked through is stepped over to its closing brace.
                if (const std::uint64_t close = blockEnds ? blockEnds->Find(blockStart) : 0;
                    close >= blockStart && close - chunkOffset < n)
                {
                    i = static_cast<std::size_t>(close - chunkOffset);
                    if (depth == 0)
                        runStart = i + 1;
                    break;
                }
                if (depth < kTrackedDepth)
                    openBlocks[depth] = blockStart;
                ++depth;
                break;
            }
            case '}':
                if (depth == 0)
                {
                    flush(i);
                    return true;
                }
                if (--depth < kTrackedDepth && blockEnds)
                    blockEnds->Note(openBlocks[depth], chunkOffset + i);
                if (depth == 0)
                    runStart = i + 1;
                break;
            default:
                // Only references end with an at sign in the collected text.
                if (depth == 0)
                {
                    flush(i);
                    text += ' ';
                    runStart = i + 1;
                }
                break;
            }
            ++i;
        }
        if (!inComment)
            flush(n);
        carriedBlank = LineBlankUpTo(b, n, carriedBlank);
        chunkOffset += n;
        if (text.size() > cap)
            return probe;
    }
}

} // namespace moxsdk_2012_0
