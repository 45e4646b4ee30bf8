#pragma once
// Reads numbers, characters and words from a short text the way the C scanf family does for
// "%d", "%c", "%s" and blanks, without depending on the C locale.

#include <cctype>
#include <cstdint>
#include <limits>
#include <string_view>

namespace moxsdk_2012_0
{

class KMoxTextScanner
{
public:
    explicit KMoxTextScanner(std::string_view text) : text_(text) {}

    void SkipSpace()
    {
        while (pos_ < text_.size() && IsSpace(text_[pos_]))
            ++pos_;
    }
    // "%c": the next character, white space included.
    bool ReadChar(char& out)
    {
        if (pos_ >= text_.size())
            return false;
        out = text_[pos_++];
        return true;
    }
    // "%s": skips white space, then a run of other characters.
    bool ReadWord(std::string_view& out)
    {
        SkipSpace();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !IsSpace(text_[pos_]))
            ++pos_;
        out = text_.substr(start, pos_ - start);
        return pos_ > start;
    }
    // "%d": skips white space, an optional sign, then at least one digit; saturates.
    bool ReadInt(std::int32_t& out)
    {
        SkipSpace();
        std::size_t p = pos_;
        bool negative = false;
        if (p < text_.size() && (text_[p] == '+' || text_[p] == '-'))
            negative = text_[p++] == '-';
        const std::size_t digits = p;
        std::int64_t value = 0;
        while (p < text_.size() && text_[p] >= '0' && text_[p] <= '9')
        {
            if (value <= std::numeric_limits<std::int32_t>::max())
                value = value * 10 + (text_[p] - '0');
            ++p;
        }
        if (p == digits)
            return false;
        if (negative)
            value = -value;
        if (value > std::numeric_limits<std::int32_t>::max())
            value = std::numeric_limits<std::int32_t>::max();
        if (value < std::numeric_limits<std::int32_t>::min())
            value = std::numeric_limits<std::int32_t>::min();
        out = static_cast<std::int32_t>(value);
        pos_ = p;
        return true;
    }
    // A literal character of the format; no white space is skipped before it.
    bool Expect(char c)
    {
        if (pos_ >= text_.size() || text_[pos_] != c)
            return false;
        ++pos_;
        return true;
    }

private:
    static bool IsSpace(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace moxsdk_2012_0
