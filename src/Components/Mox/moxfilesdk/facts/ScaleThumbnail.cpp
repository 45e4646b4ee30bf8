/*
 * Downscales a 3- or 4-channel picture by area averaging. CoverageAlong works out, once per axis,
 * which source pixels each target pixel overlaps and by how much. ScaleThumbnail multiplies a row
 * weight by a column weight to get each overlap area and sums alpha-weighted colour over it.
 */
#include "facts/ScaleThumbnail.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace moxsdk_2012_0
{
namespace
{
// How much of each source pixel along one axis falls into one target pixel.
struct Coverage
{
    int first = 0;               // first source index covered
    std::vector<double> weights; // share of each covered source pixel, in source pixels
};

// Target pixel t covers the source interval [t * from / to, (t + 1) * from / to).
std::vector<Coverage> CoverageAlong(int from, int to)
{
    std::vector<Coverage> axis(static_cast<std::size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (int t = 0; t < to; ++t)
    {
        const double start = t * step;
        // The last target pixel ends exactly at from, so rounding in t * step never drops the
        // final source pixel. Example: from 5 and to 2 give step 2.5; pixel 0 covers sources 0, 1
        // and half of 2 (weights 1, 1, 0.5), and pixel 1 covers the other half of 2, then 3 and 4.
        const double stop = t + 1 == to ? from : (t + 1) * step;
        Coverage& c = axis[static_cast<std::size_t>(t)];
        c.first = static_cast<int>(start);
        // The max with zero keeps a rounding slip from producing a negative weight; the weights of
        // one target pixel add up to step.
        for (int s = c.first; s < from && s < stop; ++s)
            c.weights.push_back(
                std::max(0.0, std::min<double>(s + 1, stop) - std::max<double>(s, start)));
    }
    return axis;
}

std::uint8_t Rounded(double value)
{
    // Adding 0.5 before truncation rounds half up, and the clamp keeps slightly out-of-range sums
    // within a byte, so 254.6 gives 255.
    return static_cast<std::uint8_t>(std::clamp(value + 0.5, 0.0, 255.0));
}

bool IsWhole(const SceneThumbnail& picture)
{
    if ((picture.channels != 3 && picture.channels != 4) || picture.width < 1 || picture.height < 1)
        return false;
    // The product is taken in 64 bits, so large sides cannot overflow int before the comparison.
    const std::uint64_t bytes = static_cast<std::uint64_t>(picture.width) *
                                static_cast<std::uint64_t>(picture.height) *
                                static_cast<std::uint64_t>(picture.channels);
    return picture.pixels.size() >= bytes;
}
} // namespace

SceneThumbnail ScaleThumbnail(const SceneThumbnail& picture, int maxSide)
{
    if (!IsWhole(picture))
        return {};
    maxSide = std::max(maxSide, 1);
    const int longer = std::max(picture.width, picture.height);
    SceneThumbnail scaled;
    scaled.channels = picture.channels;
    if (longer <= maxSide)
    {
        scaled.width = picture.width;
        scaled.height = picture.height;
        // Only width * height * channels bytes are copied, dropping any surplus in the source
        // vector.
        scaled.pixels.assign(
            picture.pixels.begin(),
            picture.pixels.begin() +
                static_cast<std::ptrdiff_t>(static_cast<std::size_t>(picture.width) *
                                            static_cast<std::size_t>(picture.height) *
                                            static_cast<std::size_t>(picture.channels)));
        return scaled;
    }
    // The longer side becomes maxSide; the other keeps the ratio, rounded, at least 1.
    const auto fit = [&](int side)
    {
        // A rounded integer ratio; the longer side comes out as exactly maxSide. Example: 300 x
        // 200 with maxSide 96 gives 96 x 64.
        const std::int64_t n = (static_cast<std::int64_t>(side) * maxSide + longer / 2) / longer;
        return static_cast<int>(std::clamp<std::int64_t>(n, 1, maxSide));
    };
    scaled.width = fit(picture.width);
    scaled.height = fit(picture.height);
    const std::vector<Coverage> columns = CoverageAlong(picture.width, scaled.width);
    const std::vector<Coverage> rows = CoverageAlong(picture.height, scaled.height);

    const int channels = picture.channels;
    const bool alpha = channels == 4;
    const std::size_t sourceStride = static_cast<std::size_t>(picture.width) * channels;
    scaled.pixels.resize(static_cast<std::size_t>(scaled.width) * scaled.height * channels);
    std::uint8_t* out = scaled.pixels.data();
    // Rows are the outer loop and columns the inner, so out walks the output in the same row-major
    // order as the input.
    for (const Coverage& row : rows)
    {
        for (const Coverage& column : columns)
        {
            double area = 0;
            double sum[4] = {0, 0, 0, 0}; // colour premultiplied by alpha (0..1), then alpha
            for (std::size_t y = 0; y < row.weights.size(); ++y)
            {
                const std::uint8_t* line = picture.pixels.data() +
                                           (static_cast<std::size_t>(row.first) + y) * sourceStride;
                for (std::size_t x = 0; x < column.weights.size(); ++x)
                {
                    // The product of the two axis weights is the overlap area of this source pixel
                    // with the target pixel.
                    const double weight = row.weights[y] * column.weights[x];
                    const std::uint8_t* p =
                        line + (static_cast<std::size_t>(column.first) + x) * channels;
                    const double opacity = alpha ? p[3] / 255.0 : 1.0;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += weight * opacity * p[c];
                    sum[3] += weight * opacity;
                    area += weight;
                }
            }
            // Fully transparent: no colour to keep.
            for (int c = 0; c < 3; ++c)
                out[c] = sum[3] > 0 ? Rounded(sum[c] / sum[3]) : 0;
            if (alpha)
                out[3] = Rounded(255.0 * sum[3] / area);
            out += channels;
        }
    }
    return scaled;
}

} // namespace moxsdk_2012_0
