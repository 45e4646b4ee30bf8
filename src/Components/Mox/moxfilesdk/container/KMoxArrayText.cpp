// The element texts of an ASCII array, for callers that need them as written (a dump, or a
// converter that chooses the element kind from the text).

#include "container/internal/KMoxAsciiLevelCollector.h"
#include "container/internal/KMoxAsciiTokenizer.h"
#include "container/KMoxFile.h"
#include "container/internal/KMoxFileImpl.h"
#include "container/internal/KMoxTextNumber.h"

#include <limits>

namespace moxsdk_2012_0
{

bool KMoxFile::NextArrayTexts(std::vector<std::string>& elements)
{
    KMoxFileImpl& d = *impl_;
    elements.clear();
    KMoxLevel* level = d.Current();
    KMoxFieldInstance* instance = level ? level->CurrentInstance() : nullptr;
    if (!instance)
        return false;
    // The cursor moves on even when this call fails, and stops at the largest 32-bit value instead
    // of wrapping.
    const std::uint32_t at = instance->cursor;
    if (instance->cursor < std::numeric_limits<std::uint32_t>::max())
        ++instance->cursor;
    // Binary files keep no element texts.
    if (d.binary || at >= instance->valueCount)
        return false;
    const std::uint32_t index = instance->firstValue + at;
    const KMoxTextSlice slice = level->valueTexts[index];
    const std::string_view text = std::string_view(level->text).substr(slice.offset, slice.length);
    // An array value is written unquoted as "*" followed by its count, so "*3" gives a count of 3.
    if (level->quoted[index] || text.empty() || text.front() != '*')
        return false;
    const std::uint64_t count = ParseUnsignedText(text.substr(1));
    const std::uint64_t block = level->ArrayBlockOf(index);
    // Without a nested block or a stream there are no texts to give, and the call still succeeds
    // with an empty list.
    if (block == 0 || !d.stream)
        return true;
    KMoxLevel inner;
    std::string blockText;
    // The block is read as a level of its own. It must hold exactly one field with one instance,
    // and that instance must have the announced number of values; any mismatch leaves the list
    // empty but still returns true.
    if (!CollectAsciiLevel(*d.stream, block, KMoxAsciiCollect::WholeLevel, blockText) ||
        !TokenizeAsciiLevel(std::move(blockText), inner) || inner.Fields().size() != 1 ||
        inner.Fields().front().instances.size() != 1 ||
        inner.Fields().front().instances.front().valueCount != count)
        return true;
    const KMoxFieldInstance& values = inner.Fields().front().instances.front();
    elements.reserve(static_cast<std::size_t>(count));
    // Each element's text is copied out, since the inner level is local.
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const KMoxTextSlice element = inner.valueTexts[values.firstValue + i];
        elements.emplace_back(std::string_view(inner.text).substr(element.offset, element.length));
    }
    return true;
}

} // namespace moxsdk_2012_0
