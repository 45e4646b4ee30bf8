#include "container/internal/KMoxAsciiTokenizer.h"

#include "container/internal/KMoxClosingQuote.h"
#include "container/internal/KMoxTextNumber.h"

#include <array>
#include <cstring>
#include <string_view>

namespace moxsdk_2012_0
{

namespace
{

constexpr std::array<bool, 256> MakeTable(std::string_view chars)
{
    std::array<bool, 256> table{};
    for (const char c : chars)
        table[static_cast<unsigned char>(c)] = true;
    return table;
}

// A name's colon must come before any of these.
constexpr std::array<bool, 256> kNameStop = MakeTable(":\",@\n\r");
// Outside quotes a token ends at any of these; runs of them separate tokens.
constexpr std::array<bool, 256> kSeparator = MakeTable({",:@\n\r \t\0", 9});
// A double quote also ends an unquoted token, since it opens a quoted one.
constexpr std::array<bool, 256> kValueEnd = MakeTable({",:@\n\r \t\0\"", 10});

bool IsSeparator(char c)
{
    return kSeparator[static_cast<unsigned char>(c)];
}

class Tokenizer
{
public:
    explicit Tokenizer(KMoxLevel& level)
        : level_(level), s_(level.text.data()), n_(level.text.size())
    {
    }

    bool Run()
    {
        std::size_t pos = 0;
        while (pos < n_)
        {
            if (IsSeparator(s_[pos]))
            {
                // Runs of them (a line's indentation) are stepped over here at once.
                do
                    ++pos;
                while (pos < n_ && IsSeparator(s_[pos]));
                continue;
            }
            if (s_[pos] == '"')
            {
                const std::size_t end = FindClosingQuote(s_, pos + 1, n_);
                const std::size_t begin = pos + 1;
                if (end - begin > kMaxAsciiToken)
                    return false;
                pos = end < n_ ? end + 1 : n_;
                const std::size_t colon = NameColonFrom(pos);
                if (colon != npos)
                {
                    BeginInstance(std::string_view(s_ + begin, end - begin));
                    pos = colon + 1;
                }
                else
                {
                    AddValue(begin, end, true);
                }
                continue;
            }
            const std::size_t colon = NameColonFrom(pos);
            if (colon != npos)
            {
                std::size_t end = colon;
                while (end > pos && (s_[end - 1] == ' ' || s_[end - 1] == '\t'))
                    --end;
                if (end - pos > kMaxAsciiToken)
                    return false;
                BeginInstance(std::string_view(s_ + pos, end - pos));
                pos = colon + 1;
                continue;
            }
            std::size_t end = pos;
            while (end < n_ && !kValueEnd[static_cast<unsigned char>(s_[end])])
                ++end;
            if (end - pos > kMaxAsciiToken)
                return false;
            if (end < n_ && s_[end] == '@')
                AddReference(std::string_view(s_ + pos, end - pos));
            else
                AddValue(pos, end, false);
            pos = end;
        }
        return true;
    }

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Position of the colon that makes the token at pos a field name, or npos. The first stop
    // character after a position is remembered, so a long line of values is scanned once.
    std::size_t NameColonFrom(std::size_t pos)
    {
        if (pos > stop_ || !stopValid_)
        {
            stop_ = pos;
            while (stop_ < n_ && !kNameStop[static_cast<unsigned char>(s_[stop_])])
                ++stop_;
            stopValid_ = true;
        }
        return (stop_ < n_ && s_[stop_] == ':') ? stop_ : npos;
    }

    void BeginInstance(std::string_view name)
    {
        const int field = level_.AddInstance(name);
        // Instances are only added at the end, so this one stays the last of its field until
        // the next name; its address holds until then too.
        current_ = &level_.Fields()[static_cast<std::size_t>(field)].instances.back();
        current_->firstValue = static_cast<std::uint32_t>(level_.valueTexts.size());
    }

    KMoxFieldInstance* Current() { return current_; }

    void AddValue(std::size_t begin, std::size_t end, bool quoted)
    {
        KMoxFieldInstance* instance = Current();
        if (!instance)
            return;
        // Values move down to follow each other: what lies behind the read position is free,
        // and names live in their fields.
        std::size_t length = end - begin;
        if (length > 0 && written_ != begin)
            std::memmove(s_ + written_, s_ + begin, length);
        if (length > 0 && std::memchr(s_ + written_, '&', length))
            length = ReplaceEntities(s_ + written_, length);
        level_.valueTexts.push_back(
            {static_cast<std::uint32_t>(written_), static_cast<std::uint32_t>(length)});
        written_ += length;
        level_.quoted.push_back(quoted);
        ++instance->valueCount;
    }

    // A nested block: it belongs to the array value just before it, or else to the instance.
    void AddReference(std::string_view digits)
    {
        KMoxFieldInstance* instance = Current();
        if (!instance)
            return;
        const std::uint64_t offset = ParseUnsignedText(digits);
        if (offset == 0)
            return;
        if (instance->valueCount > 0)
        {
            const std::uint32_t last = instance->firstValue + instance->valueCount - 1;
            const KMoxTextSlice slice = level_.valueTexts[last];
            const bool isArray =
                !level_.quoted[last] && slice.length > 0 && s_[slice.offset] == '*';
            const bool taken =
                !level_.arrayBlocks.empty() && level_.arrayBlocks.back().first == last;
            if (isArray && !taken)
            {
                level_.arrayBlocks.emplace_back(last, offset);
                return;
            }
        }
        if (instance->blockOffset == 0)
            instance->blockOffset = offset;
    }

    KMoxLevel& level_;
    char* s_;
    std::size_t n_;
    std::size_t stop_ = 0;
    bool stopValid_ = false;
    KMoxFieldInstance* current_ = nullptr;
    std::size_t written_ = 0;

public:
    std::size_t Written() const { return written_; }
};

} // namespace

std::size_t ReplaceEntities(char* text, std::size_t length)
{
    struct Entity
    {
        std::string_view name;
        char value;
    };
    static constexpr Entity kEntities[] = {{"&quot;", '"'}, {"&lf;", '\n'}, {"&cr;", '\r'}};
    std::size_t w = 0;
    for (std::size_t r = 0; r < length;)
    {
        bool replaced = false;
        if (text[r] == '&')
        {
            const std::string_view rest(text + r, length - r);
            for (const Entity& e : kEntities)
            {
                if (rest.starts_with(e.name))
                {
                    text[w++] = e.value;
                    r += e.name.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            text[w++] = text[r++];
    }
    return w;
}

bool TokenizeAsciiLevel(std::string&& text, KMoxLevel& level)
{
    if (text.size() > 0xFFFFFFFFu)
        return false;
    level.text = std::move(text);
    // Typical text holds a value every few bytes; reserving up front saves regrowing copies.
    level.valueTexts.reserve(level.text.size() / 8 + 1);
    level.quoted.reserve(level.text.size() / 8 + 1);
    Tokenizer tokenizer(level);
    if (!tokenizer.Run())
        return false;
    level.text.resize(tokenizer.Written());
    return true;
}

} // namespace moxsdk_2012_0
