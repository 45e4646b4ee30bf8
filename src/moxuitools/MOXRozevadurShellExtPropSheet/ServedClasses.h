#pragma once
// The one table of the classes the module serves: what DllGetClassObject hands out and what
// registration writes and removes for each.

#include <windows.h>

#include <span>

namespace shellext
{

// The key that makes the shell use a class, apart from its CLSID key.
struct ShellHook
{
    HKEY root;
    // Formatted with two texts: the key of the file type (the ProgID that .mox names, or .mox
    // itself) when underFileType, the extension otherwise; then the class id.
    const wchar_t* keyFormat;
    bool underFileType;
    // The hook key's default value; null for the class id. A key whose name does not hold the
    // class id is shared with whatever else registers there, so removal deletes it only while
    // its value still names this class.
    const wchar_t* value;
};

struct ServedClass
{
    const CLSID* id;
    const wchar_t* description;
    HRESULT (*create)(REFIID id, void** result) noexcept;
    ShellHook hook;
};

std::span<const ServedClass> ServedClasses();
// Null for a class the module does not serve.
const ServedClass* FindServedClass(REFCLSID id);

} // namespace shellext
