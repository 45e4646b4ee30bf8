/*
 * COM helpers for this module. ComPtr owns exactly one reference: it cannot be copied, a move
 * hands the pointer over and leaves the source null, and Reset releases at most once.
 * QueryInterfaceFromTable answers QueryInterface from a static table of IID and pointer-getter
 * pairs. The first match wins, and every interface it hands out gets its AddRef before it is
 * returned.
 */
#pragma once
// Small COM helpers: an owning interface pointer and a table-driven QueryInterface.

#include <windows.h>

#include <unknwn.h>
#include <utility>

namespace shellext
{

template <class Interface> class ComPtr
{
public:
    ComPtr() noexcept = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    // The source is left null, so its destructor releases nothing.
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        // Guards self-move; without it Reset would release the pointer about to be kept.
        if (this != &other)
        {
            Reset();
            pointer_ = std::exchange(other.pointer_, nullptr);
        }
        return *this;
    }
    ~ComPtr() { Reset(); }

    void Reset() noexcept
    {
        if (pointer_)
            std::exchange(pointer_, nullptr)->Release();
    }
    Interface* Get() const noexcept { return pointer_; }
    Interface* operator->() const noexcept { return pointer_; }
    explicit operator bool() const noexcept { return pointer_ != nullptr; }
    // Receives a new reference; whatever was held is released first.
    Interface** Put() noexcept
    {
        Reset();
        return &pointer_;
    }
    // For APIs that take void**, such as QueryInterface.
    void** PutVoid() noexcept { return reinterpret_cast<void**>(Put()); }

private:
    Interface* pointer_ = nullptr;
};

template <class Object> struct InterfaceEntry
{
    const IID* id;
    IUnknown* (*pointer)(Object&);
};

// Like QISearch: IUnknown answers with the first entry's pointer.
template <class Object, size_t N>
HRESULT QueryInterfaceFromTable(Object& object, const InterfaceEntry<Object> (&table)[N], REFIID id,
                                void** result) noexcept
{
    if (!result)
        return E_POINTER;
    const InterfaceEntry<Object>* found = nullptr;
    // Linear search in table order; a repeated IID is answered by its first entry.
    for (const auto& entry : table)
    {
        if (IsEqualIID(*entry.id, id))
        {
            found = &entry;
            break;
        }
    }
    if (!found && IsEqualIID(id, IID_IUnknown))
        found = &table[0];
    if (!found)
    {
        *result = nullptr;
        return E_NOINTERFACE;
    }
    IUnknown* answer = found->pointer(object);
    // The caller gets its own reference, which it must release.
    answer->AddRef();
    *result = answer;
    return S_OK;
}

} // namespace shellext
