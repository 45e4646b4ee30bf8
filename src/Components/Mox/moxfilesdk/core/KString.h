/*
 * Wraps a std::string together with a cached pointer to its characters, so that Data() and View()
 * are a single load. Every member that may move the buffer refreshes that pointer through Sync().
 * Lengths and positions are 64-bit, and searches report the class's own npos. Comparisons, hashing
 * and streaming all work on the full byte length.
 */
#pragma once
// The library's 8-bit string: names, file paths (UTF-8), property values and report text.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "core/KStringConversion.h"

namespace moxsdk_2012_0
{

// Equal when they differ at most in the case of ASCII letters (file names, extensions and
// words of file formats; other bytes compare as they are).
bool EqualsNoCase(std::string_view a, std::string_view b) noexcept;

// Because std::string always stores a terminator after its last character, Data() is a
// NUL-terminated pointer that is never null, even for an empty string.
class KString
{
public:
    // What every search gives back when it finds nothing; reads as -1 taken as a signed int.
    static constexpr std::uint64_t npos = ~std::uint64_t{0};

    // The special members are inline: strings are made, copied and moved everywhere.
    KString() noexcept : data_(nullptr) { Sync(); }
    // Reads a null pointer as empty text; lengths above max_size() throw std::length_error.
    KString(const char* text);
    // With a null text the length is ignored and the string is empty. Otherwise exactly length
    // bytes are copied, embedded NULs included.
    KString(const char* text, std::uint64_t length);
    KString(char c, std::uint64_t count);
    KString(std::string_view text);
    // Prints with "%d" or "%f", so KString(2.5) holds "2.500000". A float goes through double.
    explicit KString(int value);
    explicit KString(float value);
    explicit KString(double value);
    // data_ starts null and is set by Sync() after text_ is copied; it is never taken from the
    // other string.
    KString(const KString& other) : data_(nullptr), text_(other.text_) { Sync(); }
    // The source is cleared and resynced because a moved-from std::string is left in an
    // unspecified state. Afterwards the source is empty and its Data() is still valid.
    KString(KString&& other) noexcept : data_(nullptr), text_(std::move(other.text_))
    {
        Sync();
        other.text_.clear();
        other.Sync();
    }
    ~KString() = default;

    KString& operator=(const KString& other)
    {
        if (this != &other)
        {
            text_ = other.text_;
            Sync();
        }
        return *this;
    }
    KString& operator=(KString&& other) noexcept
    {
        if (this != &other)
        {
            text_ = std::move(other.text_);
            Sync();
            other.text_.clear();
            other.Sync();
        }
        return *this;
    }
    KString& operator=(const char* text);
    KString& operator=(std::string_view text);
    KString& operator=(char c);
    KString& operator=(int value);
    KString& operator=(float value);
    KString& operator=(double value);

    KString& operator+=(const KString& other);
    KString& operator+=(const char* text);
    KString& operator+=(std::string_view text);
    KString& operator+=(char c);
    KString& operator+=(int value);
    KString& operator+=(float value);
    KString& operator+=(double value);

    // Reads at most maxLength bytes and stops at a NUL, so the text need not be terminated within
    // that bound.
    KString& AssignPrefix(const char* text, std::uint64_t maxLength);
    KString& AppendPrefix(const char* text, std::uint64_t maxLength);
    void Clear() noexcept;
    void Swap(KString& other) noexcept;

    const char* Data() const noexcept { return data_; }
    std::uint64_t Length() const noexcept { return text_.size(); }
    bool IsEmpty() const noexcept { return text_.empty(); }
    // index may be at most Length(); at Length() it reads the terminating NUL.
    char CharAt(std::uint64_t index) const noexcept { return data_[index]; }
    const char* PointerAt(std::uint64_t index) const noexcept { return data_ + index; }
    std::string_view View() const noexcept { return std::string_view(data_, text_.size()); }
    const std::string& Str() const noexcept { return text_; }

    // Compare clamps its result to -1, 0 or 1. CompareNoCase returns a raw byte difference, so
    // only the sign of its result carries meaning.
    int Compare(const char* text) const noexcept;
    int CompareNoCase(const char* text) const noexcept;

    std::uint64_t Find(const char* text, std::uint64_t start = 0) const noexcept;
    std::uint64_t FindChar(char c, std::uint64_t start = 0) const noexcept;
    std::uint64_t FindLastChar(char c) const noexcept;
    std::uint64_t FindAnyOf(const char* chars, std::uint64_t start = 0) const noexcept;

    bool ReplaceFirst(const char* find, const char* replacement, std::uint64_t start = 0);
    bool ReplaceAll(const char* find, const char* replacement);
    bool ReplaceChar(char from, char to) noexcept;

    KString Mid(std::uint64_t start, std::uint64_t count) const;
    KString Mid(std::uint64_t start) const;
    KString Left(std::uint64_t count) const;
    KString Right(std::uint64_t count) const;
    // mode 0: trailing white space, 1: leading, 2: both.
    KString Trimmed(int mode) const;
    // mode 0: fill behind, 1: fill in front, 2: centre (the smaller half in front).
    KString Padded(int mode, std::uint64_t width, char fill = ' ') const;
    KString Upper() const;
    KString Lower() const;

    int TokenCount(const char* separators) const noexcept;
    KString Token(int index, const char* separators) const;

    // Orders bytewise as unsigned values over the full length, embedded NULs included, so "a"
    // sorts before "a\0".
    friend bool operator==(const KString& a, const KString& b) noexcept
    {
        return a.text_ == b.text_;
    }
    friend std::strong_ordering operator<=>(const KString& a, const KString& b) noexcept
    {
        return a.text_.compare(b.text_) <=> 0;
    }
    friend bool operator==(const KString& a, const char* b) noexcept { return a.Compare(b) == 0; }
    friend std::strong_ordering operator<=>(const KString& a, const char* b) noexcept
    {
        return a.Compare(b) <=> 0;
    }
    friend bool operator==(const KString& a, std::string_view b) noexcept { return a.View() == b; }
    friend std::strong_ordering operator<=>(const KString& a, std::string_view b) noexcept
    {
        return a.View().compare(b) <=> 0;
    }

private:
    // Keeps Data() a single load; must follow every change of text_.
    void Sync() noexcept { data_ = text_.data(); }
    void AppendChecked(const char* text, std::uint64_t length);
    void AssignChecked(const char* text, std::uint64_t length);

    // Holds text_.data(); it is stale after any change of text_ until Sync() runs, so any new
    // mutating member must end with Sync().
    char* data_;
    std::string text_;
};

KString operator+(const KString& a, const KString& b);
KString operator+(const KString& a, const char* b);
KString operator+(const KString& a, std::string_view b);
KString operator+(const KString& a, char b);
KString operator+(const KString& a, int b);
KString operator+(const KString& a, float b);
KString operator+(const KString& a, double b);

// Lets unqualified swap calls, as in the std::swap idiom, find the member Swap through
// argument-dependent lookup.
inline void swap(KString& a, KString& b) noexcept
{
    a.Swap(b);
}

std::ostream& operator<<(std::ostream& out, const KString& text);

} // namespace moxsdk_2012_0

// Hashes the byte view, so strings that compare equal under operator== also hash equal.
template <> struct std::hash<moxsdk_2012_0::KString>
{
    std::size_t operator()(const moxsdk_2012_0::KString& s) const noexcept
    {
        return std::hash<std::string_view>{}(s.View());
    }
};
