#pragma once
// One nesting level of a scene file's field tree as read from either encoding: its fields in
// first-seen order, each with its instances in file order, and the values of every instance.

#include "container/internal/KMoxArrayStorage.h"
#include "container/internal/KMoxLevelBuffer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace moxsdk_2012_0
{

struct KMoxFieldInstance
{
    // Where the nested block starts; 0 when there is none.
    std::uint64_t blockOffset = 0;
    // The instance's values are [firstValue, firstValue + valueCount) of the level's tables.
    std::uint32_t firstValue = 0;
    std::uint32_t valueCount = 0;
    std::uint32_t cursor = 0;
    // Binary: index of the instance's record in the level's record table.
    std::uint32_t record = 0;
};

// What a binary instance needs beyond the shared part: its value list (the level's offsets
// point at each value's type code in it) and where its record ends.
struct KMoxBinaryRecord
{
    const std::uint8_t* listData = nullptr;
    std::uint32_t listLength = 0;
    std::uint64_t end = 0;

    std::span<const std::uint8_t> ValueList() const { return {listData, listLength}; }
};

// A field's instances in file order. Nearly every field of a level has a single one, which
// is kept in place: a vector for it cost an allocation for each field read.
class KMoxInstanceList
{
public:
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    KMoxFieldInstance& operator[](std::size_t i) { return i == 0 ? first_ : more_[i - 1]; }
    const KMoxFieldInstance& operator[](std::size_t i) const
    {
        return i == 0 ? first_ : more_[i - 1];
    }
    KMoxFieldInstance& front() { return first_; }
    const KMoxFieldInstance& front() const { return first_; }
    KMoxFieldInstance& back() { return (*this)[size_ - 1]; }
    const KMoxFieldInstance& back() const { return (*this)[size_ - 1]; }
    KMoxFieldInstance& emplace_back()
    {
        if (size_++ == 0)
            return first_ = KMoxFieldInstance{};
        // A field with a second instance usually has several (property entries, takes).
        constexpr std::size_t kFirstMore = 7;
        if (more_.empty())
            more_.reserve(kFirstMore);
        return more_.emplace_back();
    }

    template <class List, class Instance> class Iterator
    {
    public:
        Iterator(List& list, std::size_t at) : list_(&list), at_(at) {}
        Instance& operator*() const { return (*list_)[at_]; }
        Iterator& operator++()
        {
            ++at_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

    private:
        List* list_;
        std::size_t at_;
    };
    Iterator<KMoxInstanceList, KMoxFieldInstance> begin() { return {*this, 0}; }
    Iterator<KMoxInstanceList, KMoxFieldInstance> end() { return {*this, size_}; }
    Iterator<const KMoxInstanceList, const KMoxFieldInstance> begin() const { return {*this, 0}; }
    Iterator<const KMoxInstanceList, const KMoxFieldInstance> end() const { return {*this, size_}; }

private:
    KMoxFieldInstance first_{};
    std::vector<KMoxFieldInstance> more_;
    std::size_t size_ = 0;
};

struct KMoxField
{
    KMoxField() = default;
    explicit KMoxField(std::string_view fieldName) : name(fieldName) {}

    std::string name;
    KMoxInstanceList instances;
    std::uint32_t nextInstance = 0;
};

struct KMoxTextSlice
{
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// Where each value of an ASCII level lies in the level's text. The values are stored one right
// after the other, so a start per value (and the end of the last) tells every slice.
class KMoxValueTexts
{
public:
    KMoxTextSlice operator[](std::uint32_t index) const
    {
        const std::uint32_t end = index + 1 < starts_.size() ? starts_[index + 1] : end_;
        return {starts_[index], end - starts_[index]};
    }
    std::size_t size() const { return starts_.size(); }
    std::size_t capacity() const { return starts_.capacity(); }
    void reserve(std::size_t count) { starts_.reserve(count); }
    void clear()
    {
        starts_.clear();
        end_ = 0;
    }
    // Each slice must start where the previous one ended.
    void push_back(KMoxTextSlice slice)
    {
        starts_.push_back(slice.offset);
        end_ = slice.offset + slice.length;
    }

private:
    std::vector<std::uint32_t> starts_;
    std::uint32_t end_ = 0;
};

class KMoxLevel
{
public:
    const KMoxField* Find(std::string_view name) const;
    KMoxField* Find(std::string_view name);
    // Index of the field of that name, -1 when absent. Inline: every field read asks.
    int IndexOf(std::string_view name) const
    {
        if (fields_.size() > kIndexThreshold)
            return IndexedOf(name);
        // Lengths and first bytes tell most names apart before a comparison of the whole.
        for (std::size_t i = 0; i < fields_.size(); ++i)
        {
            const std::string& field = fields_[i].name;
            if (field.size() == name.size() &&
                (name.empty() || (field[0] == name[0] && field.compare(name) == 0)))
                return static_cast<int>(i);
        }
        return -1;
    }
    // Adds a new instance to the field of that name, creating the field when it is new; gives
    // the field's index.
    int AddInstance(std::string_view name);

    std::vector<KMoxField>& Fields() { return fields_; }
    const std::vector<KMoxField>& Fields() const { return fields_; }

    // The instance BeginField made current, none after EndField.
    KMoxFieldInstance* CurrentInstance()
    {
        if (currentField_ < 0 || currentInstance_ < 0)
            return nullptr;
        KMoxField& field = fields_[static_cast<std::size_t>(currentField_)];
        if (static_cast<std::size_t>(currentInstance_) >= field.instances.size())
            return nullptr;
        return &field.instances[static_cast<std::size_t>(currentInstance_)];
    }
    void SetCurrent(int field, int instance)
    {
        currentField_ = field;
        currentInstance_ = instance;
    }
    int CurrentField() const { return currentField_; }
    void ClearCurrentInstance() { currentInstance_ = -1; }
    void Rewind();
    // Empties the level for another block, keeping the room it has.
    void Clear();
    // About how much memory the level holds, in use or as room.
    std::size_t HeldBytes() const;

    // Binary: offset of each value's type code within its instance's value list, and the
    // record of every instance in file order.
    std::vector<std::uint32_t> valueOffsets;
    std::vector<KMoxBinaryRecord> records;
    std::span<const std::uint8_t> ValueListOf(const KMoxFieldInstance& instance) const
    {
        return instance.record < records.size() ? records[instance.record].ValueList()
                                                : std::span<const std::uint8_t>();
    }
    std::uint64_t BlockEndOf(const KMoxFieldInstance& instance) const
    {
        return instance.record < records.size() ? records[instance.record].end : 0;
    }

    // ASCII: the level's values one after the other (entities already replaced), the slice of
    // each, whether each value was quoted, and the block of each array value.
    std::string text;
    KMoxValueTexts valueTexts;
    std::vector<bool> quoted;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> arrayBlocks;
    std::uint64_t ArrayBlockOf(std::uint32_t valueIndex) const;

    // The decoded elements of each array (and ASCII raw) value read from this level, by value
    // index; they stay while the level is read.
    KMoxArrayStorage& DecodedStorage(std::uint32_t valueIndex) { return decoded_[valueIndex]; }

    KMoxLevelBuffer buffer;

private:
    int IndexedOf(std::string_view name) const;

    struct NameHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const
        {
            return std::hash<std::string_view>{}(s);
        }
    };
    // Small levels are searched in order, which for a header's levels (up to a dozen or so
    // fields) costs less than keeping an index; larger ones get one.
    static constexpr std::size_t kIndexThreshold = 16;

    std::vector<KMoxField> fields_;
    std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>> index_;
    std::unordered_map<std::uint32_t, KMoxArrayStorage> decoded_;
    int currentField_ = -1;
    int currentInstance_ = -1;
};

} // namespace moxsdk_2012_0
