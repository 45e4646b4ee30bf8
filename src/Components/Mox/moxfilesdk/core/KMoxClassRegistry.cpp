/*
 * Keeps every registered class record in one process-wide table: owned in a vector in registration
 * order, and found through a name map. Registration builds the record, moves it into the vector,
 * and then keys the map with a view of the record's own name, so no key points at caller memory.
 * The setters reach records through ids by casting away const, and unregistering destroys every
 * record at once.
 */
#include "core/KMoxClassRegistry.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace moxsdk_2012_0
{

namespace
{

struct ClassTable
{
    std::vector<std::unique_ptr<KMoxClassInfo>> classes;
    std::unordered_map<std::string_view, const KMoxClassInfo*> byName;
};

ClassTable& Table()
{
    static ClassTable table;
    return table;
}

KMoxClassInfo* Mutable(KMoxClassId id)
{
    // Records are only handed out as const through ids; the registry owns them.
    return const_cast<KMoxClassInfo*>(id.GetInfo());
}

} // namespace

KMoxClassId RegisterObjectClass(const KMoxClassDescription& description)
{
    const std::string_view name = description.name ? description.name : "";
    ClassTable& table = Table();
    // A null name arrives here as empty; a duplicate is refused rather than replacing the earlier
    // record.
    if (name.empty() || table.byName.contains(name))
        return {};
    auto info = std::make_unique<KMoxClassInfo>();
    info->className = name;
    info->parent = description.parent.GetInfo();
    info->constructor = description.constructor;
    info->fileTypeName = description.fileTypeName;
    info->fileSubTypeName = description.fileSubTypeName;
    info->objectNamePrefix = description.objectNamePrefix;
    const KMoxClassInfo* record = info.get();
    table.classes.push_back(std::move(info));
    // The record sits behind a unique_ptr, so this view stays valid when the vector reallocates.
    table.byName.emplace(record->className.View(), record);
    return KMoxClassId(record);
}

void UnregisterAllObjectClasses()
{
    ClassTable& table = Table();
    // The map is emptied first, so its keys never outlive the names they view.
    table.byName.clear();
    table.classes.clear();
}

KMoxClassId FindObjectClass(std::string_view name)
{
    const ClassTable& table = Table();
    const auto found = table.byName.find(name);
    return found == table.byName.end() ? KMoxClassId() : KMoxClassId(found->second);
}

std::size_t GetObjectClassCount()
{
    return Table().classes.size();
}

KMoxClassId GetObjectClassAt(std::size_t index)
{
    const ClassTable& table = Table();
    return index < table.classes.size() ? KMoxClassId(table.classes[index].get()) : KMoxClassId();
}

bool SetObjectClassConstructor(KMoxClassId classId, KMoxObjectConstructor constructor)
{
    if (!classId)
        return false;
    Mutable(classId)->constructor = constructor;
    return true;
}

bool SetObjectClassShape(KMoxClassId classId, std::shared_ptr<const KMoxObject> shape)
{
    if (!classId)
        return false;
    Mutable(classId)->shape = std::move(shape);
    return true;
}

bool AddObjectClassExtra(KMoxClassId classId, std::unique_ptr<KMoxClassExtra> extra)
{
    if (!classId || !extra)
        return false;
    Mutable(classId)->extraData.push_back(std::move(extra));
    return true;
}

void CountObjectInstance(KMoxClassId classId, bool created)
{
    if (!classId)
        return;
    std::atomic<std::uint32_t>& count = Mutable(classId)->instanceCount;
    if (created)
        ++count;
    else
    {
        std::uint32_t current = count.load();
        // Decrements only while the count is above zero, so an unmatched destroy cannot wrap it;
        // on a lost race compare_exchange_weak reloads current. Example: at 1, two threads
        // decrementing leave 0, and the loser stops on the reloaded 0.
        while (current > 0 && !count.compare_exchange_weak(current, current - 1))
        {
        }
    }
}

} // namespace moxsdk_2012_0
