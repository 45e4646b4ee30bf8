#pragma once
// How many objects of each kind a scene file declares: an ordered list of (name, count) items
// in the order they were added; a name added twice makes two items.

#include "core/KMoxArray.h"
#include "core/KString.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace moxsdk_2012_0
{

class KMoxContentCounts
{
public:
    KMoxContentCounts() noexcept = default;
    KMoxContentCounts(const KMoxContentCounts& other);
    KMoxContentCounts& operator=(const KMoxContentCounts& other);
    virtual ~KMoxContentCounts();

    std::int32_t ItemCount() const noexcept { return counts_.Count(); }
    // For 0 <= index < ItemCount: the item's name and count, true; otherwise false with both
    // outputs untouched.
    bool ItemAt(std::int32_t index, KString& name, std::int32_t& count) const;
    // The same with the name as a view, valid while the item is.
    bool ItemAt(std::int32_t index, std::string_view& name, std::int32_t& count) const;
    // Appends a copy of the name and the count. Returns the item's index, or -1 (and the list
    // unchanged) when the list cannot grow.
    std::int32_t AppendItem(std::string_view name, std::int32_t count);
    // Inserts at min(position, ItemCount()) (a negative position counts as 0); the position
    // used, or -1 with the list unchanged.
    std::int32_t InsertItem(std::int32_t position, std::string_view name, std::int32_t count);
    // Destroys every item and releases both arrays.
    void Clear() noexcept;

    // Elements the arrays hold room for (4, 8, 16, ... once there is an item).
    std::size_t Capacity() const noexcept { return counts_.Capacity(); }

private:
    KMoxArray<KString*> names_; // owned
    KMoxArray<std::int32_t> counts_;
};

} // namespace moxsdk_2012_0
