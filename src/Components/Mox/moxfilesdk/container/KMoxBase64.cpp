/*
 * Converts bytes to base64 and back with the standard alphabet. Decoding uses a 256-entry table
 * built at compile time from that alphabet. The encoder emits four symbols for every three bytes
 * and pads the tail with "=". The decoder takes whole groups of four symbols at a time while it
 * can. Otherwise it goes one character at a time, skipping white space and rejecting any symbol
 * after padding.
 */
#include "container/KMoxBase64.h"

#include <array>

namespace moxsdk_2012_0
{

namespace
{
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Indexed by byte value, each entry gives that byte's position in the alphabet, so 'A' gives 0 and
// '/' gives 63. Every other byte gives -1.
constexpr std::array<std::int8_t, 256> MakeDecodeTable()
{
    std::array<std::int8_t, 256> table{};
    for (auto& v : table)
        v = -1;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}
constexpr std::array<std::int8_t, 256> kDecode = MakeDecodeTable();
} // namespace

std::string EncodeBase64(std::span<const std::uint8_t> bytes)
{
    std::string out;
    // Four symbols for each started group of three bytes: 5 bytes reserve (7 / 3) * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3)
    {
        // Packs three bytes into 24 bits. The symbols take six bits each, from the top down.
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One byte left over gives two symbols and "=="; two bytes give three symbols and "=".
    const std::size_t rest = bytes.size() - i;
    if (rest > 0)
    {
        const std::uint32_t v = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text)
{
    // Every four symbols give three bytes; two or three left over give one or two.
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t size = 0;
    std::uint32_t bits = 0;
    int count = 0;
    bool padding = false;
    std::size_t i = 0;
    // Gives -1 for any byte outside the alphabet, which includes white space and "=".
    const auto symbol = [&text](std::size_t at)
    { return static_cast<std::int32_t>(kDecode[static_cast<unsigned char>(text[at])]); };
    while (i < text.size())
    {
        // Whole groups of four symbols with nothing between them, as writers store pictures,
        // are decoded four at a time.
        if (count == 0 && !padding)
        {
            for (; i + 4 <= text.size(); i += 4)
            {
                const std::int32_t a = symbol(i), b = symbol(i + 1), c = symbol(i + 2),
                                   d = symbol(i + 3);
                // The OR of the four values is negative if any of them is -1, so one test covers
                // all four. Such a group is then handled one character at a time below.
                if ((a | b | c | d) < 0)
                    break;
                const auto word = static_cast<std::uint32_t>(a << 18 | b << 12 | c << 6 | d);
                out[size++] = static_cast<std::uint8_t>(word >> 16);
                out[size++] = static_cast<std::uint8_t>(word >> 8);
                out[size++] = static_cast<std::uint8_t>(word);
            }
            if (i == text.size())
                break;
        }
        // The character-by-character path, which handles white space, padding and partial groups.
        const char c = text[i++];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        // After "=", white space and further "=" are still accepted. Any alphabet symbol that
        // follows is rejected below.
        if (c == '=')
        {
            padding = true;
            continue;
        }
        const std::int8_t v = kDecode[static_cast<unsigned char>(c)];
        if (v < 0 || padding)
            return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        if (++count == 4)
        {
            out[size++] = static_cast<std::uint8_t>(bits >> 16);
            out[size++] = static_cast<std::uint8_t>(bits >> 8);
            out[size++] = static_cast<std::uint8_t>(bits);
            bits = 0;
            count = 0;
        }
    }
    // One leftover symbol is 6 bits, which is less than a byte, so the input is rejected. Two
    // symbols give 12 bits and keep the top 8 (for example, values 19 and 16 give 1232, and
    // shifted right by 4 that is 77). Three symbols give 18 bits and two bytes.
    if (count == 1)
        return std::nullopt;
    if (count == 2)
        out[size++] = static_cast<std::uint8_t>(bits >> 4);
    else if (count == 3)
    {
        out[size++] = static_cast<std::uint8_t>(bits >> 10);
        out[size++] = static_cast<std::uint8_t>(bits >> 2);
    }
    out.resize(size);
    return out;
}

} // namespace moxsdk_2012_0
