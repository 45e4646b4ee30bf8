/*
 * Re-reads the header level, walking its fields through the visitor as it goes.
 */
#include "tree/HeaderFieldWalk.h"

namespace moxsdk_2012_0
{

bool HeaderFieldWalk::ReadMore(KMoxFile& file)
{
    // Rewinding first lets the walk start at the level's beginning, even when the base class has
    // already read into it.
    file.RewindLevel();
    walked_ = WalkFieldLevel(file, visitor_, error_);
    // Returns true whatever the walk gives, so a failed walk never fails the header read; the
    // outcome is kept only in walked_.
    return true;
}

} // namespace moxsdk_2012_0
