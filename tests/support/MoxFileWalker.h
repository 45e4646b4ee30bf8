/*
 * Turns an opened scene file into indented text by walking each section, field instance, value and
 * nested block, so that two files can be compared as one string. WalkAllSections opens each
 * section in turn and hands its top level to WalkLevel, which recurses into blocks, while
 * AppendValue chooses how to print and consume each value by its type code. The file's cursor is
 * shared state: a field must be begun before its values are read in order and ended after, a block
 * entered and left, and a section closed before the next opens.
 */
#pragma once
// Walks every section, field, instance, value and nested block of an opened scene file and
// writes what it reads as text, so that two files can be compared as a whole.

#include "container/KMoxFile.h"

#include <cstdio>
#include <span>
#include <string>

namespace moxtest
{

namespace detail
{
// Writes the count then each element, so an int array of 1 and 2 becomes "[2: 1 2]"; floating
// values use 17 significant digits, enough to tell any two doubles apart, and bools print as 0 or
// 1.
template <typename T> void AppendArray(moxsdk_2012_0::KMoxFile& file, std::string& out)
{
    std::span<const T> elements;
    file.NextArray(elements);
    out += "[" + std::to_string(elements.size()) + ":";
    for (const T e : elements)
    {
        char text[64];
        if constexpr (std::is_floating_point_v<T>)
            std::snprintf(text, sizeof text, " %.17g", static_cast<double>(e));
        else
            std::snprintf(text, sizeof text, " %lld", static_cast<long long>(e));
        out += text;
    }
    out += "]";
}

// Uppercase codes are scalars and lowercase ones arrays; R prints only its length, and any other
// code is read as a string. Each branch consumes exactly one value so the cursor stays in step for
// the next.
inline void AppendValue(moxsdk_2012_0::KMoxFile& file, std::string& out)
{
    char text[64];
    switch (file.ValueType())
    {
    case 'C':
    case 'Z':
    case 'Y':
    case 'I':
    case 'L':
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(file.NextInt64()));
        out += text;
        return;
    case 'F':
    case 'D':
        std::snprintf(text, sizeof text, "%.17g", file.NextDouble());
        out += text;
        return;
    case 'R':
    {
        const auto raw = file.NextRaw();
        out += "raw" + std::to_string(raw.size());
        return;
    }
    case 'b':
        return AppendArray<bool>(file, out);
    case 'c':
        return AppendArray<std::uint8_t>(file, out);
    case 'h':
        return AppendArray<std::int16_t>(file, out);
    case 'i':
        return AppendArray<std::int32_t>(file, out);
    case 'l':
        return AppendArray<std::int64_t>(file, out);
    case 'f':
        return AppendArray<float>(file, out);
    case 'd':
    case 'a':
        return AppendArray<double>(file, out);
    default:
        out += "\"" + std::string(file.NextString().View()) + "\"";
        return;
    }
}
} // namespace detail

// Returns false when a level could not be read; the text holds what was read before.
inline bool WalkLevel(moxsdk_2012_0::KMoxFile& file, std::string& out, int depth)
{
    bool ok = true;
    for (int f = 0; f < file.FieldCount(); ++f)
    {
        const int instances = file.FieldInstanceCountAt(f);
        for (int i = 0; i < instances; ++i)
        {
            // A field that cannot be begun abandons the rest of this level; callers still go on
            // with their own.
            if (!file.BeginFieldAt(f, i))
                return false;
            // Two spaces per depth, so a field at depth 2 starts with four spaces.
            out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
            out += std::string(file.FieldName(f).View()) + ":";
            const int values = file.ValueCount();
            for (int v = 0; v < values; ++v)
            {
                out += v == 0 ? " " : ", ";
                detail::AppendValue(file, out);
            }
            if (file.HasBlock())
            {
                if (!file.EnterBlock())
                {
                    // The newline is written here because continue skips the one added below.
                    out += " {unreadable}\n";
                    ok = false;
                    file.EndField();
                    continue;
                }
                out += " {\n";
                // The recursive call comes first so it always runs, even when ok is already false.
                ok = WalkLevel(file, out, depth + 1) && ok;
                file.LeaveBlock();
                out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + "}";
            }
            out += "\n";
            file.EndField();
        }
    }
    return ok;
}

inline bool WalkAllSections(moxsdk_2012_0::KMoxFile& file, std::string& out)
{
    bool ok = true;
    for (int s = 0; s < file.SectionCount(); ++s)
    {
        // Closed first so no section is left open from the caller or a failed open; an unreadable
        // section is noted and skipped, and the walk goes on with the next.
        file.CloseSection();
        out += "section " + std::to_string(s) + "\n";
        if (!file.OpenSection(s))
        {
            out += "unreadable\n";
            ok = false;
            continue;
        }
        ok = WalkLevel(file, out, 0) && ok;
        file.CloseSection();
    }
    return ok;
}

} // namespace moxtest
