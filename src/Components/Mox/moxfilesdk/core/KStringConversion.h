#pragma once
// Text conversions between UTF-16, UTF-8 and the system's ANSI code page.
//
// Each takes NUL-terminated text and sets *out to a NUL-terminated copy allocated with MoxAlloc,
// which the caller releases with MoxFree. *out is null for a null input or when the allocation
// fails. Characters the target cannot hold are replaced as the platform's converters do.

namespace moxsdk_2012_0
{

void Utf8ToWide(const char* utf8, char16_t** out);
void WideToUtf8(const char16_t* wide, char** out);
void WideToAnsi(const char16_t* wide, char** out);
void AnsiToWide(const char* ansi, char16_t** out);
void AnsiToUtf8(const char* ansi, char** out);
void Utf8ToAnsi(const char* utf8, char** out);

} // namespace moxsdk_2012_0
