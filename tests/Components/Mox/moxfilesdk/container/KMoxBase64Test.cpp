/*
 * Checks DecodeBase64 against a table of good and malformed inputs, then checks that EncodeBase64
 * output decodes back to the same bytes at each length from 0 to 769. Decoded turns the result
 * into text, so table rows compare directly and a failed decode stays nullopt.
 */
#include "container/KMoxBase64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace moxsdk_2012_0
{
namespace
{

std::optional<std::string> Decoded(std::string_view text)
{
    const auto bytes = DecodeBase64(text);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

TEST(KMoxBase64, DecodesGroupsBlanksAndPadding)
{
    struct Case
    {
        const char* text;
        std::optional<std::string> bytes;
    };
    // Blanks, tabs and line breaks are skipped anywhere, even inside a group. Unpadded tails of
    // two or three characters decode. A lone trailing character, a bad character or any data after
    // padding makes the whole decode fail.
    const Case cases[] = {
        {"", ""},
        {"TWFu", "Man"},
        {"TWFuTWFu", "ManMan"},
        {"T W\nF\tu\r\n", "Man"},
        {"TWFuT\nWFu", "ManMan"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TWFuTQ", "ManM"},
        {"TWFuTWE", "ManMa"},
        {"TW@u", std::nullopt},
        {"TWFu@", std::nullopt},
        {"TWFuT", std::nullopt},
        {"TQ==TQ", std::nullopt},
        {"TQ=x", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decoded(c.text), c.bytes) << '"' << c.text << '"';
}

TEST(KMoxBase64, RoundTripsEveryByteAtEveryLength)
{
    std::vector<std::uint8_t> bytes;
    // The length is checked before each push, so the first round encodes nothing. Byte i is i*7+3
    // mod 256 (i=36 gives 255, i=37 gives 6); 7 is odd, so any 256 steps give every byte value,
    // and 770 lengths cover each remainder mod 3 many times.
    for (int i = 0; i < 770; ++i)
    {
        const std::string text = EncodeBase64(bytes);
        EXPECT_EQ(DecodeBase64(text), bytes) << bytes.size() << " bytes";
        bytes.push_back(static_cast<std::uint8_t>(i * 7 + 3));
    }
}

} // namespace
} // namespace moxsdk_2012_0
