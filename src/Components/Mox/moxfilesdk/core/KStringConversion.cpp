/*
 * Converts NUL-terminated text between UTF-8, UTF-16 and the ANSI code page by passing it to the
 * platform converters and copying the result into a block from MoxAlloc. Each public function
 * first checks its two pointers. It then runs the conversion inside Run, so that a std::bad_alloc
 * becomes a null result. Capacity sizes the copy from the input length times a factor chosen for
 * each direction, and CopyOut allocates that many units and cuts the text to fit, always leaving a
 * terminator.
 */
#include "core/KStringConversion.h"

#include "core/MoxMemory.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace moxsdk_2012_0
{

namespace
{

// Units for the text plus its NUL at `factor` output units per input unit; 0 when that
// overflows.
std::size_t Capacity(std::size_t inputLength, std::size_t factor) noexcept
{
    // The limit also divides by sizeof(char16_t), so the unit count can still be multiplied by the
    // unit size without passing SIZE_MAX. With factor 2 and 4 input units the result is (4 + 1) *
    // 2 = 10 units. An input at or past the limit gives 0.
    const std::size_t limit = SIZE_MAX / sizeof(char16_t) / factor;
    if (inputLength >= limit)
        return 0;
    return (inputLength + 1) * factor;
}

// Never writes past the block: text that would not fit is cut at its capacity.
template <typename Char> Char* CopyOut(std::basic_string_view<Char> text, std::size_t capacity)
{
    // Zero is how Capacity reports an overflowing size, so the caller gets a null result.
    if (capacity == 0)
        return nullptr;
    auto* block = static_cast<Char*>(MoxAlloc(capacity * sizeof(Char)));
    if (!block)
        return nullptr;
    // At most capacity - 1 units are copied, which keeps block[n] free for the terminator.
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(block, text.data(), n * sizeof(Char));
    block[n] = Char{};
    return block;
}

// The converters build their result in standard strings; running out of memory there is a
// failed allocation like any other.
template <typename Out, typename Convert> void Run(Out** out, Convert convert)
{
    // Only std::bad_alloc is caught, and *out is written on both paths.
    try
    {
        *out = convert();
    }
    catch (const std::bad_alloc&)
    {
        *out = nullptr;
    }
}

} // namespace

void Utf8ToWide(const char* utf8, char16_t** out)
{
    // With no place to report a result, the call does nothing at all.
    if (!out)
        return;
    if (!utf8)
    {
        *out = nullptr;
        return;
    }
    Run(out,
        [&]
        {
            const std::string_view in(utf8);
            const std::u16string wide = platform::Utf8ToUtf16(in);
            return CopyOut<char16_t>(wide, Capacity(in.size(), 1));
        });
}

void WideToUtf8(const char16_t* wide, char** out)
{
    if (!out)
        return;
    if (!wide)
    {
        *out = nullptr;
        return;
    }
    Run(out,
        [&]
        {
            const std::u16string_view in(wide);
            const std::string utf8 = platform::Utf16ToUtf8(in);
            // Eight output bytes are allowed per input UTF-16 unit, so 10 units give (10 + 1) * 8
            // = 88 bytes.
            return CopyOut<char>(utf8, Capacity(in.size(), 8));
        });
}

void WideToAnsi(const char16_t* wide, char** out)
{
    if (!out)
        return;
    if (!wide)
    {
        *out = nullptr;
        return;
    }
    Run(out,
        [&]
        {
            const std::u16string_view in(wide);
            const std::string ansi = platform::Utf16ToAnsi(in);
            return CopyOut<char>(ansi, Capacity(in.size(), 2));
        });
}

void AnsiToWide(const char* ansi, char16_t** out)
{
    if (!out)
        return;
    if (!ansi)
    {
        *out = nullptr;
        return;
    }
    Run(out,
        [&]
        {
            const std::string_view in(ansi);
            const std::u16string wide = platform::AnsiToUtf16(in);
            return CopyOut<char16_t>(wide, Capacity(in.size(), 1));
        });
}

void AnsiToUtf8(const char* ansi, char** out)
{
    if (!out)
        return;
    if (!ansi)
    {
        *out = nullptr;
        return;
    }
    Run(out,
        [&]
        {
            const std::string utf8 = platform::Utf16ToUtf8(platform::AnsiToUtf16(ansi));
            return CopyOut<char>(utf8, Capacity(utf8.size(), 1));
        });
}

void Utf8ToAnsi(const char* utf8, char** out)
{
    if (!out)
        return;
    if (!utf8)
    {
        *out = nullptr;
        return;
    }
    Run(out,
        [&]
        {
            const std::string_view in(utf8);
            const std::string ansi = platform::Utf16ToAnsi(platform::Utf8ToUtf16(in));
            return CopyOut<char>(ansi, Capacity(in.size(), 1));
        });
}

} // namespace moxsdk_2012_0
