/*
 * Keeps each property as a key and a PROPVARIANT it owns. Each Add helper builds the variant,
 * copying strings into CoTaskMem so PropVariantClear can free them, then hands it to Add, which
 * either stores it or clears it. Clear frees every variant before dropping the entries, and moves
 * leave the source empty, so no variant is freed twice.
 */
#include "PropertyValues.h"

#include <climits>
#include <cwchar>
#include <new>
#include <propkeydef.h>
#include <utility>

namespace shellext
{
namespace
{

wchar_t* NewTaskText(const std::wstring& text) noexcept
{
    // Counts the terminator: "abc" needs 4 units, 8 bytes.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
    if (copy)
        std::wmemcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

} // namespace

PropertyValues::PropertyValues(PropertyValues&& other) noexcept
    : entries_(std::exchange(other.entries_, {}))
{
}

PropertyValues& PropertyValues::operator=(PropertyValues&& other) noexcept
{
    if (this != &other)
    {
        Clear();
        entries_ = std::exchange(other.entries_, {});
    }
    return *this;
}

PropertyValues::~PropertyValues()
{
    Clear();
}

void PropertyValues::Clear() noexcept
{
    for (Entry& entry : entries_)
        PropVariantClear(&entry.value);
    entries_.clear();
}

bool PropertyValues::Add(const PROPERTYKEY& key, PROPVARIANT& value)
{
    try
    {
        // The entry takes the variant bitwise, and the list then owns its memory.
        entries_.push_back(Entry{key, value});
        return true;
    }
    catch (const std::bad_alloc&)
    {
        // On failure the variant is freed here, so nothing the caller allocated leaks.
        PropVariantClear(&value);
        return false;
    }
}

bool PropertyValues::AddText(const PROPERTYKEY& key, const std::wstring& text)
{
    PROPVARIANT value{};
    value.pwszVal = NewTaskText(text);
    if (!value.pwszVal)
        return false;
    value.vt = VT_LPWSTR;
    return Add(key, value);
}

// The mingw-w64 headers lack InitPropVariantFromStringVector; the value is built as it would.
bool PropertyValues::AddTexts(const PROPERTYKEY& key, const std::vector<std::wstring>& texts)
{
    PROPVARIANT value{};
    value.vt = VT_VECTOR | VT_LPWSTR;
    // Keeps the element byte count from overflowing.
    if (texts.size() > ULONG_MAX / sizeof(LPWSTR))
        return false;
    value.calpwstr.pElems = static_cast<LPWSTR*>(CoTaskMemAlloc(texts.size() * sizeof(LPWSTR) + 1));
    if (!value.calpwstr.pElems)
        return false;
    for (const std::wstring& text : texts)
    {
        wchar_t* copy = NewTaskText(text);
        if (!copy)
        {
            // cElems counts only the copies stored so far, so the clear frees exactly those and
            // the array.
            PropVariantClear(&value);
            return false;
        }
        // The count grows only after a copy is stored.
        value.calpwstr.pElems[value.calpwstr.cElems++] = copy;
    }
    return Add(key, value);
}

// Wine's propsys lacks InitPropVariantFromFileTime.
bool PropertyValues::AddFileTime(const PROPERTYKEY& key, const FILETIME& time)
{
    PROPVARIANT value{};
    value.vt = VT_FILETIME;
    value.filetime = time;
    return Add(key, value);
}

bool PropertyValues::AddDouble(const PROPERTYKEY& key, double number)
{
    PROPVARIANT value{};
    value.vt = VT_R8;
    value.dblVal = number;
    return Add(key, value);
}

bool PropertyValues::AddUInt32(const PROPERTYKEY& key, ULONG number)
{
    PROPVARIANT value{};
    value.vt = VT_UI4;
    value.ulVal = number;
    return Add(key, value);
}

const PROPVARIANT* PropertyValues::Find(const PROPERTYKEY& key) const noexcept
{
    for (const Entry& entry : entries_)
        if (IsEqualPropertyKey(entry.key, key))
            return &entry.value;
    return nullptr;
}

} // namespace shellext
