#pragma once
// Owner of an open registry key.

#include <windows.h>

#include <utility>

namespace shellext
{

class RegistryKey
{
public:
    RegistryKey() noexcept = default;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    RegistryKey(RegistryKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
    RegistryKey& operator=(RegistryKey&& other) noexcept
    {
        if (this != &other)
        {
            Close();
            key_ = std::exchange(other.key_, nullptr);
        }
        return *this;
    }
    ~RegistryKey() { Close(); }

    void Close() noexcept
    {
        if (key_)
            RegCloseKey(std::exchange(key_, nullptr));
    }
    HKEY Get() const noexcept { return key_; }
    HKEY* Put() noexcept
    {
        Close();
        return &key_;
    }

    LSTATUS Open(HKEY root, const wchar_t* path, REGSAM access) noexcept
    {
        return RegOpenKeyExW(root, path, 0, access, Put());
    }
    LSTATUS Create(HKEY root, const wchar_t* path, REGSAM access) noexcept
    {
        return RegCreateKeyExW(root, path, 0, nullptr, 0, access, nullptr, Put(), nullptr);
    }

private:
    HKEY key_ = nullptr;
};

// Reads a text value (REG_SZ, or REG_EXPAND_SZ expanded) into buffer, NUL-terminated;
// byteCapacity bounds what is read. Any other type, or a value that does not fit, fails.
inline LSTATUS ReadTextValue(HKEY key, const wchar_t* valueName, wchar_t* buffer,
                             DWORD byteCapacity) noexcept
{
    DWORD size = byteCapacity;
    return RegGetValueW(key, nullptr, valueName, RRF_RT_REG_SZ, nullptr, buffer, &size);
}

} // namespace shellext
