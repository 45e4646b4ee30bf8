#pragma once
// Which axis is up, which is front, and the handedness of a scene. The six fields are exactly
// the axis properties of the global settings and are stored in files as such.

#include <cstdint>

namespace moxsdk_2012_0
{

class KMoxAxisConvention
{
public:
    using UpVectorCode = std::int32_t;    // ±1 X, ±2 Y, ±3 Z; the sign gives the direction
    using FrontVectorCode = std::int32_t; // ±1 or ±2: first or second axis other than up
    using Handedness = std::int32_t;      // RightHanded, anything else is left-handed

    static constexpr UpVectorCode XAxis = 1;
    static constexpr UpVectorCode YAxis = 2;
    static constexpr UpVectorCode ZAxis = 3;
    static constexpr FrontVectorCode ParityEven = 1;
    static constexpr FrontVectorCode ParityOdd = 2;
    static constexpr Handedness RightHanded = 0;
    static constexpr Handedness LeftHanded = 1;

    static const KMoxAxisConvention AxisYUpRightHanded;
    static const KMoxAxisConvention AxisZUpRightHanded;

    // Y up, Z front, right-handed: the global-settings defaults.
    constexpr KMoxAxisConvention() noexcept : KMoxAxisConvention(YAxis, ParityOdd, RightHanded) {}

    // Codes outside their ranges are read as Y up and first-axis front, keeping the sign.
    constexpr KMoxAxisConvention(UpVectorCode up, FrontVectorCode front, Handedness h) noexcept
    {
        const bool upNegative = up < 0;
        const bool frontNegative = front < 0;
        const std::int32_t upIndex = (up >= -3 && up <= 3 && up != 0) ? (upNegative ? -up : up) : 2;
        const std::int32_t frontIndex = (front == 2 || front == -2) ? 2 : 1;

        mUpAxis = upIndex - 1;
        mUpAxisSign = upNegative ? -1 : 1;
        const std::int32_t r0 = mUpAxis == 0 ? 1 : 0;
        const std::int32_t r1 = mUpAxis == 2 ? 1 : 2;
        mFrontAxis = frontIndex == 1 ? r0 : r1;
        mFrontAxisSign = frontNegative ? -1 : 1;
        mCoordAxis = frontIndex == 1 ? r1 : r0;
        mCoordAxisSign = mUpAxisSign * mFrontAxisSign * ParitySign(mUpAxis, mFrontAxis) *
                         (h == RightHanded ? 1 : -1);
    }

    // Field for field, without any check: values read from files pass unchanged.
    static constexpr KMoxAxisConvention FromFields(std::int32_t upAxis, std::int32_t upAxisSign,
                                                   std::int32_t frontAxis,
                                                   std::int32_t frontAxisSign,
                                                   std::int32_t coordAxis,
                                                   std::int32_t coordAxisSign) noexcept
    {
        KMoxAxisConvention c;
        c.mUpAxis = upAxis;
        c.mUpAxisSign = upAxisSign;
        c.mFrontAxis = frontAxis;
        c.mFrontAxisSign = frontAxisSign;
        c.mCoordAxis = coordAxis;
        c.mCoordAxisSign = coordAxisSign;
        return c;
    }

    constexpr KMoxAxisConvention(const KMoxAxisConvention&) noexcept = default;
    constexpr KMoxAxisConvention& operator=(const KMoxAxisConvention&) noexcept = default;
    constexpr virtual ~KMoxAxisConvention() {}

    constexpr std::int32_t GetUpAxis() const noexcept { return mUpAxis; }
    constexpr std::int32_t GetUpAxisSign() const noexcept { return mUpAxisSign; }
    constexpr std::int32_t GetFrontAxis() const noexcept { return mFrontAxis; }
    constexpr std::int32_t GetFrontAxisSign() const noexcept { return mFrontAxisSign; }
    constexpr std::int32_t GetCoordAxis() const noexcept { return mCoordAxis; }
    constexpr std::int32_t GetCoordAxisSign() const noexcept { return mCoordAxisSign; }
    constexpr void SetUpAxis(std::int32_t value) noexcept { mUpAxis = value; }
    constexpr void SetUpAxisSign(std::int32_t value) noexcept { mUpAxisSign = value; }
    constexpr void SetFrontAxis(std::int32_t value) noexcept { mFrontAxis = value; }
    constexpr void SetFrontAxisSign(std::int32_t value) noexcept { mFrontAxisSign = value; }
    constexpr void SetCoordAxis(std::int32_t value) noexcept { mCoordAxis = value; }
    constexpr void SetCoordAxisSign(std::int32_t value) noexcept { mCoordAxisSign = value; }

    // 1, 2 or 3 for an up axis X, Y or Z (2 for anything else); sign receives UpAxisSign.
    UpVectorCode UpVectorOf(std::int32_t& sign) const noexcept;
    UpVectorCode UpVectorOf() const noexcept;

    bool IsLeftHanded() const noexcept;

    friend bool operator==(const KMoxAxisConvention& a, const KMoxAxisConvention& b) noexcept;

private:
    // The a × b factor of the handedness rule; wide arithmetic because fields read from files
    // may hold anything.
    static constexpr std::int32_t ParitySign(std::int64_t upAxis, std::int64_t frontAxis) noexcept
    {
        const std::int64_t d = upAxis - frontAxis;
        const std::int32_t a = (d == 1 || d == -1) ? -1 : 1;
        const std::int32_t b = d < 0 ? -1 : 1;
        return a * b;
    }

    std::int32_t mUpAxis = 1;
    std::int32_t mUpAxisSign = 1;
    std::int32_t mFrontAxis = 2;
    std::int32_t mFrontAxisSign = 1;
    std::int32_t mCoordAxis = 0;
    std::int32_t mCoordAxisSign = 1;
};

inline constexpr KMoxAxisConvention KMoxAxisConvention::AxisYUpRightHanded{
    KMoxAxisConvention::YAxis, KMoxAxisConvention::ParityOdd, KMoxAxisConvention::RightHanded};
inline constexpr KMoxAxisConvention KMoxAxisConvention::AxisZUpRightHanded{
    KMoxAxisConvention::ZAxis, -KMoxAxisConvention::ParityOdd, KMoxAxisConvention::RightHanded};

} // namespace moxsdk_2012_0
