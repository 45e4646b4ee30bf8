#pragma once
// One nesting level of a scene file's field tree as read from either encoding: its fields in
// first-seen order, each with its instances in file order, and the values of every instance.

#include "container/KMoxArrayStorage.h"
#include "container/KMoxLevelBuffer.h"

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
    // The instance's values are [firstValue, firstValue + valueCount) of the level's tables.
    std::uint32_t firstValue = 0;
    std::uint32_t valueCount = 0;
    std::uint32_t cursor = 0;
    // Binary: the value list; the level's offsets point at each value's type code in it.
    std::span<const std::uint8_t> valueList;
    // Where the nested block starts (0: none) and, binary, where the record ends.
    std::uint64_t blockOffset = 0;
    std::uint64_t blockEnd = 0;
    // The decoded elements of each array (and ASCII raw) value read from this instance, by
    // value index; they stay while the level is read.
    std::vector<std::pair<std::uint32_t, KMoxArrayStorage>> decoded;
    KMoxArrayStorage& DecodedStorage(std::uint32_t valueIndex)
    {
        for (auto& entry : decoded)
            if (entry.first == valueIndex)
                return entry.second;
        return decoded.emplace_back(valueIndex, KMoxArrayStorage()).second;
    }
};

struct KMoxField
{
    std::string name;
    std::vector<KMoxFieldInstance> instances;
    std::uint32_t nextInstance = 0;
};

struct KMoxTextSlice
{
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

class KMoxLevel
{
public:
    const KMoxField* Find(std::string_view name) const;
    KMoxField* Find(std::string_view name);
    // Index of the field of that name, -1 when absent.
    int IndexOf(std::string_view name) const;
    // Adds a new instance to the field of that name, creating the field when it is new.
    KMoxFieldInstance& AddInstance(std::string_view name);

    std::vector<KMoxField>& Fields() { return fields_; }
    const std::vector<KMoxField>& Fields() const { return fields_; }

    // The instance BeginField made current, none after EndField.
    KMoxFieldInstance* CurrentInstance();
    void SetCurrent(int field, int instance)
    {
        currentField_ = field;
        currentInstance_ = instance;
    }
    int CurrentField() const { return currentField_; }
    void ClearCurrentInstance() { currentInstance_ = -1; }
    void Rewind();

    // Binary: offset of each value's type code within its instance's value list.
    std::vector<std::uint32_t> valueOffsets;

    // ASCII: the level's text (entities already replaced in the values), one slice of it per
    // value, whether each value was quoted, and the block of each array value.
    std::string text;
    std::vector<KMoxTextSlice> valueTexts;
    std::vector<bool> quoted;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> arrayBlocks;
    std::uint64_t ArrayBlockOf(std::uint32_t valueIndex) const;

    KMoxLevelBuffer buffer;

private:
    struct NameHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const
        {
            return std::hash<std::string_view>{}(s);
        }
    };
    // Small levels are searched in order; larger ones get an index.
    static constexpr std::size_t kIndexThreshold = 8;

    std::vector<KMoxField> fields_;
    std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>> index_;
    int currentField_ = -1;
    int currentInstance_ = -1;
};

} // namespace moxsdk_2012_0
