#pragma once
// How long one scene unit is: a scale factor in centimetres and a multiplier.

#include "core/KString.h"

namespace moxsdk_2012_0
{

class KMoxLengthUnit
{
public:
    static const KMoxLengthUnit Millimeters;
    static const KMoxLengthUnit Centimeters;
    static const KMoxLengthUnit Decimeters;
    static const KMoxLengthUnit Meters;
    static const KMoxLengthUnit Kilometers;
    static const KMoxLengthUnit Inches;
    static const KMoxLengthUnit Feet;
    static const KMoxLengthUnit Miles;
    static const KMoxLengthUnit Yards;

    // One centimetre.
    constexpr KMoxLengthUnit() noexcept = default;
    constexpr explicit KMoxLengthUnit(double scaleFactor, double multiplier = 1.0) noexcept
        : mScaleFactor(scaleFactor), mMultiplier(multiplier)
    {
    }

    constexpr double GetScaleFactor() const noexcept { return mScaleFactor; }
    constexpr double GetMultiplier() const noexcept { return mMultiplier; }

    // Both fields within 1e-6.
    friend bool operator==(const KMoxLengthUnit& a, const KMoxLengthUnit& b) noexcept;

    // Multiplying a length in this unit by FactorTo(other) gives it in other.
    double FactorTo(const KMoxLengthUnit& other) const noexcept;
    // The same as other.FactorTo(*this).
    double FactorFrom(const KMoxLengthUnit& other) const noexcept;

    // "Inches", "Meters", ... or "Custom unit" for a unit that matches no predefined one.
    KString DisplayName() const;
    // "in" or "inch", "m" or "meter", ... or "custom unit".
    KString UnitName(bool abbreviated) const;

private:
    double mScaleFactor = 1.0;
    double mMultiplier = 1.0;
};

inline constexpr KMoxLengthUnit KMoxLengthUnit::Millimeters{0.1};
inline constexpr KMoxLengthUnit KMoxLengthUnit::Centimeters{1.0};
inline constexpr KMoxLengthUnit KMoxLengthUnit::Decimeters{10.0};
inline constexpr KMoxLengthUnit KMoxLengthUnit::Meters{100.0};
inline constexpr KMoxLengthUnit KMoxLengthUnit::Kilometers{100000.0};
inline constexpr KMoxLengthUnit KMoxLengthUnit::Inches{2.54};
inline constexpr KMoxLengthUnit KMoxLengthUnit::Feet{30.48};
inline constexpr KMoxLengthUnit KMoxLengthUnit::Miles{160934.4};
inline constexpr KMoxLengthUnit KMoxLengthUnit::Yards{91.44};

} // namespace moxsdk_2012_0
