#pragma once
// What a scene file says about one take (animation clip): names, description, time spans and
// an optional thumbnail.

#include "core/KMoxObjectRef.h"
#include "core/KString.h"
#include "core/KTime.h"

#include <cstdint>
#include <vector>

namespace moxsdk_2012_0
{

class KMoxThumbnail;

class KMoxTakeSummary
{
public:
    // A named layer of the take and its number.
    struct LayerEntry
    {
        KString name;
        std::int32_t id = 0;
    };

    KMoxTakeSummary() = default;
    KMoxTakeSummary(const KMoxTakeSummary& other) = default;
    KMoxTakeSummary& operator=(const KMoxTakeSummary& other) = default;
    virtual ~KMoxTakeSummary();

    KString name;
    KString importName;
    KString description; // the take's "Comments"
    bool select = true;
    TimeSpan localTimeSpan;
    TimeSpan referenceTimeSpan;
    // Where an import places the take (an offset, absolute or relative by offsetMode 0 or 1);
    // the header road copies these and the layer list without reading them.
    KTime offset;
    std::int32_t offsetMode = 1;
    std::vector<LayerEntry> layers;
    std::int32_t currentLayer = -1;

    // Shared, not owned: none once the thumbnail is destroyed.
    KMoxThumbnail* GetThumbnail() const noexcept;
    void SetThumbnail(KMoxThumbnail* thumbnail);

private:
    KMoxObjectRef thumbnail_;
};

} // namespace moxsdk_2012_0
