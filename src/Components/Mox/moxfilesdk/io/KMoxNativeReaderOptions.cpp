/*
 * Adds the Mox reader's options to an I/O settings object, in a "Mox" group placed under the
 * existing file-format group. The group holds boolean switches for what an import reads, two text
 * options and six integer counts, each with its default.
 */
#include "io/KMoxNativeReaderOptions.h"

#include "io/KMoxIOSettings.h"

#include <cstdint>

namespace moxsdk_2012_0
{

void AddNativeReaderOptions(KMoxIOSettings& settings)
{
    // Returning when the group already exists means a second call adds nothing.
    if (settings.FindOption(KMoxNativeReaderOptions::Group))
        return;
    const KMoxProperty formats = settings.FindOption("Import|AdvOptGrp|FileFormat");
    // Without the parent file-format group there is nowhere to attach the Mox group, so nothing is
    // added.
    if (!formats)
        return;
    const KMoxProperty group = settings.AddGroup(formats, "Mox", "Mox");

    const KMoxDataType boolean = FindDataType("Bool");
    const KMoxDataType integer = FindDataType("Integer");
    const KMoxDataType text = FindDataType("KString");
    // Every option goes into the new group with its type, label and default value; the three
    // trailing flags are the same for all of them.
    auto option =
        [&](const char* name, const char* label, KMoxDataType type, const KMoxValue& value)
    { settings.AddOption(group, name, type, label, value, false, false, true); };
    // Both text options start from an empty KString.
    option("Current_Take_Name", "Current Take Name", text, KString());
    option("Model", "Model", boolean, true);
    option("Texture", "Texture", boolean, true);
    option("Material", "Material", boolean, true);
    option("Link", "Link", boolean, true);
    option("Shape", "Shape", boolean, true);
    option("Gobo", "Gobo", boolean, true);
    option("Animation", "Animation", boolean, true);
    option("Character", "Character", boolean, true);
    option("Global_Settings", "Global Settings", boolean, true);
    option("Pivot", "Pivot", boolean, true);
    option("Merge_Layer_and_Timewarp", "Merge Layer and Timewarp", boolean, false);
    option("Template", "Template", boolean, false);
    option("Constraint", "Constraint", boolean, true);
    option("Password_Enable", "Password Enable", boolean, false);
    option("Password", "Password", text, KString());
    option("Model_Count", "Model Count", integer, std::int32_t{0});
    option("Device_Count", "Device Count", integer, std::int32_t{0});
    option("Character_Count", "Character Count", integer, std::int32_t{0});
    option("Actor_Count", "Actor Count", integer, std::int32_t{0});
    option("Constraint_Count", "Constraint Count", integer, std::int32_t{0});
    option("Media_Count", "Media Count", integer, std::int32_t{0});
}

} // namespace moxsdk_2012_0
