#pragma once
// A length with its unit: the value of properties of the data type "Distance".

#include "core/KMoxLengthUnit.h"

#include <string_view>

namespace moxsdk_2012_0
{

class Distance
{
public:
    constexpr Distance() noexcept = default;
    constexpr Distance(float value, const KMoxLengthUnit& unit) noexcept
        : mValue(value), mUnit(unit)
    {
    }
    // The unit name is matched without regard to case; unknown names give centimetres.
    Distance(float value, std::string_view unitName) noexcept;
    Distance(float value, const char* unitName) noexcept;

    constexpr float GetValue() const noexcept { return mValue; }
    constexpr const KMoxLengthUnit& GetUnit() const noexcept { return mUnit; }

    // The unit that a name such as "cm", "Inches" or "'" stands for.
    static KMoxLengthUnit UnitOfName(std::string_view unitName) noexcept;

    friend bool operator==(const Distance& a, const Distance& b) noexcept
    {
        return a.mValue == b.mValue && a.mUnit == b.mUnit;
    }

private:
    float mValue = 0.0f;
    KMoxLengthUnit mUnit;
};

} // namespace moxsdk_2012_0
