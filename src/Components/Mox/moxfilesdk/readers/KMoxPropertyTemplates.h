#pragma once
// The property templates of a version-7 file's "Definitions": per registered class, an object
// holding the property values the file declares as defaults for the objects of that class.
// Only a full scene reading applies them; the header road reads just the counts.

#include "core/KMoxClassInfo.h"
#include "core/KMoxObject.h"
#include "core/KString.h"

#include <utility>
#include <vector>

namespace moxsdk_2012_0
{
class KMoxFile;
class KMoxObjectManager;

class KMoxPropertyTemplates
{
public:
    explicit KMoxPropertyTemplates(KMoxObjectManager& manager) : manager_(manager) {}

    // Reads "Definitions" at the current level of the file's open section. Type names and
    // templates found by an earlier call are kept.
    void Read(KMoxFile& file);

    // Every "ObjectType" name once, in file order, "Character" taken as "Constraint".
    const std::vector<KString>& DefinitionTypeNames() const { return typeNames_; }
    // The template object of a class, or null.
    KMoxObject* Find(KMoxClassId classId) const;

private:
    void ReadTemplate(KMoxFile& file);

    KMoxObjectManager& manager_;
    std::vector<KString> typeNames_;
    std::vector<std::pair<KMoxClassId, KMoxObjectPtr<KMoxObject>>> templates_;
};

} // namespace moxsdk_2012_0
