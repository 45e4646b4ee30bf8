#pragma once
// An ordered list of property keys and their values that owns every value it holds.

#include <windows.h>

#include <propidl.h>
#include <string>
#include <vector>

namespace shellext
{

class PropertyValues
{
public:
    PropertyValues() = default;
    PropertyValues(const PropertyValues&) = delete;
    PropertyValues& operator=(const PropertyValues&) = delete;
    PropertyValues(PropertyValues&& other) noexcept;
    PropertyValues& operator=(PropertyValues&& other) noexcept;
    ~PropertyValues();

    // Each returns false (and adds nothing) when memory runs out.
    [[nodiscard]] bool AddText(const PROPERTYKEY& key, const std::wstring& text);
    [[nodiscard]] bool AddTexts(const PROPERTYKEY& key, const std::vector<std::wstring>& texts);
    [[nodiscard]] bool AddFileTime(const PROPERTYKEY& key, const FILETIME& time);
    [[nodiscard]] bool AddDouble(const PROPERTYKEY& key, double value);
    [[nodiscard]] bool AddUInt32(const PROPERTYKEY& key, ULONG value);

    size_t Count() const noexcept { return entries_.size(); }
    const PROPERTYKEY& KeyAt(size_t index) const noexcept { return entries_[index].key; }
    // Null when the key has no value.
    const PROPVARIANT* Find(const PROPERTYKEY& key) const noexcept;

private:
    struct Entry
    {
        PROPERTYKEY key;
        PROPVARIANT value;
    };
    [[nodiscard]] bool Add(const PROPERTYKEY& key, PROPVARIANT& value);
    void Clear() noexcept;

    std::vector<Entry> entries_;
};

} // namespace shellext
