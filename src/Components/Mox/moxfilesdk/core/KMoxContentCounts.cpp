/*
 * Stores each item as a heap-owned KString pointer in names_ beside its count in counts_; the two
 * arrays stay the same length and share indexes. Copying rebuilds the list item by item through
 * AppendItem, and Clear deletes the strings before emptying both arrays.
 */
#include "core/KMoxContentCounts.h"

#include "core/MoxMemory.h"

#include <memory>
#include <new>

namespace moxsdk_2012_0
{

// Members start empty, so the assignment below has nothing to free and only appends copies.
KMoxContentCounts::KMoxContentCounts(const KMoxContentCounts& other)
{
    *this = other;
}

KMoxContentCounts& KMoxContentCounts::operator=(const KMoxContentCounts& other)
{
    if (this == &other)
        return *this;
    Clear();
    for (std::int32_t i = 0; i < other.ItemCount(); ++i)
        AppendItem(other.names_[i]->View(), other.counts_[i]);
    return *this;
}

KMoxContentCounts::~KMoxContentCounts()
{
    Clear();
}

bool KMoxContentCounts::ItemAt(std::int32_t index, KString& name, std::int32_t& count) const
{
    if (index < 0 || index >= ItemCount())
        return false;
    name = *names_[index];
    count = counts_[index];
    return true;
}

bool KMoxContentCounts::ItemAt(std::int32_t index, std::string_view& name,
                               std::int32_t& count) const
{
    if (index < 0 || index >= ItemCount())
        return false;
    name = names_[index]->View();
    count = counts_[index];
    return true;
}

std::int32_t KMoxContentCounts::AppendItem(std::string_view name, std::int32_t count)
{
    return InsertItem(ItemCount(), name, count);
}

std::int32_t KMoxContentCounts::InsertItem(std::int32_t position, std::string_view name,
                                           std::int32_t count)
{
    // Both arrays get their room first, so that neither insertion below can fail and the two
    // never differ in length.
    if (!names_.EnsureRoomForOne() || !counts_.EnsureRoomForOne())
        return -1;
    if (!MoxAllocationAllowed(sizeof(KString)))
        return -1;
    // The name is copied into its own heap string, so the caller's view need not outlive the call.
    std::unique_ptr<KString> copy(new (std::nothrow) KString(name));
    if (!copy)
        return -1;
    const std::int32_t at = names_.Insert(position, copy.release());
    // The count goes in at the index names_ actually used, so both entries of an item always share
    // one position.
    counts_.Insert(at, count);
    return at;
}

void KMoxContentCounts::Clear() noexcept
{
    // Names are owned through raw pointers, so each one is deleted before the array forgets it.
    for (KString* name : names_)
        delete name;
    names_.Clear();
    counts_.Clear();
}

} // namespace moxsdk_2012_0
