/*
 * Reads the up-vector code and the handedness back out of the six stored axis fields, which may
 * hold any values read from files.
 */
#include "core/KMoxAxisConvention.h"

namespace moxsdk_2012_0
{

KMoxAxisConvention::UpVectorCode KMoxAxisConvention::UpVectorOf(std::int32_t& sign) const noexcept
{
    sign = mUpAxisSign;
    return UpVectorOf();
}

KMoxAxisConvention::UpVectorCode KMoxAxisConvention::UpVectorOf() const noexcept
{
    // Only up axis 0 or 2 gives X or Z; 1 and any out-of-range index give Y.
    switch (mUpAxis)
    {
    case 0:
        return XAxis;
    case 2:
        return ZAxis;
    default:
        return YAxis;
    }
}

bool KMoxAxisConvention::IsLeftHanded() const noexcept
{
    // The product of the three signs and the parity can only be 1 when every sign is ±1.
    auto isUnit = [](std::int32_t s) { return s == 1 || s == -1; };
    if (!isUnit(mUpAxisSign) || !isUnit(mFrontAxisSign) || !isUnit(mCoordAxisSign))
        return true;
    // With the default fields (up 1, front 2, coord 0, all signs 1), ParitySign(1, 2) has d = -1,
    // giving -1 × -1 = 1, so p = 1 and the scene is right-handed.
    const std::int32_t p =
        mCoordAxisSign * mFrontAxisSign * mUpAxisSign * ParitySign(mUpAxis, mFrontAxis);
    return p != 1;
}

bool operator==(const KMoxAxisConvention& a, const KMoxAxisConvention& b) noexcept
{
    return a.mUpAxis == b.mUpAxis && a.mUpAxisSign == b.mUpAxisSign &&
           a.mFrontAxis == b.mFrontAxis && a.mFrontAxisSign == b.mFrontAxisSign &&
           a.mCoordAxis == b.mCoordAxis && a.mCoordAxisSign == b.mCoordAxisSign;
}

} // namespace moxsdk_2012_0
