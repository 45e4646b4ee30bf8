#include "container/KMoxAsciiLevelCollector.h"

#include <charconv>
#include <limits>
#include <vector>

namespace moxsdk_2012_0
{

namespace
{
constexpr std::size_t kChunkSize = 1 << 16;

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
                       std::string& text)
{
    text.clear();
    if (start > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
        !stream.Seek(static_cast<std::int64_t>(start), KMoxSeekOrigin::Begin))
        return false;
    const std::size_t cap =
        mode == KMoxAsciiCollect::UpToFirstBlock ? kMaxAsciiProbeText : kMaxAsciiLevelText;
    std::vector<char> chunk(kChunkSize);
    std::uint64_t chunkOffset = start;
    bool lineStart = true;
    bool inQuotes = false;
    bool inComment = false;
    // Nesting below this level; its text is skipped, braces inside quotes do not count.
    std::uint64_t depth = 0;

    for (;;)
    {
        const std::size_t n = stream.Read(chunk.data(), chunk.size());
        if (n == 0)
            return !stream.HasError();
        const char* const bytes = chunk.data();
        std::size_t runStart = 0;
        auto flush = [&](std::size_t end)
        {
            if (depth == 0 && !inComment && end > runStart)
                text.append(bytes + runStart, end - runStart);
        };
        for (std::size_t i = 0; i < n; ++i)
        {
            const char c = bytes[i];
            if (inComment)
            {
                if (c == '\n')
                {
                    inComment = false;
                    lineStart = true;
                    runStart = i + 1;
                }
                continue;
            }
            if (inQuotes)
            {
                if (c == '"')
                    inQuotes = false;
                continue;
            }
            switch (c)
            {
            case '\n':
                lineStart = true;
                break;
            case ' ':
            case '\t':
            case '\r':
                break;
            case ';':
                if (lineStart)
                {
                    flush(i);
                    inComment = true;
                }
                break;
            case '"':
                lineStart = false;
                inQuotes = true;
                break;
            case '{':
                lineStart = false;
                if (depth == 0)
                {
                    flush(i);
                    AppendReference(text, chunkOffset + i + 1);
                    if (mode == KMoxAsciiCollect::UpToFirstBlock)
                        return true;
                }
                ++depth;
                break;
            case '}':
                lineStart = false;
                if (depth == 0)
                {
                    flush(i);
                    return true;
                }
                if (--depth == 0)
                    runStart = i + 1;
                break;
            case '@':
                // Only references end with an at sign in the collected text.
                lineStart = false;
                if (depth == 0)
                {
                    flush(i);
                    text += ' ';
                    runStart = i + 1;
                }
                break;
            default:
                lineStart = false;
                break;
            }
        }
        flush(n);
        chunkOffset += n;
        if (text.size() > cap)
            return mode == KMoxAsciiCollect::UpToFirstBlock;
    }
}

} // namespace moxsdk_2012_0
