/*
 * Turns a unit name into a KMoxLengthUnit by a case-blind search of fixed name groups, and builds
 * Distance values from a number and such a name; a name found in no group gives
 * KMoxLengthUnit(1.0, 1.0).
 */
#include "core/Distance.h"

#include "core/KString.h"

#include <array>

namespace moxsdk_2012_0
{

namespace
{

struct UnitNames
{
    const KMoxLengthUnit* unit;
    std::array<std::string_view, 5> names; // unused places stay empty
};

} // namespace

KMoxLengthUnit Distance::UnitOfName(std::string_view unitName) noexcept
{
    // Searched in this order: the first group holding the name decides.
    static const UnitNames groups[] = {
        {&KMoxLengthUnit::Millimeters,
         {"mm", "millimeter", "millimetre", "millimeters", "millimetres"}},
        {&KMoxLengthUnit::Centimeters,
         {"cm", "centimeter", "centimetre", "centimeters", "centimetres"}},
        {&KMoxLengthUnit::Decimeters, {"dm", "decimeter", "decimetre", "decimeters", "decimetres"}},
        {&KMoxLengthUnit::Meters, {"m", "meter", "metre", "meters", "metres"}},
        {&KMoxLengthUnit::Kilometers, {"km", "kilometer", "kilometre", "kilometers", "kilometres"}},
        {&KMoxLengthUnit::Inches, {"in", "inch", "\"", "inches"}},
        {&KMoxLengthUnit::Feet, {"ft", "foot", "'", "feet"}},
        {&KMoxLengthUnit::Yards, {"yd", "yard", "yards"}},
        {&KMoxLengthUnit::Miles, {"mi", "mile", "miles"}},
    };
    for (const UnitNames& group : groups)
    {
        for (std::string_view name : group.names)
        {
            // The empty test keeps an empty unitName from matching the unused places of the
            // shorter groups, so "" falls through to the default like any unknown name; "FEET"
            // matches "feet" in the Feet group.
            if (!name.empty() && EqualsNoCase(unitName, name))
                return *group.unit;
        }
    }
    return KMoxLengthUnit(1.0, 1.0);
}

Distance::Distance(float value, std::string_view unitName) noexcept
    : mValue(value), mUnit(UnitOfName(unitName))
{
}

// A null pointer becomes an empty name, which yields the default unit.
Distance::Distance(float value, const char* unitName) noexcept
    : Distance(value, std::string_view(unitName ? unitName : ""))
{
}

} // namespace moxsdk_2012_0
