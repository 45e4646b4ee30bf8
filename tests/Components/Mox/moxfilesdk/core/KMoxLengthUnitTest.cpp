/*
 * Checks length units whose scale factor counts centimeters per unit. It covers the predefined
 * units and their names, and equality and naming that tolerate a difference of a millionth. It
 * also covers conversion factors between units, including a zero scale, and Distance picking its
 * unit from a text name.
 */
#include "core/KMoxLengthUnit.h"

#include "core/Distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace moxsdk_2012_0
{
namespace
{

using Unit = KMoxLengthUnit;

// Each predefined unit has multiplier 1 and its scale in centimeters, so Centimeters is 1.0 and
// Feet is 12 × 2.54 = 30.48. A default-constructed unit equals Centimeters.
TEST(KMoxLengthUnitTest, PredefinedUnits)
{
    struct Case
    {
        const Unit& unit;
        double scale;
        const char* display;
        const char* abbreviation;
        const char* name;
    };
    const Case cases[] = {
        {Unit::Millimeters, 0.1, "Millimeters", "mm", "millimeter"},
        {Unit::Centimeters, 1.0, "Centimeters", "cm", "centimeter"},
        {Unit::Decimeters, 10.0, "Decimeters", "dm", "decimeter"},
        {Unit::Meters, 100.0, "Meters", "m", "meter"},
        {Unit::Kilometers, 100000.0, "Kilometers", "km", "kilometer"},
        {Unit::Inches, 2.54, "Inches", "in", "inch"},
        {Unit::Feet, 30.48, "Feet", "ft", "foot"},
        {Unit::Miles, 160934.4, "Miles", "mi", "mile"},
        {Unit::Yards, 91.44, "Yards", "yd", "yard"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.unit.GetScaleFactor(), c.scale) << c.display;
        EXPECT_EQ(c.unit.GetMultiplier(), 1.0) << c.display;
        EXPECT_STREQ(c.unit.DisplayName().Data(), c.display);
        // UnitName(true) gives the abbreviation and UnitName(false) the singular lower-case name.
        EXPECT_STREQ(c.unit.UnitName(true).Data(), c.abbreviation);
        EXPECT_STREQ(c.unit.UnitName(false).Data(), c.name);
    }
    EXPECT_EQ(Unit(), Unit::Centimeters);
}

// 2.5400005 lies 5e-7 from 2.54 and still names Inches, as does a multiplier 5e-7 off 1. A
// multiplier of 2, or a scale matching no predefined unit (including zero and NaN), falls back to
// the custom names. 2.541 is a thousandth off and compares unequal to Inches.
TEST(KMoxLengthUnitTest, EqualityAndNamesAllowAMillionth)
{
    struct Case
    {
        const char* name;
        Unit unit;
        const char* display;
    };
    const Case cases[] = {
        {"inches", Unit(2.54, 1.0), "Inches"},
        {"inches within a millionth", Unit(2.5400005, 1.0), "Inches"},
        {"multiplier within a millionth", Unit(2.54, 1.0000005), "Inches"},
        {"scaled inches", Unit(2.54, 2.0), "Custom unit"},
        {"decimeters", Unit(10.0, 1.0), "Decimeters"},
        {"zero", Unit(0.0, 1.0), "Custom unit"},
        {"NaN", Unit(std::nan(""), 1.0), "Custom unit"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.unit.DisplayName().Data(), c.display) << c.name;

    EXPECT_EQ(Unit(2.5400005), Unit::Inches);
    EXPECT_NE(Unit(2.541), Unit::Inches);
    EXPECT_NE(Unit(2.54, 2.0), Unit::Inches);
    EXPECT_STREQ(Unit(2.54, 2.0).UnitName(true).Data(), "custom unit");
    EXPECT_STREQ(Unit(3.0).UnitName(false).Data(), "custom unit");
}

// FactorTo divides this scale by the other's, and FactorFrom divides the other's by this one. So
// Meters to Centimeters is 100 / 1 = 100, and Inches from Feet is 30.48 / 2.54 = 12.
TEST(KMoxLengthUnitTest, ConversionFactors)
{
    constexpr double eps = 2.220446049250313e-16;
    EXPECT_DOUBLE_EQ(Unit::Meters.FactorTo(Unit::Centimeters), 100.0);
    EXPECT_DOUBLE_EQ(Unit::Centimeters.FactorTo(Unit::Inches), 1.0 / 2.54);
    EXPECT_DOUBLE_EQ(Unit::Meters.FactorFrom(Unit::Centimeters), 0.01);
    EXPECT_DOUBLE_EQ(Unit::Inches.FactorFrom(Unit::Feet), 12.0);
    // A zero scale is kept away from zero rather than divided by.
    EXPECT_EQ(Unit(0.0).FactorTo(Unit::Centimeters), -eps);
    // A tiny but nonzero scale gives +eps where zero gave -eps, and either direction involving a
    // zero unit stays finite.
    EXPECT_EQ(Unit(1e-300).FactorTo(Unit::Centimeters), eps);
    EXPECT_TRUE(std::isfinite(Unit::Centimeters.FactorTo(Unit(0.0))));
    EXPECT_TRUE(std::isfinite(Unit(0.0).FactorFrom(Unit::Centimeters)));
}

// Names match ignoring case, in both meter and metre spellings, singular or plural, with a double
// quote for inches and a single quote for feet. Unknown, empty, space-padded and null names leave
// the unit at Centimeters, and the value is kept as given.
TEST(KMoxLengthUnitTest, DistanceTakesItsUnitFromAName)
{
    struct Case
    {
        const char* name;
        const Unit& unit;
    };
    const Case cases[] = {
        {"inches", Unit::Inches},
        {"INCHES", Unit::Inches},
        {"\"", Unit::Inches},
        {"mm", Unit::Millimeters},
        {"Millimetres", Unit::Millimeters},
        {"CM", Unit::Centimeters},
        {"decimetre", Unit::Decimeters},
        {"m", Unit::Meters},
        {"Metres", Unit::Meters},
        {"km", Unit::Kilometers},
        {"'", Unit::Feet},
        {"Feet", Unit::Feet},
        {"yards", Unit::Yards},
        {"mi", Unit::Miles},
        {"furlong", Unit::Centimeters},
        {"", Unit::Centimeters},
        {"meters ", Unit::Centimeters},
    };
    for (const Case& c : cases)
    {
        const Distance d(2.5f, c.name);
        EXPECT_EQ(d.GetValue(), 2.5f) << c.name;
        // Compared by scale factor, which is enough here since every predefined unit has a
        // different scale.
        EXPECT_EQ(d.GetUnit().GetScaleFactor(), c.unit.GetScaleFactor()) << c.name;
    }
    EXPECT_EQ(Distance(1.0f, static_cast<const char*>(nullptr)).GetUnit(), Unit::Centimeters);
    EXPECT_EQ(Distance(), Distance(0.0f, Unit::Centimeters));
}

} // namespace
} // namespace moxsdk_2012_0
