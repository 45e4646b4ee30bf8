/*
 * Keeps a take's thumbnail through a KMoxObjectRef and casts it back to KMoxThumbnail on read; the
 * destructor is defaulted out of line.
 */
#include "core/KMoxTakeSummary.h"

#include "core/KMoxThumbnail.h"

namespace moxsdk_2012_0
{

KMoxTakeSummary::~KMoxTakeSummary() = default;

KMoxThumbnail* KMoxTakeSummary::GetThumbnail() const noexcept
{
    return static_cast<KMoxThumbnail*>(thumbnail_.Get());
}

void KMoxTakeSummary::SetThumbnail(KMoxThumbnail* thumbnail)
{
    thumbnail_ = KMoxObjectRef(thumbnail);
}

} // namespace moxsdk_2012_0
