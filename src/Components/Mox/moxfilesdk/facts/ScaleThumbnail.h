#pragma once
// Fitting a scene's picture into the square a desktop asks for.

#include "facts/SceneThumbnail.h"

namespace moxsdk_2012_0
{

// The picture fitted into maxSide x maxSide with its aspect ratio kept: never enlarged, no
// side below 1 pixel (a maxSide below 1 counts as 1). Each pixel averages the source area it
// covers, colour weighted by alpha so that transparent pixels lend no colour to their
// neighbours; alpha is averaged. Same channels as the input. A picture that is not whole
// (channels other than 3 or 4, a side below 1, fewer pixel bytes than its size) gives an empty
// picture (all members 0).
SceneThumbnail ScaleThumbnail(const SceneThumbnail& picture, int maxSide);

} // namespace moxsdk_2012_0
