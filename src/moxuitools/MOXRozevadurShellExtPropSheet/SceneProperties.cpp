/*
 * Turns the facts gathered from a scene into the property values the property handler serves.
 * ScenePropertyValues hands the facts to AddAll, which adds one property per present fact in a
 * fixed order and stops at the first add that fails; the partial store is then thrown away, so
 * callers get all properties or none. Wide converts the SDK's UTF-8 texts to the UTF-16 that
 * PROPVARIANTs hold. SplitNameList and CreationFileTime shape the author and keyword lists and the
 * creation stamp before they are added.
 */
#include "SceneProperties.h"

#include "ScenePropertyKeys.h"
#include "core/TimeModeTable.h"
#include "facts/InformationReport.h"

#include <climits>

namespace shellext
{
namespace
{

// Two passes of MultiByteToWideChar: the first only measures how many UTF-16 units the text needs,
// the second fills a string of exactly that size. Empty input gives an empty string, and so does
// input longer than INT_MAX bytes, because the API takes an int length.
std::wstring Wide(std::string_view utf8)
{
    if (utf8.empty() || utf8.size() > static_cast<size_t>(INT_MAX))
        return {};
    const int length = static_cast<int>(utf8.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    if (units <= 0)
        return {};
    std::wstring text(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, text.data(), units);
    return text;
}

std::wstring Wide(const moxsdk_2012_0::KString& text)
{
    return Wide(text.View());
}

// Joins the three parts with dots, so {7, 5, 0} gives "7.5.0".
std::wstring VersionText(const int (&version)[3])
{
    return std::to_wstring(version[0]) + L"." + std::to_wstring(version[1]) + L"." +
           std::to_wstring(version[2]);
}

// Adds nothing for an empty text: Explorer shows an empty value as a blank, not as missing.
bool AddTextIfAny(PropertyValues& values, const PROPERTYKEY& key, const std::wstring& text)
{
    // True for an empty text so that the caller's chain goes on; false only when AddText itself
    // fails.
    return text.empty() || values.AddText(key, text);
}

// An all-blank text yields no names and adds nothing; "Ann; Bo;;" adds the list {"Ann", "Bo"}.
bool AddListIfAny(PropertyValues& values, const PROPERTYKEY& key, const std::wstring& text)
{
    const std::vector<std::wstring> names = SplitNameList(text);
    return names.empty() || values.AddTexts(key, names);
}

bool AddSceneInformation(PropertyValues& values, const moxsdk_2012_0::FileFactsSceneInfo& info)
{
    // The && chain stops at the first failed add, and that false makes AddAll discard everything.
    return AddTextIfAny(values, kTitleKey, Wide(info.title)) &&
           AddTextIfAny(values, kSubjectKey, Wide(info.subject)) &&
           AddListIfAny(values, kAuthorKey, Wide(info.author)) &&
           AddListIfAny(values, kKeywordsKey, Wide(info.keywords)) &&
           AddTextIfAny(values, kCommentKey, Wide(info.comment)) &&
           AddTextIfAny(values, kRevisionNumberKey, Wide(info.revision));
}

// Version, format and take count are added for every scene; every other property only when its
// fact is present and, for texts, not empty.
bool AddAll(PropertyValues& values, const moxsdk_2012_0::FileFacts& facts)
{
    if (facts.sceneInfo && !AddSceneInformation(values, *facts.sceneInfo))
        return false;
    if (!AddTextIfAny(values, kApplicationNameKey, Wide(facts.creator)))
        return false;
    // A stamp that is no valid date is skipped without failing the whole set.
    if (facts.creationTime)
        if (const auto time = CreationFileTime(*facts.creationTime))
            if (!values.AddFileTime(kDateCreatedKey, *time))
                return false;
    if (!values.AddText(kFileVersionKey, VersionText(facts.version)) ||
        !values.AddText(kFormatKey, facts.binary ? L"Binary" : L"ASCII"))
        return false;
    // Up axis and units come from one fact, so both are added or neither.
    if (facts.axisAndUnit &&
        (!values.AddText(kUpAxisKey, Wide(std::string_view(
                                         moxsdk_2012_0::UpAxisText(facts.axisAndUnit->axis)))) ||
         !values.AddText(kUnitsKey, Wide(facts.axisAndUnit->unit.DisplayName()))))
        return false;
    if (facts.timeMode &&
        !values.AddDouble(kFrameRateKey, moxsdk_2012_0::FrameRateOfMode(*facts.timeMode)))
        return false;
    // A negative take count is shown as 0 rather than wrapping to a huge unsigned value.
    if (!values.AddUInt32(kTakeCountKey,
                          static_cast<ULONG>(facts.takeCount < 0 ? 0 : facts.takeCount)))
        return false;
    return !facts.currentTake || AddTextIfAny(values, kCurrentTakeKey, Wide(*facts.currentTake));
}

} // namespace

// Trace for "  Ann ; Bo": the first piece "  Ann " is trimmed from index 2 through 4 to "Ann";
// after dropping through the ';' the rest " Bo" has no ';', is trimmed to "Bo", and the loop ends.
// An empty text gives an empty list.
std::vector<std::wstring> SplitNameList(std::wstring_view text)
{
    std::vector<std::wstring> names;
    while (true)
    {
        const size_t end = text.find(L';');
        std::wstring_view name = text.substr(0, end);
        const size_t first = name.find_first_not_of(L" \t");
        if (first != std::wstring_view::npos)
        {
            // first is not npos, so find_last_not_of also finds a character and the length is at
            // least 1.
            name = name.substr(first, name.find_last_not_of(L" \t") - first + 1);
            names.emplace_back(name);
        }
        if (end == std::wstring_view::npos)
            break;
        // Skips the ';' itself so the next piece starts right after it.
        text.remove_prefix(end + 1);
    }
    return names;
}

std::optional<FILETIME> CreationFileTime(const moxsdk_2012_0::KMoxTimeStamp& stamp)
{
    auto fits = [](std::int32_t value, int low, int high) { return value >= low && value <= high; };
    // The range checks run before the casts to WORD so that an out-of-range field, such as month
    // 13 or a negative hour, cannot wrap into a plausible value; the year bounds are the span
    // SYSTEMTIME-to-FILETIME conversion accepts.
    if (!fits(stamp.year, 1601, 30827) || !fits(stamp.month, 1, 12) || !fits(stamp.day, 1, 31) ||
        !fits(stamp.hour, 0, 23) || !fits(stamp.minute, 0, 59) || !fits(stamp.second, 0, 59) ||
        !fits(stamp.millisecond, 0, 999))
        return std::nullopt;
    SYSTEMTIME local{};
    local.wYear = static_cast<WORD>(stamp.year);
    local.wMonth = static_cast<WORD>(stamp.month);
    local.wDay = static_cast<WORD>(stamp.day);
    local.wHour = static_cast<WORD>(stamp.hour);
    local.wMinute = static_cast<WORD>(stamp.minute);
    local.wSecond = static_cast<WORD>(stamp.second);
    local.wMilliseconds = static_cast<WORD>(stamp.millisecond);
    SYSTEMTIME universal{};
    FILETIME time{};
    // Both refuse a day the month does not have.
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal) ||
        !SystemTimeToFileTime(&universal, &time))
        return std::nullopt;
    return time;
}

PropertyValues ScenePropertyValues(const moxsdk_2012_0::FileFacts& facts)
{
    PropertyValues values;
    // Returning a fresh store rather than values drops whatever was added before the failure.
    if (!AddAll(values, facts))
        return {};
    return values;
}

} // namespace shellext
