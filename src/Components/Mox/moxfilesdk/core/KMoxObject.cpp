/*
 * Implements library objects as nodes in two graphs: a parent/child tree of objects and a chain of
 * defaults, both over a table of property records sorted by id. Reads go through FindRecord, which
 * searches this object's records and then each defaults object in turn. Writes go through
 * OwnRecord, which first copies an inherited record into this object. SetDefaults lists the object
 * among its defaults' dependents, while ReadThrough points at a shared shape without touching it;
 * defaultsListed_ tells the two apart in every detach path. Destroy unregisters from the host,
 * runs Destruct and then deletes.
 */
#include "core/KMoxObject.h"

#include "core/KMoxClassRegistry.h"
#include "core/KMoxNameIndex.h"
#include "core/KMoxObjectHost.h"
#include "core/KMoxObjectRef.h"
#include "core/KMoxPropertyRecord.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>
#include <string>

namespace moxsdk_2012_0
{

// Top-level property names of a shape and their ids.
struct KMoxPropertyNameIndex
{
    // Maps each top-level name to its property id; built once by IndexTopLevelNames and read by
    // the objects that read through this shape.
    KMoxNameIndex ids;
};

namespace
{

// Predicate for partition_point: true for records before id, which only works while records stay
// sorted by ascending id.
auto ById(std::int32_t id)
{
    return [id](const std::unique_ptr<KMoxPropertyRecord>& r) { return r->id < id; };
}

// First record whose id is not below id, or end; it is a binary search, and inserting at this
// position keeps the records sorted.
std::vector<std::unique_ptr<KMoxPropertyRecord>>::const_iterator
LowerBound(const std::vector<std::unique_ptr<KMoxPropertyRecord>>& records, std::int32_t id)
{
    return std::partition_point(records.begin(), records.end(), ById(id));
}

} // namespace

// Shares the object's weak cell, which the destructor clears, so the reference reads as none
// afterwards.
KMoxObjectRef::KMoxObjectRef(KMoxObject* object)
{
    if (object)
        cell_ = object->WeakCell();
}

KMoxObject::KMoxObject(std::string_view name) : name_(name), classId_(ClassId) {}

KMoxObject::~KMoxObject()
{
    // Detaches from children, parent, dependents and defaults so no other object keeps a pointer
    // to this one, then clears the weak cell so every KMoxObjectRef reads as none.
    DetachEverything();
    if (weakCell_)
        *weakCell_ = nullptr;
}

void KMoxObject::Destroy(bool recursive, bool dependents)
{
    // The host forgets the object before its destruct step runs and before it is freed.
    if (host_)
        host_->UnregisterObject(this);
    Destruct(recursive, dependents);
    // Objects are freed only here; the destructor is protected, so delete from outside the class
    // does not compile.
    delete this;
}

void KMoxObject::Destruct(bool recursive, bool dependents)
{
    // Takes the front each pass: DisconnectChild removes it from children_, so the loop ends once
    // every child is gone.
    while (!children_.empty())
    {
        KMoxObject* child = children_.front();
        DisconnectChild(child);
        if (recursive)
            child->Destroy(recursive, dependents);
    }
    // Both branches remove the front dependent from dependents_: Destroy through the dependent's
    // own detach, ReleaseFromDefaults by erasing itself, so the loop always makes progress.
    while (!dependents_.empty())
    {
        KMoxObject* dependent = dependents_.front();
        if (dependents)
            dependent->Destroy(recursive, dependents);
        else
            dependent->ReleaseFromDefaults();
    }
    // Clears what is left: the parent link, this object's place among its defaults' dependents,
    // and the instance count.
    DetachEverything();
}

void KMoxObject::DetachEverything()
{
    while (!children_.empty())
        DisconnectChild(children_.front());
    if (parent_)
        parent_->DisconnectChild(this);
    while (!dependents_.empty())
        dependents_.front()->ReleaseFromDefaults();
    // A shape read through never listed this object, so the object is erased from a dependents
    // list only when defaultsListed_ is set.
    if (defaults_ && defaultsListed_)
        std::erase(defaults_->dependents_, this);
    defaults_ = nullptr;
    defaultsListed_ = true;
    // Lowers the instance count once; clearing countedClass_ makes a second call, as from the
    // destructor after Destruct, do nothing.
    if (countedClass_)
    {
        CountObjectInstance(countedClass_, false);
        countedClass_ = {};
    }
}

void KMoxObject::ConstructProperties(bool) {}

bool KMoxObject::OnPropertyChanging(const KMoxProperty&, const KMoxValue&)
{
    return true;
}

void KMoxObject::OnPropertyChanged(const KMoxProperty&) {}

KMoxObjectManager* KMoxObject::GetManager() const noexcept
{
    return host_ ? host_->GetObjectManager() : nullptr;
}

const std::shared_ptr<KMoxObject*>& KMoxObject::WeakCell()
{
    // Made on first request and kept for the object's life, so every reference to it shares one
    // cell.
    if (!weakCell_)
        weakCell_ = std::make_shared<KMoxObject*>(this);
    return weakCell_;
}

bool KMoxObject::ConnectChild(KMoxObject* child)
{
    if (!child || child == this)
        return false;
    // Walks up from this object: if child is an ancestor, connecting it would close a loop, so it
    // is refused.
    for (const KMoxObject* a = parent_; a; a = a->parent_)
        if (a == child)
            return false;
    // Already a child here: nothing to do, and no duplicate enters children_.
    if (child->parent_ == this)
        return true;
    // An object has one parent, so it leaves its old one first.
    if (child->parent_)
        child->parent_->DisconnectChild(child);
    children_.push_back(child);
    child->parent_ = this;
    return true;
}

bool KMoxObject::DisconnectChild(KMoxObject* child)
{
    // Refuses an object that is not this one's child, so children_ and each child's parent_ stay
    // in step.
    if (!child || child->parent_ != this)
        return false;
    std::erase(children_, child);
    child->parent_ = nullptr;
    return true;
}

KMoxObject* KMoxObject::GetChildObject(std::int32_t index) const noexcept
{
    return index >= 0 && static_cast<std::size_t>(index) < children_.size()
               ? children_[static_cast<std::size_t>(index)]
               : nullptr;
}

// Property table.

std::int32_t KMoxObject::NextPropertyId() noexcept
{
    // Ids are unique in the process, so an object and its defaults never mean different
    // properties by one id. 0 is the object root. Objects are made on many threads at once.
    static std::atomic<std::int32_t> next{0};
    // Compare-exchange loop: after INT32_MAX the next id is 1, skipping the root's 0. Example:
    // current 41 gives 42; current 2147483647 gives 1.
    std::int32_t current = next.load(std::memory_order_relaxed);
    std::int32_t following = 0;
    do
        following = current == std::numeric_limits<std::int32_t>::max() ? 1 : current + 1;
    while (!next.compare_exchange_weak(current, following, std::memory_order_relaxed));
    return following;
}

const KMoxPropertyRecord* KMoxObject::FindRecord(std::int32_t id) const noexcept
{
    // Searches this object's sorted records, then each object along the defaults chain; the
    // nearest holder wins, so a record this object owns hides the inherited one. Example: an
    // object owning id 7 over defaults also holding 7 returns its own.
    for (const KMoxObject* o = this; o; o = o->defaults_)
    {
        const auto it = LowerBound(o->records_, id);
        if (it != o->records_.end() && (*it)->id == id)
            return it->get();
    }
    return nullptr;
}

KMoxPropertyRecord* KMoxObject::InsertOwnRecord(std::unique_ptr<KMoxPropertyRecord> record)
{
    // An object over defaults owns the records it changes, usually a few at once: room for
    // them is set aside with the first rather than grown one at a time.
    constexpr std::size_t kFirstRecords = 16;
    if (records_.empty())
        records_.reserve(kFirstRecords);
    // Inserting at the lower bound keeps records_ sorted; callers insert only ids this object does
    // not hold yet.
    const auto it = LowerBound(records_, record->id);
    return records_.insert(it, std::move(record))->get();
}

KMoxPropertyRecord* KMoxObject::OwnRecord(std::int32_t id)
{
    const auto it = LowerBound(records_, id);
    if (it != records_.end() && (*it)->id == id)
        return it->get();
    // Copy-on-write: an inherited record is copied into this object so that a change never reaches
    // the defaults.
    const KMoxPropertyRecord* inherited = defaults_ ? defaults_->FindRecord(id) : nullptr;
    std::unique_ptr<KMoxPropertyRecord> own;
    if (inherited)
    {
        own = std::make_unique<KMoxPropertyRecord>(*inherited);
        own->flags &= 0xFFFFu; // the defaults' marks are theirs
    }
    else if (id == 0)
        own = std::make_unique<KMoxPropertyRecord>();
    else
        return nullptr;
    return InsertOwnRecord(std::move(own));
}

bool KMoxObject::HoldsPropertyRecord(std::int32_t propertyId) const noexcept
{
    const auto it = LowerBound(records_, propertyId);
    return it != records_.end() && (*it)->id == propertyId;
}

std::size_t KMoxObject::GetOwnPropertyRecordCount() const noexcept
{
    // The root record (id 0) holds the top-level list, not a property, so it is not counted.
    return records_.size() - (HoldsPropertyRecord(0) ? 1 : 0);
}

bool KMoxObject::IndexTopLevelNames() noexcept
{
    const KMoxPropertyRecord* root = FindRecord(0);
    if (!root)
        return false;
    try
    {
        // The whole index is built before it replaces topLevelNames_, so a bad_alloc leaves any
        // previous index in place.
        auto index = std::make_unique<KMoxPropertyNameIndex>();
        for (std::int32_t childId : root->children)
            if (const KMoxPropertyRecord* child = FindRecord(childId))
                index->ids.Add(child->name.View(), childId); // the first of a name wins
        topLevelNames_ = std::move(index);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

KMoxProperty KMoxObject::FindChildByName(std::int32_t parentId,
                                         std::string_view name) const noexcept
{
    // An object that reads its top-level list through an indexed shape has the shape's
    // properties under the shape's names: names never change once made.
    if (parentId == 0 && !defaultsListed_ && defaults_ && defaults_->topLevelNames_ &&
        !HoldsPropertyRecord(0))
    {
        std::int32_t id = 0;
        return defaults_->topLevelNames_->ids.Find(name, id)
                   ? KMoxProperty(const_cast<KMoxObject*>(this), id)
                   : KMoxProperty();
    }
    // Otherwise a linear scan of the parent's children; the first child with that name is
    // returned.
    const KMoxPropertyRecord* parent = FindRecord(parentId);
    if (!parent)
        return {};
    for (std::int32_t childId : parent->children)
    {
        const KMoxPropertyRecord* child = FindRecord(childId);
        if (child && child->name.View() == name)
            return KMoxProperty(const_cast<KMoxObject*>(this), childId);
    }
    return {};
}

KMoxProperty KMoxObject::FindProperty(std::string_view path) const noexcept
{
    // Each pass resolves one level from the root. Example: "A|B" finds A among the top level, then
    // B under A; a missing level gives an empty handle.
    std::int32_t current = 0;
    while (true)
    {
        const auto bar = path.find('|');
        const KMoxProperty found = FindChildByName(current, path.substr(0, bar));
        if (!found || bar == std::string_view::npos)
            return found;
        current = found.GetId();
        path.remove_prefix(bar + 1);
    }
}

std::int32_t KMoxObject::GetPropertyCount() const noexcept
{
    const KMoxPropertyRecord* root = FindRecord(0);
    return root ? static_cast<std::int32_t>(root->children.size()) : 0;
}

KMoxProperty KMoxObject::GetProperty(std::int32_t index) const noexcept
{
    const KMoxPropertyRecord* root = FindRecord(0);
    if (!root || index < 0 || static_cast<std::size_t>(index) >= root->children.size())
        return {};
    return KMoxProperty(const_cast<KMoxObject*>(this),
                        root->children[static_cast<std::size_t>(index)]);
}

bool KMoxObject::SetDefaults(KMoxObject* defaults)
{
    // Setting the current defaults again is a no-op and keeps the records this object holds.
    if (defaults == defaults_)
        return true;
    // Refuses when this object already lies on the new defaults' chain, which would make
    // FindRecord loop. Example: B takes its defaults from A, so A cannot then take them from B.
    for (const KMoxObject* o = defaults; o; o = o->defaults_)
        if (o == this)
            return false;
    if (!defaults)
    {
        ReleaseFromDefaults();
        return true;
    }
    if (defaults_ && defaultsListed_)
        std::erase(defaults_->dependents_, this);
    // Drops every record this object held, the root included, so it reads only the new defaults
    // until ConstructProperties adds what they lack.
    records_.clear();
    defaults_ = defaults;
    defaultsListed_ = true;
    defaults->dependents_.push_back(this);
    ConstructProperties(false);
    return true;
}

void KMoxObject::ReleaseFromDefaults()
{
    KMoxObject* old = defaults_;
    if (!old)
        return;
    // Keep what was read through the old defaults' own layer, then read through theirs.
    for (const auto& record : old->records_)
        if (!HoldsPropertyRecord(record->id))
        {
            auto copy = std::make_unique<KMoxPropertyRecord>(*record);
            // The upper 16 flag bits are old's set-here marks; copies start unmarked.
            copy->flags &= 0xFFFFu;
            InsertOwnRecord(std::move(copy));
        }
    if (defaultsListed_)
        std::erase(old->dependents_, this);
    // Moves up one level. Example: A over B over C becomes A over C, now holding B's own records
    // wherever A held none.
    defaults_ = old->defaults_;
    defaultsListed_ = true;
    if (defaults_)
        defaults_->dependents_.push_back(this);
}

void KMoxObject::ReadThrough(const KMoxObject& shape) noexcept
{
    // The current defaults, if listed, forget this object; a shape was never told of it.
    if (defaults_ && defaultsListed_)
        std::erase(defaults_->dependents_, this);
    records_.clear();
    // Never written through: OwnRecord copies a record before anything changes it.
    defaults_ = const_cast<KMoxObject*>(&shape);
    // With defaultsListed_ false, GetDefaults returns null and every detach path skips the shape's
    // dependents list.
    defaultsListed_ = false;
}

bool KMoxObject::ReadThroughClassShape()
{
    std::shared_ptr<const KMoxObject> shape = GetClassId().GetShape();
    if (!shape)
        return false;
    // Reads through the new shape before classShape_ lets go of any earlier one, so defaults_
    // never points at a freed shape.
    ReadThrough(*shape);
    classShape_ = std::move(shape);
    return true;
}

bool KMoxObject::Copy(const KMoxObject& source)
{
    if (&source == this)
        return false;
    name_ = source.name_;
    // The fast path copies only source's changed records; otherwise the tree is rebuilt by name.
    if (!CopyChangesOfSameShape(source))
        CopyPropertyTree(source, 0, 0);
    return true;
}

// A fresh object reading through the shape that source reads through needs only the records
// source has changed to read as source does, when source kept the shape's structure.
bool KMoxObject::CopyChangesOfSameShape(const KMoxObject& source)
{
    const KMoxObject* shape = ReadThroughShape();
    // Only for a fresh object: this one must hold no records and have no dependents that read
    // them.
    if (!shape || shape != source.ReadThroughShape() || !records_.empty() || !dependents_.empty())
        return false;
    for (const auto& record : source.records_)
        if (record->id == 0 || !shape->FindRecord(record->id))
            return false;
    // Source's records are already sorted by id, so appending copies keeps records_ sorted.
    records_.reserve(source.records_.size());
    for (const auto& record : source.records_)
    {
        auto copy = std::make_unique<KMoxPropertyRecord>(*record);
        copy->flags &= 0xFFFFu; // source's marks are source's
        records_.push_back(std::move(copy));
    }
    return true;
}

void KMoxObject::CopyPropertyTree(const KMoxObject& source, std::int32_t sourceParent,
                                  std::int32_t targetParent)
{
    const KMoxPropertyRecord* parent = source.FindRecord(sourceParent);
    if (!parent)
        return;
    // Copied because Create and OwnRecord change this object's records, which source may itself
    // read through its defaults.
    const std::vector<std::int32_t> children = parent->children;
    for (std::int32_t childId : children)
    {
        const KMoxPropertyRecord* from = source.FindRecord(childId);
        if (!from)
            continue;
        KMoxProperty target = FindChildByName(targetParent, from->name.View());
        // A same-named child of another type is skipped together with its subtree.
        if (target && target.GetDataType() != from->type)
            continue;
        if (!target)
        {
            const KMoxProperty parentHandle(this, targetParent);
            target =
                targetParent == 0
                    ? KMoxProperty::Create(*this, from->name.View(), from->type, {}, false)
                    : KMoxProperty::Create(parentHandle, from->name.View(), from->type, {}, false);
            if (!target)
                continue;
        }
        // The target becomes this object's own record, so copied values never land in a defaults
        // object.
        KMoxPropertyRecord* to = OwnRecord(target.GetId());
        to->label = from->label;
        to->value = from->value;
        // Keeps this object's set-here marks (upper 16 bits) and takes source's flag values (lower
        // 16).
        to->flags = (to->flags & 0xFFFF0000u) | (from->flags & 0xFFFFu);
        to->enumItems = from->enumItems;
        to->limits = from->limits ? std::make_unique<KMoxPropertyLimits>(*from->limits) : nullptr;
        // Recurses with the matched ids, so source's child and its counterpart here become the
        // parents of the next level.
        CopyPropertyTree(source, childId, target.GetId());
    }
}

} // namespace moxsdk_2012_0
