#pragma once
// Each property-sheet object owns one object manager of the scene-file library.

#include <memory>

namespace moxsdk_2012_0
{
class KMoxObjectManager;
}

namespace shellext
{

struct ObjectManagerDestroyer
{
    void operator()(moxsdk_2012_0::KMoxObjectManager* manager) const noexcept;
};
using ObjectManagerPtr = std::unique_ptr<moxsdk_2012_0::KMoxObjectManager, ObjectManagerDestroyer>;

// Null when the manager cannot be created; the page then shows an empty report.
ObjectManagerPtr CreatePageObjectManager() noexcept;

} // namespace shellext
