// Opens any bytes as a scene file and reads everything that can be reached: every section,
// field, instance and value (as every kind), and every nested block.

#include "container/KMoxFile.h"
#include "core/KMoxHeaderInfo.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace moxsdk_2012_0;

namespace
{

// Reads the next value as a span of T and returns how many of its elements differ from a
// value-initialised T. Every element is touched, whatever the array holds.
template <typename T> std::size_t ArrayOf(KMoxFile& file)
{
    std::span<const T> elements;
    file.NextArray(elements);
    std::size_t sum = 0;
    for (const T& e : elements)
        sum += static_cast<std::size_t>(e != T{});
    return sum;
}

// The pass, 0 to 5, picks which typed readers run on the current value. Passes 4 and 5 each read
// two arrays in a row, so across the six passes one value is read as every scalar, string, time,
// raw and array kind.
std::size_t ReadValue(KMoxFile& file, int pass)
{
    switch (pass)
    {
    case 0:
        return static_cast<std::size_t>(file.NextInt64()) +
               static_cast<std::size_t>(file.ValueType());
    case 1:
        return static_cast<std::size_t>(file.NextDouble() != 0.0) + file.IsValueQuoted();
    case 2:
        return file.NextString().Length() + static_cast<std::size_t>(file.NextTime().Get());
    case 3:
        return file.NextRaw().size() + static_cast<std::size_t>(file.NextChar());
    case 4:
        return ArrayOf<double>(file) + ArrayOf<bool>(file);
    default:
        return ArrayOf<std::int16_t>(file) + ArrayOf<std::uint8_t>(file);
    }
}

// Returns the sum of all values read, recursing into each nested block. When BeginFieldAt fails,
// it returns at once, without EndField, RewindLevel or the "Version" lookup.
std::size_t WalkLevel(KMoxFile& file)
{
    std::size_t seen = 0;
    for (int f = 0; f < file.FieldCount(); ++f)
    {
        for (int i = 0; i < file.FieldInstanceCountAt(f); ++i)
        {
            // The field is begun again before each pass, so every pass starts reading from the
            // instance's first value.
            for (int pass = 0; pass < 6; ++pass)
            {
                if (!file.BeginFieldAt(f, i))
                    return seen;
                for (int v = 0; v < file.ValueCount(); ++v)
                    seen += ReadValue(file, pass);
            }
            // The nested block is entered only after all six passes. It is left before EndField,
            // keeping EnterBlock and LeaveBlock paired.
            if (file.EnterBlock())
            {
                seen += WalkLevel(file);
                file.LeaveBlock();
            }
            file.EndField();
        }
    }
    // After the walk, the level is rewound so that "Version" is looked up by name from the start.
    // Zero is returned when it is absent.
    file.RewindLevel();
    seen += static_cast<std::size_t>(file.ReadIntField("Version", 0));
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KMoxFile file;
    // Arrays are enabled before opening, so the array passes in ReadValue can return elements.
    file.SetArraysEnabled(true);
    KMoxHeaderInfo info;
    if (!file.OpenReadMemory(data, size, false, false, &info))
        return 0;
    // Each section is opened by index, walked, and closed before the next one is opened. A section
    // that fails to open is skipped.
    for (int s = 0; s < file.SectionCount(); ++s)
    {
        if (file.OpenSection(s))
        {
            WalkLevel(file);
            file.CloseSection();
        }
    }
    return 0;
}
