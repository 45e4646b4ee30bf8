/*
 * Checks the rules of FormatWide, AppendWide and HResultFromWin32 against tables of cases. Each
 * FormatWide case starts from a buffer filled with '#', so a rejected call can be told from one
 * that wrote text. A cut text must still end in a terminator, and a rejected capacity must leave
 * the buffer as it was.
 */
#include "WideFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace shellext
{
namespace
{

// The HRESULT_FROM_WIN32 form of ERROR_INSUFFICIENT_BUFFER, returned when the text had to be cut.
const auto kInsufficientBuffer = static_cast<HRESULT>(0x8007007A);

struct FormatCase
{
    const char* name;
    size_t capacity;
    const wchar_t* argument;
    HRESULT expected;
    // Null also means the call must fail before it writes anything, which the '#' in the first
    // slot shows.
    const wchar_t* expectedText; // null: the buffer stays untouched
};

TEST(FormatWide, FollowsTheSafeStringRules)
{
    const FormatCase cases[] = {
        {"capacity 0", 0, L"abc", E_INVALIDARG, nullptr},
        {"capacity above the limit", kMaxFormatCapacity + 1, L"abc", E_INVALIDARG, nullptr},
        {"fits with room", 8, L"abc", S_OK, L"abc"},
        {"exactly capacity - 1", 4, L"abc", S_OK, L"abc"},
        {"one character more", 4, L"abcd", kInsufficientBuffer, L"abc"},
        {"capacity 1", 1, L"abc", kInsufficientBuffer, L""},
    };
    for (const auto& c : cases)
    {
        wchar_t buffer[16];
        // The '#' fill makes an untouched buffer visible: a call that writes even an empty string
        // leaves a terminator in slot 0 instead.
        std::fill(std::begin(buffer), std::end(buffer), L'#');
        // The larger capacities are never written beyond the text, so the small buffer holds.
        EXPECT_EQ(FormatWide(buffer, c.capacity, L"%ls", c.argument), c.expected) << c.name;
        if (c.expectedText)
            EXPECT_EQ(std::wstring(buffer), c.expectedText) << c.name;
        else
            EXPECT_EQ(buffer[0], L'#') << c.name;
    }
    // Pins the value of E_INVALIDARG that the rejected cases above compare against.
    EXPECT_EQ(E_INVALIDARG, static_cast<HRESULT>(0x80070057));
}

TEST(FormatWide, AppendCutsAndStaysTerminated)
{
    wchar_t buffer[6] = L"ab";
    EXPECT_EQ(AppendWide(buffer, 6, L"cd"), S_OK);
    // With capacity 6 and "abcd" already there, only "e" and a terminator fit, so the result is
    // "abcde" and the call reports the cut.
    EXPECT_EQ(AppendWide(buffer, 6, L"efgh"), kInsufficientBuffer);
    EXPECT_EQ(std::wstring(buffer), L"abcde");
}

// Zero gives S_OK, and a positive code keeps its low 16 bits under the Win32 facility: 0x12345
// becomes 0x80070000 | 0x2345. Negative values pass through unchanged.
TEST(HResultFromWin32, MapsPositiveCodesOnly)
{
    const struct
    {
        LONG error;
        HRESULT expected;
    } cases[] = {
        {0, S_OK},
        {ERROR_FILE_NOT_FOUND, static_cast<HRESULT>(0x80070002)},
        {ERROR_ACCESS_DENIED, static_cast<HRESULT>(0x80070005)},
        {0x12345, static_cast<HRESULT>(0x80072345)},
        {-5, -5},
        {static_cast<LONG>(0x80004005), static_cast<HRESULT>(0x80004005)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HResultFromWin32(c.error), c.expected) << c.error;
}

} // namespace
} // namespace shellext
