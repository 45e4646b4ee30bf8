/*
 * Bounded wide-string formatting and appending, built on the CRT formatter and strsafe.
 */
#include "WideFormat.h"

#include <cstdarg>
#include <cstdio>
// FormatWide is the bounded formatter itself, so it needs the raw one.
#define STRSAFE_NO_DEPRECATE
#include <strsafe.h>

namespace shellext
{

HRESULT FormatWide(wchar_t* buffer, size_t capacity, const wchar_t* format, ...)
{
    if (capacity == 0 || capacity > kMaxFormatCapacity || !buffer)
        return E_INVALIDARG;
    // One slot is kept for the terminator, because _vsnwprintf leaves it off when output fills the
    // count exactly or runs over. Capacity 5 gives room 4: "abcd" gets its NUL at index 4, while
    // "abcde" is cut to "abcd" and reported as too small.
    const size_t room = capacity - 1;
    va_list arguments;
    va_start(arguments, format);
    const int written = _vsnwprintf(buffer, room, format, arguments);
    va_end(arguments);
    if (written < 0 || static_cast<size_t>(written) > room)
    {
        buffer[room] = L'\0';
        return STRSAFE_E_INSUFFICIENT_BUFFER;
    }
    if (static_cast<size_t>(written) == room)
        buffer[room] = L'\0';
    return S_OK;
}

HRESULT AppendWide(wchar_t* buffer, size_t capacity, const wchar_t* text)
{
    return StringCchCatW(buffer, capacity, text);
}

} // namespace shellext
