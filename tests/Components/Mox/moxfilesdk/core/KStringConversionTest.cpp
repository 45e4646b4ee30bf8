/*
 * Tests the six conversions between UTF-8, UTF-16 and the platform ANSI code page. Each conversion
 * writes a newly allocated buffer through an out pointer; the Convert helper calls it and hands
 * the buffer to a unique_ptr that releases it with MoxFree. The ANSI cases run only when the
 * system code page is Windows-1252, because their expected bytes assume that page.
 */
#include "core/KStringConversion.h"

#include "core/MoxMemory.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace moxsdk_2012_0;

namespace
{

// Deleter so each converted buffer is released with MoxFree once its comparison is done.
struct MoxFreer
{
    void operator()(void* p) const { MoxFree(p); }
};

template <typename In, typename Out>
std::unique_ptr<Out, MoxFreer> Convert(void (*f)(In, Out**), In in)
{
    Out sentinel{}; // a non-null start shows that the function sets the output
    Out* out = &sentinel;
    f(in, &out);
    return std::unique_ptr<Out, MoxFreer>(out);
}

// Turns a null result into "<null>" so a failed conversion shows in the message instead of being
// read through a null pointer.
std::u16string Wide(const std::unique_ptr<char16_t, MoxFreer>& p)
{
    return p ? std::u16string(p.get()) : u"<null>";
}

std::string Narrow(const std::unique_ptr<char, MoxFreer>& p)
{
    return p ? std::string(p.get()) : "<null>";
}

// Probes the platform's ANSI decoding with two high bytes whose Windows-1252 mapping is known.
bool AnsiIsWindows1252()
{
    return platform::AnsiToUtf16("\xE9\x80") == u"\u00E9\u20AC";
}

TEST(KStringConversion, NullInputGivesNullOutput)
{
    // A null source must yield a null result, not an empty string; the sentinel start proves the
    // function itself wrote the null.
    EXPECT_EQ(Convert(&Utf8ToWide, static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(Convert(&WideToUtf8, static_cast<const char16_t*>(nullptr)), nullptr);
    EXPECT_EQ(Convert(&WideToAnsi, static_cast<const char16_t*>(nullptr)), nullptr);
    EXPECT_EQ(Convert(&AnsiToWide, static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(Convert(&AnsiToUtf8, static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(Convert(&Utf8ToAnsi, static_cast<const char*>(nullptr)), nullptr);
}

// Each case converts both ways; a four-byte UTF-8 sequence maps to a surrogate pair, and an
// embedded NUL ends the input, so both directions give "ab".
TEST(KStringConversion, Utf8AndUtf16)
{
    const struct
    {
        const char* name;
        const char* utf8;
        const char16_t* utf16;
    } cases[] = {
        {"Empty", "", u""},
        {"Ascii", "Take 001", u"Take 001"},
        {"Latin",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         u"Gr\u00FC\u00DFe"},
        {"Euro", "\xE2\x82\xAC 5", u"\u20AC 5"},
        {"Surrogates", "\xF0\x9F\x8E\xAC", u"\U0001F3AC"},
        {"StopsAtNul", "ab\0cd", u"ab"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Wide(Convert(&Utf8ToWide, c.utf8)), c.utf16);
        EXPECT_EQ(Narrow(Convert(&WideToUtf8, c.utf16)), std::string(c.utf8));
    }
}

TEST(KStringConversion, BrokenUtf8IsReplacedWithinTheOutputSize)
{
    // Each invalid byte becomes its own U+FFFD, and the valid bytes on either side survive, giving
    // four characters.
    EXPECT_EQ(Wide(Convert(&Utf8ToWide, "a\xFF\xFE"
                                        "b")),
              u"a\uFFFD\uFFFDb");
}

// The same text is checked in all four directions, so direct ANSI conversions and those through
// UTF-8 must agree.
TEST(KStringConversion, AnsiCodePage)
{
    if (!AnsiIsWindows1252())
        GTEST_SKIP() << "the system's ANSI code page is not Windows-1252";
    const struct
    {
        const char* name;
        const char* ansi;
        const char16_t* utf16;
        const char* utf8;
    } cases[] = {
        {"Empty", "", u"", ""},
        {"Ascii", "Notepad", u"Notepad", "Notepad"},
        {"Latin", "caf\xE9", u"caf\u00E9", "caf\xC3\xA9"},
        {"HighRange", "\x80 \x99", u"\u20AC \u2122", "\xE2\x82\xAC \xE2\x84\xA2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Wide(Convert(&AnsiToWide, c.ansi)), c.utf16);
        EXPECT_EQ(Narrow(Convert(&WideToAnsi, c.utf16)), c.ansi);
        EXPECT_EQ(Narrow(Convert(&AnsiToUtf8, c.ansi)), c.utf8);
        EXPECT_EQ(Narrow(Convert(&Utf8ToAnsi, c.utf8)), c.ansi);
    }
}

TEST(KStringConversion, CharactersTheAnsiPageLacksBecomeQuestionMarks)
{
    if (!AnsiIsWindows1252())
        GTEST_SKIP() << "the system's ANSI code page is not Windows-1252";
    // Each character the page lacks becomes one '?', whether it arrives as one UTF-16 unit or as
    // three UTF-8 bytes.
    EXPECT_EQ(Narrow(Convert(&WideToAnsi, u"a\u65E5\u672Cb")), "a??b");
    EXPECT_EQ(Narrow(Convert(&Utf8ToAnsi, "a\xE6\x97\xA5\xE6\x9C\xAC"
                                          "b")),
              "a??b");
}

} // namespace
