/*
 * Implements KString's members on top of its std::string text_. Every path that grows the text
 * goes through CheckLength, which throws std::length_error before the length can pass max_size().
 * Every change that may move the buffer ends in Sync(), so the cached data_ pointer follows it. A
 * null C string is read as empty throughout, through OrEmpty and CLength. Numbers become text
 * through snprintf "%d" and "%f", and white space and case are ASCII-only rather than taken from
 * the process locale.
 */
#include "core/KString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <stdexcept>

namespace moxsdk_2012_0
{

namespace
{

// Together with OrEmpty, lets every entry point read a null C string as the empty text.
std::uint64_t CLength(const char* text) noexcept
{
    return text ? std::strlen(text) : 0;
}

const char* OrEmpty(const char* text) noexcept
{
    return text ? text : "";
}

// Reads no further than maxLength, so the text need not be terminated within it.
std::uint64_t BoundedLength(const char* text, std::uint64_t maxLength) noexcept
{
    if (!text)
        return 0;
    std::uint64_t n = 0;
    // Example: "abcdef" with maxLength 3 gives 3, while "ab" with maxLength 5 stops at its
    // terminator and gives 2.
    while (n < maxLength && text[n] != '\0')
        ++n;
    return n;
}

// The C locale's classes, independent of whatever locale the host process has set.
bool IsSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// ASCII-only case mapping: bytes outside A-Z and a-z, including the bytes of UTF-8 sequences, pass
// through unchanged.
char ToUpper(char c) noexcept
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char ToLower(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

[[noreturn]] void ThrowTooLong()
{
    throw std::length_error("string too long");
}

// Throws unless current + added <= maxSize, tested without forming the sum. Because added is
// bounded by maxSize first, maxSize - added cannot wrap. Example: maxSize 100, current 60 and
// added 50 give 60 > 50, so it throws.
void CheckLength(std::uint64_t current, std::uint64_t added, std::uint64_t maxSize)
{
    if (added > maxSize || current > maxSize - added)
        ThrowTooLong();
}

std::string FormatInt(int value)
{
    // 16 bytes hold the longest 32-bit int, "-2147483648", with its terminator. A failed snprintf
    // gives an empty string.
    char buffer[16];
    const int n = std::snprintf(buffer, sizeof buffer, "%d", value);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// Measured first: "%f" of a large double runs to over 300 characters.
std::string FormatDouble(double value)
{
    const int n = std::snprintf(nullptr, 0, "%f", value);
    if (n <= 0)
        return std::string();
    // The string is sized n, and snprintf is given n + 1 so that its terminator lands in the slot
    // std::string keeps past the last character. For example, 1.5 measures n = 8 and prints
    // "1.500000".
    std::string out(static_cast<std::size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, "%f", value);
    return out;
}

} // namespace

KString::KString(const char* text) : data_(nullptr)
{
    AssignChecked(OrEmpty(text), CLength(text));
}

KString::KString(const char* text, std::uint64_t length) : data_(nullptr)
{
    AssignChecked(OrEmpty(text), text ? length : 0);
}

// The 64-bit count is checked against max_size() before it is cast to std::size_t.
KString::KString(char c, std::uint64_t count) : data_(nullptr)
{
    CheckLength(0, count, text_.max_size());
    text_.assign(static_cast<std::size_t>(count), c);
    Sync();
}

KString::KString(std::string_view text) : data_(nullptr)
{
    AssignChecked(text.data(), text.size());
}

// text_ is built in the initializer list, but data_ still points nowhere until Sync() runs.
KString::KString(int value) : data_(nullptr), text_(FormatInt(value))
{
    Sync();
}

KString::KString(float value) : KString(static_cast<double>(value)) {}

KString::KString(double value) : data_(nullptr), text_(FormatDouble(value))
{
    Sync();
}


// Lengths arrive as 64-bit and are checked before the cast to std::size_t. A length that a
// narrower size_t cannot hold therefore throws std::length_error instead of being truncated.
void KString::AssignChecked(const char* text, std::uint64_t length)
{
    CheckLength(0, length, text_.max_size());
    text_.assign(text, static_cast<std::size_t>(length));
    Sync();
}

// Checks the combined length, then appends and resyncs, since the append can reallocate.
void KString::AppendChecked(const char* text, std::uint64_t length)
{
    CheckLength(text_.size(), length, text_.max_size());
    text_.append(text, static_cast<std::size_t>(length));
    Sync();
}

KString& KString::operator=(const char* text)
{
    // The text may point into this string's own characters.
    text_.assign(OrEmpty(text));
    Sync();
    return *this;
}

KString& KString::operator=(std::string_view text)
{
    text_.assign(text);
    Sync();
    return *this;
}

KString& KString::operator=(char c)
{
    text_.assign(1, c);
    Sync();
    return *this;
}

KString& KString::operator=(int value)
{
    text_ = FormatInt(value);
    Sync();
    return *this;
}

KString& KString::operator=(float value)
{
    return *this = static_cast<double>(value);
}

KString& KString::operator=(double value)
{
    text_ = FormatDouble(value);
    Sync();
    return *this;
}

KString& KString::operator+=(const KString& other)
{
    AppendChecked(other.text_.data(), other.text_.size());
    return *this;
}

KString& KString::operator+=(const char* text)
{
    AppendChecked(OrEmpty(text), CLength(text));
    return *this;
}

KString& KString::operator+=(std::string_view text)
{
    AppendChecked(text.data(), text.size());
    return *this;
}

// The single byte is appended by address and length, so even a NUL byte is added to the text.
KString& KString::operator+=(char c)
{
    AppendChecked(&c, 1);
    return *this;
}

KString& KString::operator+=(int value)
{
    const std::string printed = FormatInt(value);
    AppendChecked(printed.data(), printed.size());
    return *this;
}

KString& KString::operator+=(float value)
{
    return *this += static_cast<double>(value);
}

KString& KString::operator+=(double value)
{
    const std::string printed = FormatDouble(value);
    AppendChecked(printed.data(), printed.size());
    return *this;
}

// Copies up to maxLength bytes or up to the first NUL, whichever comes first. A null text gives
// the empty string.
KString& KString::AssignPrefix(const char* text, std::uint64_t maxLength)
{
    const std::uint64_t n = BoundedLength(text, maxLength);
    text_.assign(OrEmpty(text), static_cast<std::size_t>(n));
    Sync();
    return *this;
}

KString& KString::AppendPrefix(const char* text, std::uint64_t maxLength)
{
    AppendChecked(OrEmpty(text), BoundedLength(text, maxLength));
    return *this;
}

void KString::Clear() noexcept
{
    text_.clear();
    Sync();
}

// Both caches are refreshed because std::string::swap can leave data() at a new address, for
// example when short text lives inside the string object.
void KString::Swap(KString& other) noexcept
{
    text_.swap(other.text_);
    Sync();
    other.Sync();
}

// Reads null as empty and clamps the raw compare result to -1, 0 or 1.
int KString::Compare(const char* text) const noexcept
{
    const int r = View().compare(std::string_view(OrEmpty(text)));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// The four-iterator std::equal returns false for different lengths, so "ab" and "AB " differ.
bool EqualsNoCase(std::string_view a, std::string_view b) noexcept
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return ToLower(x) == ToLower(y); });
}

// Walks both NUL-terminated buffers byte by byte, so anything after an embedded NUL in this string
// is never compared. The result is the difference of the lowercased unsigned bytes: "abc" against
// "ABD" gives 'c' - 'd' = -1, and "ab" against "abc" gives 0 - 'c'.
int KString::CompareNoCase(const char* text) const noexcept
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(data_);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(OrEmpty(text));
    for (;; ++a, ++b)
    {
        const int ca = static_cast<unsigned char>(ToLower(static_cast<char>(*a)));
        const int cb = static_cast<unsigned char>(ToLower(static_cast<char>(*b)));
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

// std::string::npos is mapped explicitly, so the result equals KString::npos even where size_t is
// narrower than 64 bits. A start past the end finds nothing.
std::uint64_t KString::Find(const char* text, std::uint64_t start) const noexcept
{
    const std::size_t pos = text_.find(OrEmpty(text), static_cast<std::size_t>(start));
    return pos == std::string::npos ? npos : pos;
}

std::uint64_t KString::FindChar(char c, std::uint64_t start) const noexcept
{
    const std::size_t pos = text_.find(c, static_cast<std::size_t>(start));
    return pos == std::string::npos ? npos : pos;
}

std::uint64_t KString::FindLastChar(char c) const noexcept
{
    const std::size_t pos = text_.rfind(c);
    return pos == std::string::npos ? npos : pos;
}

std::uint64_t KString::FindAnyOf(const char* chars, std::uint64_t start) const noexcept
{
    const std::size_t pos = text_.find_first_of(OrEmpty(chars), static_cast<std::size_t>(start));
    return pos == std::string::npos ? npos : pos;
}

bool KString::ReplaceFirst(const char* find, const char* replacement, std::uint64_t start)
{
    const std::uint64_t findLength = CLength(find);
    // An empty pattern matches everywhere; replacing it would only insert.
    if (findLength == 0)
        return false;
    const std::uint64_t pos = Find(find, start);
    if (pos == npos)
        return false;
    const std::uint64_t replacementLength = CLength(replacement);
    // The new length is the current length minus the match plus the replacement.
    CheckLength(text_.size() - findLength, replacementLength, text_.max_size());
    text_.replace(static_cast<std::size_t>(pos), static_cast<std::size_t>(findLength),
                  OrEmpty(replacement), static_cast<std::size_t>(replacementLength));
    Sync();
    return true;
}

bool KString::ReplaceAll(const char* find, const char* replacement)
{
    const std::uint64_t findLength = CLength(find);
    // An empty pattern would be found again right where the last search resumed, forever.
    if (findLength == 0)
        return false;
    const std::uint64_t replacementLength = CLength(replacement);
    // Copied: the replacement may point into this string's own characters.
    const std::string with(OrEmpty(replacement), static_cast<std::size_t>(replacementLength));
    bool replaced = false;
    std::uint64_t pos = Find(find, 0);
    while (pos != npos)
    {
        CheckLength(text_.size() - findLength, replacementLength, text_.max_size());
        text_.replace(static_cast<std::size_t>(pos), static_cast<std::size_t>(findLength), with);
        Sync();
        replaced = true;
        // Resuming past the inserted replacement keeps the search off text it just wrote. For
        // example, "aaa" with "a" replaced by "aa" is rewritten three times and gives "aaaaaa".
        pos = Find(find, pos + replacementLength);
    }
    return replaced;
}

// Rewrites bytes in place without moving the buffer, so no Sync() is needed.
bool KString::ReplaceChar(char from, char to) noexcept
{
    bool found = false;
    for (char& c : text_)
    {
        if (c == from)
        {
            c = to;
            found = true;
        }
    }
    return found;
}

KString KString::Mid(std::uint64_t start, std::uint64_t count) const
{
    // A start equal to Length() is allowed and gives an empty string. count is clamped to what
    // remains, so npos means "to the end".
    if (start > text_.size())
        throw std::out_of_range("invalid string position");
    const std::uint64_t n = std::min<std::uint64_t>(count, text_.size() - start);
    return KString(data_ + start, n);
}

KString KString::Mid(std::uint64_t start) const
{
    return Mid(start, text_.size());
}

KString KString::Left(std::uint64_t count) const
{
    return KString(data_, std::min<std::uint64_t>(count, text_.size()));
}

KString KString::Right(std::uint64_t count) const
{
    // Example: "abcdef" with count 2 starts at offset 4 and gives "ef". Counts above Length() give
    // the whole string.
    const std::uint64_t n = std::min<std::uint64_t>(count, text_.size());
    return KString(data_ + (text_.size() - n), n);
}

KString KString::Trimmed(int mode) const
{
    std::uint64_t begin = 0;
    std::uint64_t end = text_.size();
    // Any mode other than 1 trims the end, and any mode other than 0 trims the start, so every
    // other value trims both. For "  a b  ", modes 0, 1 and 2 give "  a b", "a b  " and "a b".
    if (mode != 1)
    {
        while (end > begin && IsSpace(data_[end - 1]))
            --end;
    }
    if (mode != 0)
    {
        while (begin < end && IsSpace(data_[begin]))
            ++begin;
    }
    return KString(data_ + begin, end - begin);
}

KString KString::Padded(int mode, std::uint64_t width, char fill) const
{
    // Left(width) first cuts a longer string to width. Modes 0 to 2 therefore always give exactly
    // width characters, and any other mode returns the cut text unpadded.
    KString result = Left(width);
    if (result.Length() >= width)
        return result;
    const std::uint64_t missing = width - result.Length();
    std::uint64_t front = 0;
    std::uint64_t back = 0;
    switch (mode)
    {
    case 0:
        back = missing;
        break;
    case 1:
        front = missing;
        break;
    // Example: "ab" padded to width 5 is missing 3, so front 1 and back 2 give " ab  ".
    case 2:
        front = missing / 2;
        back = missing - front;
        break;
    default:
        return result;
    }
    CheckLength(result.Length(), missing, result.text_.max_size());
    result.text_.insert(0, static_cast<std::size_t>(front), fill);
    result.text_.append(static_cast<std::size_t>(back), fill);
    result.Sync();
    return result;
}

// The copy constructor already synced data_, and mapping bytes in place keeps the buffer, so no
// further Sync() is needed.
KString KString::Upper() const
{
    KString result(*this);
    for (char& c : result.text_)
        c = ToUpper(c);
    return result;
}

KString KString::Lower() const
{
    KString result(*this);
    for (char& c : result.text_)
        c = ToLower(c);
    return result;
}

// Counts maximal runs of non-separator bytes, so leading, trailing and repeated separators add
// nothing: ",a,,b," with "," gives 2. With no separators, a non-empty string is one token.
int KString::TokenCount(const char* separators) const noexcept
{
    const char* seps = OrEmpty(separators);
    int count = 0;
    std::size_t pos = text_.find_first_not_of(seps);
    while (pos != std::string::npos)
    {
        ++count;
        const std::size_t end = text_.find_first_of(seps, pos);
        if (end == std::string::npos)
            break;
        pos = text_.find_first_not_of(seps, end);
    }
    return count;
}

// Walks tokens the same way as TokenCount. It returns an empty string when index is negative or
// past the last token: ",a,,b," with index 1 gives "b".
KString KString::Token(int index, const char* separators) const
{
    if (index < 0)
        return KString();
    const char* seps = OrEmpty(separators);
    int current = 0;
    std::size_t pos = text_.find_first_not_of(seps);
    while (pos != std::string::npos)
    {
        const std::size_t end = text_.find_first_of(seps, pos);
        if (current == index)
        {
            const std::size_t stop = end == std::string::npos ? text_.size() : end;
            return KString(data_ + pos, stop - pos);
        }
        if (end == std::string::npos)
            break;
        ++current;
        pos = text_.find_first_not_of(seps, end);
    }
    return KString();
}

// Each binary + copies a and appends b with the matching +=, so the same length check and number
// formatting apply.
KString operator+(const KString& a, const KString& b)
{
    KString r(a);
    r += b;
    return r;
}

KString operator+(const KString& a, const char* b)
{
    KString r(a);
    r += b;
    return r;
}

KString operator+(const KString& a, std::string_view b)
{
    KString r(a);
    r += b;
    return r;
}

KString operator+(const KString& a, char b)
{
    KString r(a);
    r += b;
    return r;
}

KString operator+(const KString& a, int b)
{
    KString r(a);
    r += b;
    return r;
}

KString operator+(const KString& a, float b)
{
    KString r(a);
    r += b;
    return r;
}

KString operator+(const KString& a, double b)
{
    KString r(a);
    r += b;
    return r;
}

// Writes exactly Length() bytes, so embedded NULs go to the stream instead of ending the output.
std::ostream& operator<<(std::ostream& out, const KString& text)
{
    return out.write(text.Data(), static_cast<std::streamsize>(text.Length()));
}

} // namespace moxsdk_2012_0
