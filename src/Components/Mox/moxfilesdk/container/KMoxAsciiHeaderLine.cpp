/*
 * Reads the first line of an ASCII scene file and turns its version into one number. The line must
 * be a semicolon, a product word, a dotted version with two or three parts, and then the words
 * "project file" in any case. The version becomes major*1000 + last digit of minor*100 + last two
 * digits of revision, so 7.5.12 gives 7512. A few two-part versions of one product are looked up
 * in a table instead.
 */
#include "container/internal/KMoxAsciiHeaderLine.h"

#include "container/internal/KMoxTextScanner.h"
#include "core/KString.h"

#include <cctype>

namespace moxsdk_2012_0
{

namespace
{

struct HeaderFields
{
    char comment = 0;
    std::string_view product;
    std::int32_t major = 0;
    char separator1 = 0;
    std::int32_t minor = 0;
    // Defaults to '.' so the two-part form, which never reads it, passes the separator check.
    char separator2 = '.';
    std::int32_t revision = 0;
    std::string_view word1;
    std::string_view word2;
};

// "%c %s %d%c%d%c%d %s %s" when withRevision, else "%c %s %d%c%d %s %s"; gives the number of
// items read, as sscanf does.
int Scan(std::string_view line, bool withRevision, HeaderFields& f)
{
    KMoxTextScanner s(line);
    int items = 0;
    if (!s.ReadChar(f.comment))
        return items;
    ++items;
    if (!s.ReadWord(f.product))
        return items;
    ++items;
    if (!s.ReadInt(f.major))
        return items;
    ++items;
    if (!s.ReadChar(f.separator1))
        return items;
    ++items;
    if (!s.ReadInt(f.minor))
        return items;
    ++items;
    if (withRevision)
    {
        if (!s.ReadChar(f.separator2))
            return items;
        ++items;
        if (!s.ReadInt(f.revision))
            return items;
        ++items;
    }
    if (!s.ReadWord(f.word1))
        return items;
    ++items;
    if (!s.ReadWord(f.word2))
        return items;
    return items + 1;
}

// With major 4 and minor 5 the table gives 4050, where the formula would give 4500.
std::optional<std::int32_t> CinetraVersion(std::int32_t major, std::int32_t minor)
{
    struct Row
    {
        std::int32_t major, minor, version;
    };
    static constexpr Row kRows[] = {{1, 5, 1000}, {2, 7, 2001}, {3, 0, 3000},
                                    {4, 0, 4000}, {4, 1, 4001}, {4, 5, 4050}};
    for (const Row& row : kRows)
        if (row.major == major && row.minor == minor)
            return row.version;
    return std::nullopt;
}

} // namespace

std::optional<std::int32_t> ParseAsciiHeaderLine(std::string_view line)
{
    HeaderFields f;
    bool twoNumbers = false;
    // The three-part form is tried first and needs all 9 items. The two-part form needs 7.
    if (Scan(line, true, f) != 9)
    {
        // A failed scan may have filled some fields, so they are cleared before the second try.
        f = HeaderFields();
        if (Scan(line, false, f) != 7)
            return std::nullopt;
        twoNumbers = true;
    }
    if (f.comment != ';' || f.separator1 != '.' || f.separator2 != '.' ||
        !EqualsNoCase(f.word1, "project") || !EqualsNoCase(f.word2, "file"))
        return std::nullopt;
    // A negative part would make a negative version that slips past every version check.
    if (f.major < 0 || f.minor < 0 || f.revision < 0 || f.major > 2000000)
        return std::nullopt;
    // The table applies only to the two-part form of that product. Pairs not in it fall through to
    // the formula.
    if (twoNumbers && f.product == "Cinetra")
        if (const auto v = CinetraVersion(f.major, f.minor))
            return v;
    // The major limit keeps this within 32 bits: 2000000*1000 + 999 is below 2147483647. With
    // 7.15.123 the result is 7000 + 500 + 23 = 7523.
    return f.major * 1000 + (f.minor % 10) * 100 + (f.revision % 100);
}

} // namespace moxsdk_2012_0
