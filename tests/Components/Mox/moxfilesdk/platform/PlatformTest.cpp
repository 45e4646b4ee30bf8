/*
 * Tests the platform layer: UTF-8, UTF-16 and ANSI text conversion, file operations with UTF-8
 * names, local time, threads and module loading. Each text case pairs a byte string with its
 * expected UTF-16 form, and conversion must hold both ways.
 */
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

using namespace moxsdk_2012_0;

namespace
{
struct TextCase
{
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

class Utf8RoundTrip : public ::testing::TestWithParam<TextCase>
{
};

// The case must convert to the UTF-16 text, back to the same bytes, and be reported valid.
TEST_P(Utf8RoundTrip, ConvertsBothWays)
{
    const auto& c = GetParam();
    EXPECT_EQ(platform::Utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(platform::Utf16ToUtf8(c.utf16), c.utf8);
    EXPECT_TRUE(platform::IsValidUtf8(c.utf8));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8RoundTrip,
    ::testing::Values(TextCase{"Empty", "", u""}, TextCase{"Ascii", "Take 001", u"Take 001"},
                      TextCase{"Latin",
                               "Gr\xC3\xBC\xC3\x9F"
                               "e",
                               u"Gr\u00FC\u00DFe"},
                      TextCase{"ThreeBytes", "\xE2\x82\xAC", u"\u20AC"},
                      TextCase{"Surrogates", "\xF0\x9F\x8E\xAC", u"\U0001F3AC"},
                      TextCase{"LongMixed",
                               "1234567\xC3\xBC"
                               "89abcdefgh\xE2\x82\xAC",
                               u"1234567\u00FC89abcdefgh\u20AC"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each invalid byte becomes one U+FFFD. For example, the truncated tail in "a\xE2\x82" gives two
// replacement characters, one per leftover byte. Every case must also be reported invalid on all
// platforms.
TEST(PlatformText, BrokenUtf8IsReplacedByteForByte)
{
    struct Case
    {
        const char* what;
        std::string input;
        std::u16string expected;
    } cases[] = {
        {"lone continuation byte", "a\x80z", u"a\uFFFDz"},
        {"truncated sequence at end", "a\xE2\x82", u"a\uFFFD\uFFFD"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        // Plain text is passed over eight bytes at a time: what breaks after it still counts.
        {"broken after a run of plain text", "plain text!\x80", u"plain text!\uFFFD"},
        {"truncated after eight plain bytes", "12345678\xE2\x82", u"12345678\uFFFD\uFFFD"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(platform::IsValidUtf8(c.input));
        // Windows replaces whole broken sequences differently from byte-wise replacement;
        // only the POSIX side promises this exact shape.
#ifndef _WIN32
        EXPECT_EQ(platform::Utf8ToUtf16(c.input), c.expected);
#endif
    }
}

// On POSIX, the ANSI conversion follows Windows-1252 both ways, and a character outside it becomes
// "?". Windows only checks that plain ASCII survives the round trip.
TEST(PlatformText, AnsiIsWindows1252)
{
    const std::string ansi = "Caf\xE9 \x80 \x93quoted\x94";
    const std::u16string wide = u"Caf\u00E9 \u20AC \u201Cquoted\u201D";
#ifndef _WIN32
    EXPECT_EQ(platform::AnsiToUtf16(ansi), wide);
    EXPECT_EQ(platform::Utf16ToAnsi(wide), ansi);
    EXPECT_EQ(platform::Utf16ToAnsi(u"\u4E2D"), "?");
#else
    // Wine's default ANSI code page is 1252 as well, but a real system may differ.
    EXPECT_EQ(platform::Utf16ToAnsi(platform::AnsiToUtf16("plain")), "plain");
#endif
}

// A file with a non-ASCII name in the current directory is written as 6 bytes and cut to 4. Stat
// must report that size; then the file is renamed, removed, and must be gone from both names.
TEST(PlatformFiles, OpenStatRenameRemoveWithUtf8Names)
{
    const std::string dir = platform::CurrentDirectory();
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(platform::IsAbsolutePath(dir));
    const std::string name = dir + platform::PathSeparator() + "mox-platform-\xC3\xBC.tmp";
    const std::string renamed = name + ".2";
    {
        auto file = platform::OpenFile(name, "wb");
        ASSERT_TRUE(file);
        ASSERT_EQ(std::fwrite("abcdef", 1, 6, file.get()), 6u);
        EXPECT_TRUE(platform::TruncateFile(file.get(), 4));
    }
    EXPECT_EQ(platform::StatFile(name).size, 4u);
    EXPECT_FALSE(platform::StatFile(name).isDirectory);
    ASSERT_TRUE(platform::RenameFile(name, renamed));
    EXPECT_FALSE(platform::StatFile(name).exists);
    EXPECT_TRUE(platform::RemoveFile(renamed));
    EXPECT_FALSE(platform::StatFile(renamed).exists);
    EXPECT_FALSE(platform::OpenFile(renamed, "rb"));
}

TEST(PlatformClock, LocalTimeIsPlausible)
{
    const auto t = platform::CurrentLocalTime();
    EXPECT_GE(t.year, 2020);
    EXPECT_TRUE(t.month >= 1 && t.month <= 12);
    EXPECT_TRUE(t.millisecond >= 0 && t.millisecond <= 999);
}

// A Thread takes one body at a time: Start fails while one is started and not yet joined, and
// after Join the thread is not running.
TEST(PlatformThread, RunsBodyAndJoins)
{
    std::atomic<int> value{0};
    platform::Thread worker;
    ASSERT_TRUE(worker.Start([&] { value = 42; }));
    EXPECT_FALSE(worker.Start([] {}));
    worker.Join();
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(value.load(), 42);
}

// A missing module loads as null, and a symbol lookup on a null module also gives null.
TEST(PlatformModules, MissingModuleGivesNull)
{
    EXPECT_EQ(platform::LoadModule("no-such-module-here.bin"), nullptr);
    EXPECT_EQ(platform::ModuleSymbol(nullptr, "CreateReader"), nullptr);
}
} // namespace
