#pragma once
// Ids found by name, in a table built once and then only read (from any number of threads):
// property names of a class shape, option paths of a settings shape. Looked up for every
// property or option a file sets, so a lookup is a short hash and a probe or two.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace moxsdk_2012_0
{

class KMoxNameIndex
{
public:
    // Adds name unless it is there already (the first of a name wins); false then. May throw
    // std::bad_alloc.
    bool Add(std::string_view name, std::int32_t id)
    {
        if (std::int32_t existing = 0; Find(name, existing))
            return false;
        if (2 * (entries_.size() + 1) > slots_.size())
            Grow();
        entries_.push_back({std::string(name), id});
        Place(entries_.size() - 1);
        return true;
    }

    // The id of name; false (id untouched) when it is not in the index.
    bool Find(std::string_view name, std::int32_t& id) const noexcept
    {
        if (slots_.empty())
            return false;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = Hash(name) & mask; slots_[at] != 0; at = (at + 1) & mask)
        {
            const Entry& entry = entries_[slots_[at] - 1];
            if (entry.name == name)
            {
                id = entry.id;
                return true;
            }
        }
        return false;
    }

    void Clear() noexcept
    {
        entries_.clear();
        slots_.clear();
    }

private:
    struct Entry
    {
        std::string name;
        std::int32_t id;
    };

    // The length and the first and last eight bytes: names that share them only cost a
    // comparison more.
    static std::size_t Hash(std::string_view name) noexcept
    {
        const std::size_t n = name.size();
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        if (n > 0)
            std::memcpy(&head, name.data(), n < 8 ? n : 8);
        if (n > 8)
            std::memcpy(&tail, name.data() + (n < 16 ? 8 : n - 8), n < 16 ? n - 8 : 8);
        std::uint64_t h = (head ^ (n * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull;
        h ^= (tail + (h >> 29)) * 0xC4CEB9FE1A85EC53ull;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }

    void Place(std::size_t entry)
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = Hash(entries_[entry].name) & mask;
        while (slots_[at] != 0)
            at = (at + 1) & mask;
        slots_[at] = static_cast<std::uint32_t>(entry + 1);
    }

    void Grow()
    {
        slots_.assign(slots_.empty() ? 16 : 2 * slots_.size(), 0);
        for (std::size_t i = 0; i < entries_.size(); ++i)
            Place(i);
    }

    std::vector<Entry> entries_;
    // Entry index + 1 per slot, 0 for a free one; a power of two, at most half full.
    std::vector<std::uint32_t> slots_;
};

} // namespace moxsdk_2012_0
