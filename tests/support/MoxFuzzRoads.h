#pragma once
// The roads that hostile bytes take through the library, shared by the fuzz targets and by the
// tests that replay the files the fuzzers once found: whatever a road does with a file there,
// it does with it here.

#include "container/internal/KMoxAsciiTokenizer.h"
#include "container/KMoxFile.h"
#include "container/internal/KMoxLevel.h"
#include "container/internal/KMoxTextNumber.h"
#include "core/KMoxDataType.h"
#include "core/KMoxDocumentInfo.h"
#include "core/KMoxGlobalSettings.h"
#include "core/KMoxObject.h"
#include "core/KMoxValue.h"
#include "core/KTime.h"
#include "core/TimeModeTable.h"
#include "io/KMoxObjectManager.h"
#include "readers/KMoxPropertyBlock.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace moxfuzz
{

struct ManagerDeleter
{
    void operator()(moxsdk_2012_0::KMoxObjectManager* manager) const
    {
        if (manager)
            manager->Destroy();
    }
};
using ManagerPtr = std::unique_ptr<moxsdk_2012_0::KMoxObjectManager, ManagerDeleter>;

// A broken promise of the library is a finding even when nothing crashes.
inline void Require(bool holds, const char* what)
{
    if (!holds)
    {
        std::fprintf(stderr, "broken invariant: %s\n", what);
        std::abort();
    }
}

// ASCII tokenizer: any text as one level; every slice it makes must lie inside the text and
// every instance's values inside the value table.
inline std::size_t TokenizerRoad(std::span<const std::uint8_t> bytes)
{
    using namespace moxsdk_2012_0;
    KMoxLevel level;
    std::string text(bytes.begin(), bytes.end());
    const std::size_t length = text.size();
    if (!TokenizeAsciiLevel(std::move(text), level))
        return 0;
    Require(level.text.size() <= length, "the level's text is no longer than what it was given");
    Require(level.valueTexts.size() == level.quoted.size(), "one quoted flag per value");
    std::size_t seen = 0;
    for (const KMoxField& field : level.Fields())
    {
        Require(level.IndexOf(field.name) >= 0, "every field can be found by its name");
        for (const KMoxFieldInstance& instance : field.instances)
        {
            Require(instance.firstValue + std::uint64_t{instance.valueCount} <=
                        level.valueTexts.size(),
                    "an instance's values lie in the value table");
            for (std::uint32_t v = 0; v < instance.valueCount; ++v)
            {
                const KMoxTextSlice slice = level.valueTexts[instance.firstValue + v];
                Require(std::uint64_t{slice.offset} + slice.length <= level.text.size(),
                        "a value's slice lies in the text");
                const std::string_view value(level.text.data() + slice.offset, slice.length);
                seen += static_cast<std::size_t>(ParseUnsignedText(value) & 1u);
                seen += static_cast<std::size_t>(NarrowToFloat(ParseDoubleText(value)) > 0.0f);
                seen += static_cast<std::size_t>(level.ArrayBlockOf(instance.firstValue + v) != 0);
            }
        }
    }
    for (const auto& [value, offset] : level.arrayBlocks)
        Require(value < level.valueTexts.size() && offset != 0, "an array block names a value");
    std::string copy = level.text;
    Require(ReplaceEntities(copy.data(), copy.size()) <= copy.size(),
            "replacing entities never lengthens a text");
    return seen;
}

// Time text: the first byte picks mode and display format, the second the custom rate, the
// rest is the text. A parsed time is shown again in every element count.
inline std::size_t TimeRoad(std::span<const std::uint8_t> bytes)
{
    using namespace moxsdk_2012_0;
    if (bytes.size() < 2)
        return 0;
    const TimeMode mode = bytes[0] % 16;
    const auto format = static_cast<TimeDisplayFormat>((bytes[0] >> 4) % 3);
    const double customRate = bytes[1] == 0 ? 0.0 : bytes[1] * 0.75 - 20.0;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data() + 2), bytes.size() - 2);
    KTime time(static_cast<std::int64_t>(bytes[1]) << 40);
    time.ParseTime(text, mode, format, customRate);
    std::size_t seen = 0;
    for (int elements = 0; elements <= 7; ++elements)
    {
        char buffer[64];
        time.FormatTime(buffer, sizeof buffer, elements, mode, format, customRate);
        seen += std::string_view(buffer).size();
        KTime again;
        again.ParseTime(buffer, mode, format, customRate);
        seen += static_cast<std::size_t>(again.Get() & 1);
    }
    std::int64_t h = 0, m = 0, s = 0, f = 0, fields = 0, residual = 0;
    time.ToTimecode(h, m, s, f, fields, residual, mode, customRate);
    return seen + static_cast<std::size_t>(time.FrameCount(true, mode, customRate) & 1);
}

// Everything a property of a hostile file can be asked, in every base type.
inline std::size_t ReadBackProperty(const moxsdk_2012_0::KMoxProperty& property, int depth)
{
    using namespace moxsdk_2012_0;
    std::size_t seen = property.GetName().Length() + property.GetFlags();
    seen += GetName(property.GetDataType()).Length();
    KMoxValue value;
    seen += property.GetValue(value);
    for (int type = 0; type < static_cast<int>(std::variant_size_v<KMoxValue::Storage>); ++type)
    {
        KMoxValue converted;
        seen += property.GetValueAs(static_cast<KMoxBaseTypeId>(type), converted);
    }
    KMoxValue limit;
    seen += property.GetMinimum(limit) + property.GetMaximum(limit);
    for (std::int32_t i = 0; i < property.GetEnumCount() && i < 64; ++i)
        seen += property.GetEnumItem(i).Length();
    if (depth < 4)
    {
        for (std::int32_t i = 0; i < property.GetChildCount() && i < 64; ++i)
            seen += ReadBackProperty(property.GetChild(i), depth + 1);
    }
    return seen;
}

inline std::size_t ReadBackObject(const moxsdk_2012_0::KMoxObject& object)
{
    std::size_t seen = 0;
    for (std::int32_t i = 0; i < object.GetPropertyCount(); ++i)
        seen += ReadBackProperty(object.GetProperty(i), 0);
    return seen;
}

// Reads the property block of the file's current level into a fresh object (a plain object, the
// global settings or the scene information, as the readers do), then every nested level's.
inline std::size_t PropertyBlocksOfLevel(moxsdk_2012_0::KMoxObjectManager& manager,
                                         moxsdk_2012_0::KMoxFile& file, unsigned choice, int depth)
{
    using namespace moxsdk_2012_0;
    std::size_t seen = 0;
    const auto dialect =
        (choice & 1) ? PropertyBlockDialect::Version6 : PropertyBlockDialect::Version7;
    const bool keepSkippable = (choice & 2) != 0;
    KMoxObjectPtr<KMoxObject> object;
    switch ((choice >> 2) % 3)
    {
    case 0:
        object.reset(manager.Create<KMoxObject>("target"));
        break;
    case 1:
        object.reset(manager.Create<KMoxGlobalSettings>("GlobalSettings"));
        break;
    default:
        object.reset(manager.Create<KMoxDocumentInfo>(""));
        break;
    }
    if (object)
    {
        file.RewindLevel();
        ReadPropertyBlock(file, *object, keepSkippable, dialect);
        seen += ReadBackObject(*object);
        if (auto* settings = dynamic_cast<KMoxGlobalSettings*>(object.get()))
        {
            seen += static_cast<std::size_t>(settings->TimeModeOf());
            seen += static_cast<std::size_t>(settings->LengthUnitOf().GetScaleFactor() > 1.0);
        }
    }
    if (depth >= 6)
        return seen;
    file.RewindLevel();
    for (int f = 0; f < file.FieldCount() && f < 64; ++f)
    {
        for (int i = 0; i < file.FieldInstanceCountAt(f) && i < 64; ++i)
        {
            if (!file.BeginFieldAt(f, i))
                return seen;
            if (file.EnterBlock())
            {
                seen += PropertyBlocksOfLevel(manager, file, choice + 1, depth + 1);
                file.LeaveBlock();
            }
            file.EndField();
        }
    }
    return seen;
}

// Property blocks: the bytes are a scene file opened from memory; every level of its first
// sections is read as a property block.
inline std::size_t PropertyBlockRoad(moxsdk_2012_0::KMoxObjectManager& manager,
                                     std::span<const std::uint8_t> bytes, unsigned choice)
{
    using namespace moxsdk_2012_0;
    KMoxFile file;
    file.SetArraysEnabled(true);
    if (!file.OpenReadMemory(bytes.data(), bytes.size(), false, false))
        return 0;
    std::size_t seen = 0;
    for (int s = 0; s < file.SectionCount() && s < 4; ++s)
    {
        if (!file.OpenSection(s))
            continue;
        seen += PropertyBlocksOfLevel(manager, file, choice, 0);
        file.CloseSection();
    }
    return seen;
}

// The third target's input: a first byte whose lowest bit picks time text (0) or property
// blocks (1), and whose other bits steer the road.
inline std::size_t TimeOrPropertyRoad(moxsdk_2012_0::KMoxObjectManager& manager,
                                      std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return 0;
    const unsigned selector = bytes[0];
    if ((selector & 1) == 0)
        return TimeRoad(bytes.subspan(1));
    return PropertyBlockRoad(manager, bytes.subspan(1), selector >> 1);
}

} // namespace moxfuzz
