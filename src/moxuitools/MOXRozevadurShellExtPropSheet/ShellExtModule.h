#pragma once
// Module-wide state of the property-sheet extension: the instance handle, the lock count
// that DllCanUnloadNow reads, and the one class the module serves.

#include <windows.h>

namespace shellext
{

// {64DB7BB6-9F31-41B7-802E-F6ED28F6497A}
inline constexpr CLSID kHandlerClassId = {
    0x64DB7BB6, 0x9F31, 0x41B7, {0x80, 0x2E, 0xF6, 0xED, 0x28, 0xF6, 0x49, 0x7A}};

HINSTANCE ModuleInstance();
void LockModule();
void UnlockModule();
LONG ModuleLockCount();

} // namespace shellext
