/*
 * Compares length units with a tolerance and converts lengths between units by the ratio of their
 * scale factors. A unit is named by searching an ordered table of predefined units.
 */
#include "core/KMoxLengthUnit.h"

#include <cmath>

namespace moxsdk_2012_0
{

namespace
{

// Two units are equal only when both fields differ by no more than this.
constexpr double Tolerance = 1e-6;
// The machine epsilon for double. Magnitudes at or below it are replaced by it, and 0.0 becomes
// -Epsilon because it is not above zero.
constexpr double Epsilon = 2.220446049250313e-16;

// Keeps a scale factor away from zero so that no factor is a division by zero.
double AwayFromZero(double value)
{
    if (std::fabs(value) <= Epsilon)
        return value > 0.0 ? Epsilon : -Epsilon;
    return value;
}

struct NamedUnit
{
    const KMoxLengthUnit* unit;
    const char* displayName;
    const char* abbreviation;
    const char* name;
};

// Matching order decides between units closer together than the tolerance.
const NamedUnit NamedUnits[] = {
    {&KMoxLengthUnit::Millimeters, "Millimeters", "mm", "millimeter"},
    {&KMoxLengthUnit::Centimeters, "Centimeters", "cm", "centimeter"},
    {&KMoxLengthUnit::Meters, "Meters", "m", "meter"},
    {&KMoxLengthUnit::Kilometers, "Kilometers", "km", "kilometer"},
    {&KMoxLengthUnit::Inches, "Inches", "in", "inch"},
    {&KMoxLengthUnit::Feet, "Feet", "ft", "foot"},
    {&KMoxLengthUnit::Yards, "Yards", "yd", "yard"},
    {&KMoxLengthUnit::Miles, "Miles", "mi", "mile"},
    {&KMoxLengthUnit::Decimeters, "Decimeters", "dm", "decimeter"},
};

const NamedUnit* FindNamedUnit(const KMoxLengthUnit& unit)
{
    for (const NamedUnit& named : NamedUnits)
    {
        // The first match wins under the tolerant equality. That equality also compares the
        // multiplier, so a multiplier more than 1e-6 away from 1 matches no entry.
        if (*named.unit == unit)
            return &named;
    }
    return nullptr;
}

} // namespace

bool operator==(const KMoxLengthUnit& a, const KMoxLengthUnit& b) noexcept
{
    return std::fabs(a.mScaleFactor - b.mScaleFactor) <= Tolerance &&
           std::fabs(a.mMultiplier - b.mMultiplier) <= Tolerance;
}

double KMoxLengthUnit::FactorTo(const KMoxLengthUnit& other) const noexcept
{
    // For example, from Inches to Centimeters the factor is 2.54 / 1.0 = 2.54, so 10 inches is
    // 25.4 cm.
    return AwayFromZero(mScaleFactor) / AwayFromZero(other.mScaleFactor);
}

double KMoxLengthUnit::FactorFrom(const KMoxLengthUnit& other) const noexcept
{
    return AwayFromZero(other.mScaleFactor) / AwayFromZero(mScaleFactor);
}

KString KMoxLengthUnit::DisplayName() const
{
    const NamedUnit* named = FindNamedUnit(*this);
    return KString(named ? named->displayName : "Custom unit");
}

KString KMoxLengthUnit::UnitName(bool abbreviated) const
{
    const NamedUnit* named = FindNamedUnit(*this);
    if (!named)
        return KString("custom unit");
    return KString(abbreviated ? named->abbreviation : named->name);
}

} // namespace moxsdk_2012_0
