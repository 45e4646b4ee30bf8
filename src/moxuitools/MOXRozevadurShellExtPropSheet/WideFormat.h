#pragma once
// Bounded UTF-16 text building with the rules of the Windows SDK's safe string functions,
// and the mapping of Win32 error codes to HRESULTs.

#include <windows.h>

namespace shellext
{

inline constexpr size_t kMaxFormatCapacity = 2147483647;

// StringCchPrintfW: E_INVALIDARG for a capacity of 0 or above kMaxFormatCapacity (buffer
// untouched); STRSAFE_E_INSUFFICIENT_BUFFER with the cut text NUL-terminated when it does
// not fit. Use %ls for UTF-16 arguments.
HRESULT FormatWide(wchar_t* buffer, size_t capacity, const wchar_t* format, ...);

// StringCchCatW: appends as much as fits and keeps the buffer NUL-terminated.
HRESULT AppendWide(wchar_t* buffer, size_t capacity, const wchar_t* text);

// HRESULT_FROM_WIN32: 0 and below stay, a positive code becomes 0x8007xxxx.
constexpr HRESULT HResultFromWin32(LONG error)
{
    return error <= 0 ? static_cast<HRESULT>(error)
                      : static_cast<HRESULT>((static_cast<unsigned long>(error) & 0x0000FFFFu) |
                                             0x80070000u);
}

} // namespace shellext
