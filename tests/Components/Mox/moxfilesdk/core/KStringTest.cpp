/*
 * Tests KString, a byte string with a small inline buffer, through tables of cases grouped by
 * construction, storage, appending, access, comparison, search, replacement, extraction and
 * tokenising. Many checks compare Data() with Str().data(), which holds only while Data() points
 * into the same storage Str() exposes; copies, moves, swaps, clears and replacements are each
 * checked to keep that true. Positions past the end and lengths that cannot fit are expected to
 * throw std::out_of_range and std::length_error with fixed messages.
 */
#include "core/KString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using namespace moxsdk_2012_0;

namespace
{

// True when Data() points inside the KString object itself, that is, when the text sits in the
// inline buffer rather than on the heap.
bool StoredInside(const KString& s)
{
    const auto* begin = reinterpret_cast<const char*>(&s);
    return s.Data() >= begin && s.Data() < begin + sizeof(KString);
}

TEST(KStringConstruction, GivesTheExpectedText)
{
    // A null pointer, with or without a length, builds an empty string; an explicit length keeps
    // embedded NULs, so ("ab\0cd", 4) holds a, b, NUL, c; floats and doubles print with six
    // decimals.
    const struct
    {
        const char* name;
        KString value;
        std::string expected;
    } cases[] = {
        {"Default", KString(), ""},
        {"NullCString", KString(static_cast<const char*>(nullptr)), ""},
        {"CString", KString("Take 001"), "Take 001"},
        {"CStringStopsAtNul", KString("ab\0cd"), "ab"},
        {"ExplicitLengthKeepsNul", KString("ab\0cd", 4), std::string("ab\0c", 4)},
        {"NullWithLength", KString(nullptr, 5), ""},
        {"RepeatedChar", KString('*', 3), "***"},
        {"StringView", KString(std::string_view("view")), "view"},
        {"Int", KString(-42), "-42"},
        {"Float", KString(1.5f), "1.500000"},
        {"Double", KString(2.25), "2.250000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.Str(), c.expected);
        EXPECT_EQ(c.value.Length(), c.expected.size());
        EXPECT_EQ(c.value.IsEmpty(), c.expected.empty());
        // Even empty or null-built strings must give a non-null buffer with a terminator at
        // Length().
        ASSERT_NE(c.value.Data(), nullptr);
        EXPECT_EQ(c.value.Data()[c.value.Length()], '\0');
    }
}

// The most negative double prints without an exponent: a sign, 309 integer digits, a point and six
// decimals make 317 characters, so formatting must not cut it short.
TEST(KStringConstruction, LargestDoublesPrintInFull)
{
    const KString printed(-1.7976931348623157e308);
    EXPECT_EQ(printed.Length(), 317u);
    EXPECT_EQ(printed.Left(4), "-179");
    EXPECT_EQ(printed.Right(7), ".000000");
}

TEST(KStringConstruction, AssignmentFormsReplaceTheText)
{
    // Starts on the heap, so each assignment below replaces heap-held text.
    KString s("old text that is long enough for the heap");
    s = "abc";
    EXPECT_EQ(s, "abc");
    s = 'x';
    EXPECT_EQ(s, "x");
    s = 7;
    EXPECT_EQ(s, "7");
    s = 0.5f;
    EXPECT_EQ(s, "0.500000");
    s = -2.5;
    EXPECT_EQ(s, "-2.500000");
    // A null pointer clears the text and still leaves a terminator in place.
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(*s.Data(), '\0');
    s = "self";
    // Assigning from the string's own Data() must read the source before the old text is replaced.
    s = s.Data();
    EXPECT_EQ(s, "self");
}

TEST(KStringStorage, GrowingPastFifteenCharactersMovesToTheHeap)
{
    // Fifteen characters plus the terminator fill the inline buffer; the sixteenth moves the text
    // to the heap, so a pointer taken from Data() before growth is no longer the string's storage.
    KString s('x', 15);
    EXPECT_TRUE(StoredInside(s));
    const char* inlinePointer = s.Data();
    s += 'y';
    EXPECT_FALSE(StoredInside(s));
    EXPECT_NE(s.Data(), inlinePointer);
    EXPECT_EQ(s, std::string(15, 'x') + "y");
}

// Covers every mix of inline and heap storage, because swapping or moving inline text must copy
// its bytes, not its pointer, or Data() would point into the other object.
TEST(KStringStorage, CopiesMovesAndSwapsKeepDataPointersOwnTheirText)
{
    const struct
    {
        const char* name;
        std::string a;
        std::string b;
    } cases[] = {
        {"ShortShort", "one", "two"},
        {"ShortLong", "one", std::string(40, 'L')},
        {"LongLong", std::string(20, 'A'), std::string(30, 'B')},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KString a(c.a);
        KString b(c.b);
        a.Swap(b);
        EXPECT_EQ(a.Str(), c.b);
        EXPECT_EQ(b.Str(), c.a);
        EXPECT_EQ(a.Data(), a.Str().data());
        EXPECT_EQ(b.Data(), b.Str().data());

        KString copy(a);
        // A copy owns its own buffer, so appending to it leaves the source unchanged.
        EXPECT_NE(copy.Data(), a.Data());
        copy += "!";
        EXPECT_EQ(a.Str(), c.b);

        KString moved(std::move(copy));
        EXPECT_EQ(moved.Str(), c.b + "!");
        EXPECT_EQ(moved.Data(), moved.Str().data());
        // A moved-from string is empty and still consistent, so it can be reused, as the move
        // assignment below does.
        EXPECT_TRUE(copy.IsEmpty()); // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(copy.Data(), copy.Str().data());

        copy = std::move(moved);
        EXPECT_EQ(copy.Str(), c.b + "!");
        EXPECT_EQ(copy.Data(), copy.Str().data());
        EXPECT_EQ(moved.Data(), moved.Str().data()); // NOLINT(bugprone-use-after-move)
    }
}

// Clear empties the text but keeps the heap allocation, so Str().capacity() does not change.
TEST(KStringStorage, ClearKeepsCapacity)
{
    KString s(std::string(100, 'c'));
    const auto capacity = s.Str().capacity();
    s.Clear();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.Str().capacity(), capacity);
    EXPECT_EQ(s.Data(), s.Str().data());
}

TEST(KStringAppend, PlusAndPlusEqualAgree)
{
    // operator+ builds a new string and leaves abc unchanged; numbers append in the same form
    // their constructors print, e.g. 0.25f becomes 0.250000.
    const KString abc("abc");
    const struct
    {
        const char* name;
        KString sum;
        const char* expected;
    } cases[] = {
        {"KString", abc + KString("de"), "abcde"},
        {"CString", abc + "de", "abcde"},
        {"NullCString", abc + static_cast<const char*>(nullptr), "abc"},
        {"Char", abc + 'd', "abcd"},
        {"Int", abc + 7, "abc7"},
        {"NegativeInt", abc + -12, "abc-12"},
        {"Float", abc + 0.25f, "abc0.250000"},
        {"Double", abc + 2.5, "abc2.500000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.sum, c.expected);
    }
    EXPECT_EQ(abc, "abc");

    KString s("abc");
    s += KString("de");
    s += "f";
    s += 'g';
    s += 1;
    s += 0.5f;
    s += 2.5;
    EXPECT_EQ(s, "abcdefg10.5000002.500000");
    // Appending a string to itself must read the source before the buffer grows, doubling the
    // text.
    s += s;
    EXPECT_EQ(s, "abcdefg10.5000002.500000abcdefg10.5000002.500000");
}

// AssignPrefix and AppendPrefix read up to max bytes and stop early at a NUL; with max 3 the
// unterminated array is read exactly to its end and no further, and a null text adds nothing.
TEST(KStringAppend, PrefixFormsTakeAtMostTheGivenLength)
{
    const char unterminated[3] = {'x', 'y', 'z'};
    const struct
    {
        const char* name;
        const char* text;
        std::uint64_t max;
        const char* expected;
    } cases[] = {
        {"Shorter", "abcdef", 3, "abc"},
        {"Longer", "abc", 10, "abc"},
        {"Zero", "abc", 0, ""},
        {"Null", nullptr, 4, ""},
        {"NotTerminatedWithinMax", unterminated, 3, "xyz"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KString assigned("old");
        assigned.AssignPrefix(c.text, c.max);
        EXPECT_EQ(assigned, c.expected);
        KString appended("<");
        appended.AppendPrefix(c.text, c.max);
        EXPECT_EQ(appended, std::string("<") + c.expected);
    }
}

TEST(KStringAccess, CharAtAndPointerAt)
{
    const KString s("MOX");
    EXPECT_EQ(s.CharAt(1), 'O');
    EXPECT_EQ(s.PointerAt(1), s.Data() + 1);
    // PointerAt accepts the length itself and then points at the terminator.
    EXPECT_EQ(*s.PointerAt(3), '\0');
    EXPECT_EQ(s.View(), "MOX");
}

// Bytes compare as unsigned, so 0xE9 sorts above 'z' (0x7A); a prefix is smaller than the longer
// string and null compares as empty. Each operator is checked against both a KString and a raw
// pointer.
TEST(KStringCompare, OrdersBytesAsUnsignedThenByLength)
{
    const struct
    {
        const char* name;
        KString a;
        const char* b;
        int sign;
    } cases[] = {
        {"Equal", "Model", "Model", 0},       {"CaseMatters", "Model", "MODEL", 1},
        {"PrefixIsSmaller", "ab", "abc", -1}, {"HighByteIsLarger", "\xE9", "z", 1},
        {"EmptyAndNull", "", nullptr, 0},     {"NonEmptyAndNull", "a", nullptr, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const KString b(c.b);
        const int compare = c.a.Compare(c.b);
        EXPECT_EQ((compare > 0) - (compare < 0), c.sign);
        EXPECT_EQ(c.a == b, c.sign == 0);
        EXPECT_EQ(c.a != b, c.sign != 0);
        EXPECT_EQ(c.a < b, c.sign < 0);
        EXPECT_EQ(c.a <= b, c.sign <= 0);
        EXPECT_EQ(c.a > b, c.sign > 0);
        EXPECT_EQ(c.a >= b, c.sign >= 0);
        EXPECT_EQ(c.a == c.b, c.sign == 0);
        EXPECT_EQ(c.a != c.b, c.sign != 0);
        EXPECT_EQ(c.a < c.b, c.sign < 0);
        EXPECT_EQ(c.a <= c.b, c.sign <= 0);
        EXPECT_EQ(c.a > c.b, c.sign > 0);
        EXPECT_EQ(c.a >= c.b, c.sign >= 0);
    }
}

// Only ASCII letters are folded, so 0xE9 and 0xC9 still differ by their raw values; the shorter
// "MOD" is below "model" once folded, while operator== stays case sensitive.
TEST(KStringCompare, CompareNoCaseFoldsAsciiLettersOnly)
{
    const struct
    {
        const char* name;
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"Folded", "Model", "MODEL", 0}, {"Ordered", "apple", "BANANA", -1},
        {"Shorter", "MOD", "model", -1}, {"NonAsciiUnfolded", "\xE9", "\xC9", 1},
        {"Null", "", nullptr, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int r = KString(c.a).CompareNoCase(c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
    EXPECT_FALSE(KString("Model") == "MODEL");
}

// Positions are zero-based and a start past the end gives npos; an empty set for FindAnyOf finds
// nothing, and "abab" searched for ab from 1 finds the second copy at 2.
TEST(KStringSearch, FindsOrGivesNotFound)
{
    const struct
    {
        const char* name;
        std::uint64_t found;
        std::uint64_t expected;
    } cases[] = {
        {"Find", KString("Velmora MOX Binary  ").Find("Binary"), 12},
        {"FindMissing", KString("MOX").Find("Binary"), KString::npos},
        {"FindFromStart", KString("abab").Find("ab", 1), 2},
        {"FindStartBeyond", KString("abab").Find("ab", 9), KString::npos},
        {"FindChar", KString("a|b|c").FindChar('|'), 1},
        {"FindCharFrom", KString("a|b|c").FindChar('|', 2), 3},
        {"FindCharMissing", KString("abc").FindChar('|'), KString::npos},
        {"FindLastChar", KString("a|b|c").FindLastChar('|'), 3},
        {"FindLastCharMissing", KString("abc").FindLastChar('|'), KString::npos},
        {"FindAnyOf", KString("path/to\\file").FindAnyOf("\\/"), 4},
        {"FindAnyOfFrom", KString("path/to\\file").FindAnyOf("\\/", 5), 7},
        {"FindAnyOfNone", KString("abc").FindAnyOf(""), KString::npos},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.found, c.expected);
    }
    // npos truncated to 32 bits reads as -1, so code that keeps positions in an int32 can still
    // test for -1.
    EXPECT_EQ(static_cast<std::int32_t>(KString("MOX").Find("Binary")), -1);
}

TEST(KStringReplace, ReplacesAsAsked)
{
    // Picks ReplaceFirst, ReplaceAll or ReplaceChar; each returns true only when it changed the
    // text.
    enum class Op
    {
        First,
        All,
        Char
    };
    // ReplaceAll resumes after each inserted text, so a to aa in aba gives aabaa instead of
    // looping, and aa to a in aaaa gives aa because replaced text is not rescanned. An empty
    // pattern changes nothing and returns false, a null replacement acts as empty, and
    // ReplaceFirst from 2 skips the dot at index 1.
    const struct
    {
        const char* name;
        Op op;
        const char* text;
        const char* find;
        const char* with;
        std::uint64_t start;
        bool result;
        const char* expected;
    } cases[] = {
        {"AllGrowingDoesNotLoop", Op::All, "aba", "a", "aa", 0, true, "aabaa"},
        {"AllShrinking", Op::All, "aaaa", "aa", "a", 0, true, "aa"},
        {"AllNothingFound", Op::All, "xyz", "q", "r", 0, false, "xyz"},
        {"AllRemovesAtStart", Op::All, "abc", "a", "", 0, true, "bc"},
        {"AllEmptyPattern", Op::All, "abc", "", "x", 0, false, "abc"},
        {"AllNullReplacement", Op::All, "a-b-c", "-", nullptr, 0, true, "abc"},
        {"FirstOnly", Op::First, "a.b.c", ".", "::", 0, true, "a::b.c"},
        {"FirstFromStart", Op::First, "a.b.c", ".", "::", 2, true, "a.b::c"},
        {"FirstMissing", Op::First, "abc", "x", "y", 0, false, "abc"},
        {"FirstEmptyPattern", Op::First, "abc", "", "y", 0, false, "abc"},
        {"Char", Op::Char, "a/b/c", "/", "\\", 0, true, "a\\b\\c"},
        {"CharMissing", Op::Char, "abc", "/", "\\", 0, false, "abc"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KString s(c.text);
        bool result = false;
        switch (c.op)
        {
        case Op::First:
            result = s.ReplaceFirst(c.find, c.with, c.start);
            break;
        case Op::All:
            result = s.ReplaceAll(c.find, c.with);
            break;
        case Op::Char:
            // ReplaceChar uses only the first character of find and of with.
            result = s.ReplaceChar(c.find[0], c.with[0]);
            break;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(s, c.expected);
        EXPECT_EQ(s.Data(), s.Str().data());
    }
}

// The replacement points into the string being edited: replacing a with "ab" gives abb, so the
// replacement must be read before the buffer changes.
TEST(KStringReplace, ReplacementMayComeFromTheStringItself)
{
    KString s("ab");
    s.ReplaceAll("a", s.Data());
    EXPECT_EQ(s, "abb");
}

// Counts past the end, npos included, are clamped to what remains, and a start equal to the length
// gives an empty string.
TEST(KStringExtract, MidLeftRight)
{
    const KString s("Velmora");
    const struct
    {
        const char* name;
        KString value;
        const char* expected;
    } cases[] = {
        {"Mid", s.Mid(2, 3), "lmo"},
        {"MidCountPastEnd", s.Mid(4, 100), "ora"},
        {"MidHugeCount", s.Mid(1, KString::npos), "elmora"},
        {"MidToEnd", s.Mid(3), "mora"},
        {"MidAtLength", s.Mid(7), ""},
        {"Left", s.Left(3), "Vel"},
        {"LeftPastEnd", s.Left(50), "Velmora"},
        {"Right", s.Right(3), "ora"},
        {"RightPastEnd", s.Right(50), "Velmora"},
        {"RightZero", s.Right(0), ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, c.expected);
    }
}

// A start past the length, 4 in a three-character string, throws instead of clamping.
TEST(KStringExtract, MidBeyondTheLengthIsAnError)
{
    try
    {
        static_cast<void>(KString("abc").Mid(4, 1));
        FAIL() << "no exception";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "invalid string position");
    }
}

TEST(KStringExtract, TooLongIsALengthError)
{
    // Runs make and returns the length_error message, or "no exception" so a missing throw shows
    // as a mismatch.
    const auto tooLong = [](auto make)
    {
        try
        {
            make();
        }
        catch (const std::length_error& e)
        {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    EXPECT_EQ(tooLong([] { static_cast<void>(KString('x', KString::npos)); }), "string too long");
    EXPECT_EQ(tooLong([] { static_cast<void>(KString("abc", KString::npos)); }), "string too long");
    EXPECT_EQ(tooLong([] { static_cast<void>(KString("ab").Padded(0, KString::npos, '*')); }),
              "string too long");
}

// Trimmed's mode 0 trims the end, 1 the start and 2 both, taking any white space but not inner
// blanks. Padded's mode 0 pads behind, 1 in front and 2 on both sides with the odd extra behind,
// so "ab" to width 5 gets one star in front and two behind. A smaller width cuts from the right
// and an unknown mode only cuts. Upper and Lower change ASCII letters only.
TEST(KStringExtract, TrimmedAndPadded)
{
    const struct
    {
        const char* name;
        KString value;
        const char* expected;
    } cases[] = {
        {"TrimTrailing", KString("  x  ").Trimmed(0), "  x"},
        {"TrimLeading", KString("  x  ").Trimmed(1), "x  "},
        {"TrimBoth", KString("  x  ").Trimmed(2), "x"},
        {"TrimAllBlank0", KString("   ").Trimmed(0), ""},
        {"TrimAllBlank1", KString("   ").Trimmed(1), ""},
        {"TrimAllBlank2", KString("   ").Trimmed(2), ""},
        {"TrimOtherWhiteSpace", KString("\t\r\n x\v\f").Trimmed(2), "x"},
        {"TrimKeepsInnerBlanks", KString(" a b ").Trimmed(2), "a b"},
        {"PadBehind", KString("ab").Padded(0, 4, '*'), "ab**"},
        {"PadInFront", KString("ab").Padded(1, 4, '*'), "**ab"},
        {"PadCentreEven", KString("ab").Padded(2, 6, '*'), "**ab**"},
        {"PadCentreOdd", KString("ab").Padded(2, 5, '*'), "*ab**"},
        {"PadCuts", KString("ab").Padded(2, 1, '*'), "a"},
        {"PadUnknownModeOnlyCuts", KString("abc").Padded(7, 5, '*'), "abc"},
        {"PadUnknownModeCuts", KString("abc").Padded(7, 2, '*'), "ab"},
        {"Upper", KString("Mox-7 \xE9").Upper(), "MOX-7 \xE9"},
        {"Lower", KString("Mox-7 \xC9").Lower(), "mox-7 \xC9"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, c.expected);
    }
}

// Empty tokens between adjacent separators are not counted, so ",a,,b;" has two tokens; null
// separators make the whole string one token, and an index outside 0 to count - 1, including -1,
// gives an empty string.
TEST(KStringTokens, RunsOfSeparatorsCountOnce)
{
    const struct
    {
        const char* name;
        const char* text;
        const char* separators;
        std::vector<std::string> tokens;
    } cases[] = {
        {"LeadingAndTrailing", ",a,,b;", ",;", {"a", "b"}},
        {"Plain", "x y z", " ", {"x", "y", "z"}},
        {"OnlySeparators", ",,;", ",;", {}},
        {"Empty", "", ",", {}},
        {"NoSeparators", "abc", nullptr, {"abc"}},
        {"NoSeparatorFound", "abc", ",", {"abc"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const KString s(c.text);
        ASSERT_EQ(s.TokenCount(c.separators), static_cast<int>(c.tokens.size()));
        for (std::size_t i = 0; i < c.tokens.size(); ++i)
            EXPECT_EQ(s.Token(static_cast<int>(i), c.separators), c.tokens[i]);
        EXPECT_TRUE(s.Token(static_cast<int>(c.tokens.size()), c.separators).IsEmpty());
        EXPECT_TRUE(s.Token(-1, c.separators).IsEmpty());
    }
}

} // namespace
