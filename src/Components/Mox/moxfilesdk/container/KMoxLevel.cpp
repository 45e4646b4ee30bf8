/*
 * Holds one level's fields in first-seen order, each with its instances. Names are found by a
 * linear scan while fields are few, and through a hash index once there are more than
 * kIndexThreshold. AddInstance grows the level while it is parsed, and Rewind resets every read
 * cursor so the level can be read again. Clear empties the level for reuse, and HeldBytes
 * estimates its memory so that a pool can decide whether to keep it.
 */
#include "container/internal/KMoxLevel.h"

#include <algorithm>
#include <limits>

namespace moxsdk_2012_0
{

int KMoxLevel::IndexedOf(std::string_view name) const
{
    const auto it = index_.find(name);
    return it == index_.end() ? -1 : static_cast<int>(it->second);
}

const KMoxField* KMoxLevel::Find(std::string_view name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &fields_[static_cast<std::size_t>(i)];
}

KMoxField* KMoxLevel::Find(std::string_view name)
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &fields_[static_cast<std::size_t>(i)];
}

// Checking the last field first makes a run of same-named instances cost one string comparison
// each instead of a lookup.
int KMoxLevel::AddInstance(std::string_view name)
{
    // Instances of one field mostly follow each other (property entries, takes).
    int i = !fields_.empty() && fields_.back().name == name ? static_cast<int>(fields_.size()) - 1
                                                            : IndexOf(name);
    if (i < 0)
    {
        i = static_cast<int>(fields_.size());
        fields_.emplace_back(name);
        // With a threshold of 8, adding the ninth field builds the index from all nine fields;
        // each later new field is then added alone.
        if (fields_.size() == kIndexThreshold + 1)
        {
            for (std::size_t f = 0; f < fields_.size(); ++f)
                index_.emplace(fields_[f].name, static_cast<std::uint32_t>(f));
        }
        else if (fields_.size() > kIndexThreshold + 1)
        {
            index_.emplace(fields_.back().name, static_cast<std::uint32_t>(i));
        }
    }
    // Returns the field's index; the new instance is last in that field's list.
    fields_[static_cast<std::size_t>(i)].instances.emplace_back();
    return i;
}

void KMoxLevel::Clear()
{
    fields_.clear();
    index_.clear();
    decoded_.clear();
    currentField_ = -1;
    currentInstance_ = -1;
    valueOffsets.clear();
    records.clear();
    text.clear();
    valueTexts.clear();
    quoted.clear();
    arrayBlocks.clear();
    buffer.Clear();
}

std::size_t KMoxLevel::HeldBytes() const
{
    // Decoded arrays may be of any size: such a level counts as large.
    if (!decoded_.empty())
        return std::numeric_limits<std::size_t>::max();
    // This is a rough per-node cost for the hash index; quoted is a bit vector, hence its capacity
    // divided by 8.
    constexpr std::size_t kIndexEntryBytes = 64;
    std::size_t bytes =
        sizeof(KMoxLevel) + text.capacity() + fields_.capacity() * sizeof(KMoxField) +
        valueOffsets.capacity() * sizeof(std::uint32_t) +
        records.capacity() * sizeof(KMoxBinaryRecord) +
        valueTexts.capacity() * sizeof(std::uint32_t) + quoted.capacity() / 8 +
        arrayBlocks.capacity() * sizeof(arrayBlocks.front()) + index_.size() * kIndexEntryBytes;
    for (const KMoxField& field : fields_)
        bytes += field.name.capacity() + field.instances.size() * sizeof(KMoxFieldInstance);
    return bytes;
}

void KMoxLevel::Rewind()
{
    // Also resets each field's next instance and each instance's value cursor, so reading restarts
    // at the first value of the first instance.
    currentField_ = -1;
    currentInstance_ = -1;
    for (KMoxField& field : fields_)
    {
        field.nextInstance = 0;
        for (KMoxFieldInstance& instance : field.instances)
            instance.cursor = 0;
    }
}

std::uint64_t KMoxLevel::ArrayBlockOf(std::uint32_t valueIndex) const
{
    // Binary search: arrayBlocks must be sorted by value index, and a value with no entry gets 0,
    // meaning no block.
    const auto it = std::lower_bound(arrayBlocks.begin(), arrayBlocks.end(), valueIndex,
                                     [](const std::pair<std::uint32_t, std::uint64_t>& e,
                                        std::uint32_t v) { return e.first < v; });
    return (it != arrayBlocks.end() && it->first == valueIndex) ? it->second : 0;
}

} // namespace moxsdk_2012_0
