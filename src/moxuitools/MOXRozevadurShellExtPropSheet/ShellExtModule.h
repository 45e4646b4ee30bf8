#pragma once
// Module-wide state of the shell extension: the instance handle, the lock count that
// DllCanUnloadNow reads, and the ids of the classes the module serves (ServedClasses.h).

#include <windows.h>

namespace shellext
{

// {64DB7BB6-9F31-41B7-802E-F6ED28F6497A}: the property-sheet handler.
inline constexpr CLSID kHandlerClassId = {
    0x64DB7BB6, 0x9F31, 0x41B7, {0x80, 0x2E, 0xF6, 0xED, 0x28, 0xF6, 0x49, 0x7A}};
// {BCCD8B6F-8C35-42E9-A6C4-637BC6C972D0}: the property handler.
inline constexpr CLSID kPropertyHandlerClassId = {
    0xBCCD8B6F, 0x8C35, 0x42E9, {0xA6, 0xC4, 0x63, 0x7B, 0xC6, 0xC9, 0x72, 0xD0}};
// {AB5263D0-9501-4889-A1CD-0AABC130D3AE}: the thumbnail handler.
inline constexpr CLSID kThumbnailHandlerClassId = {
    0xAB5263D0, 0x9501, 0x4889, {0xA1, 0xCD, 0x0A, 0xAB, 0xC1, 0x30, 0xD3, 0xAE}};

HINSTANCE ModuleInstance();
void LockModule();
void UnlockModule();
LONG ModuleLockCount();

} // namespace shellext
