/*
 * Fills the template store from a file's "Definitions" field. Read walks each "ObjectType" entry,
 * records its name once, and hands each "PropertyTemplate" to ReadTemplate. ReadTemplate creates
 * an object of the named class through the manager and reads the template's property block into
 * it. A later template for a class replaces the earlier one, so the last one in the file wins.
 * Each successful BeginField is closed by EndField and each successful EnterBlock by LeaveBlock,
 * which keeps the file's level balanced for the caller.
 */
#include "readers/KMoxPropertyTemplates.h"

#include "container/KMoxFile.h"
#include "core/KMoxClassRegistry.h"
#include "io/KMoxObjectManager.h"
#include "readers/KMoxPropertyBlock.h"

#include <algorithm>

namespace moxsdk_2012_0
{

void KMoxPropertyTemplates::Read(KMoxFile& file)
{
    if (!file.BeginField("Definitions"))
        return;
    if (file.EnterBlock())
    {
        // The version value is not used.
        file.ReadIntField("Version", 0);
        while (file.BeginField("ObjectType"))
        {
            KString typeName = file.NextString();
            // The mapping comes before the duplicate check, so a file listing both "Character" and
            // "Constraint" yields one name.
            if (typeName == "Character")
                typeName = "Constraint";
            if (std::find(typeNames_.begin(), typeNames_.end(), typeName) == typeNames_.end())
                typeNames_.push_back(typeName);
            if (file.EnterBlock())
            {
                while (file.BeginField("PropertyTemplate"))
                {
                    ReadTemplate(file);
                    file.EndField();
                }
                file.LeaveBlock();
            }
            file.EndField();
        }
        file.LeaveBlock();
    }
    file.EndField();
}

void KMoxPropertyTemplates::ReadTemplate(KMoxFile& file)
{
    const KString className = file.NextString();
    if (!file.EnterBlock())
        return;
    // For a class name the registry does not know, the block is still entered and left, so levels
    // stay balanced and the next template can be read.
    const KMoxClassId classId = FindObjectClass(className.View());
    if (classId.IsValid())
    {
        KString objectName = className;
        objectName += "_TemplateObject";
        KMoxObjectPtr<KMoxObject> object(manager_.CreateObject(classId, objectName.Data()));
        // A template whose property block fails to read is not stored.
        if (object && ReadPropertyBlock(file, *object, false))
        {
            // Find is a linear search over these pairs, so each class is kept at most once.
            auto known = std::find_if(templates_.begin(), templates_.end(),
                                      [&](const auto& entry) { return entry.first == classId; });
            if (known != templates_.end())
                known->second = std::move(object);
            else
                templates_.emplace_back(classId, std::move(object));
        }
    }
    file.LeaveBlock();
}

KMoxObject* KMoxPropertyTemplates::Find(KMoxClassId classId) const
{
    for (const auto& [id, object] : templates_)
    {
        if (id == classId)
            return object.get();
    }
    return nullptr;
}

} // namespace moxsdk_2012_0
