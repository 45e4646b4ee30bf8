#pragma once
// The MOX reader's options in the I/O settings: what a full import reads, and what the
// readers report from a file's header (counts, password protection, template, current take).

namespace moxsdk_2012_0
{

class KMoxIOSettings;

namespace KMoxNativeReaderOptions
{
inline constexpr const char* Group = "Import|AdvOptGrp|FileFormat|Mox";
inline constexpr const char* CurrentTakeName = "Import|AdvOptGrp|FileFormat|Mox|Current_Take_Name";
inline constexpr const char* Model = "Import|AdvOptGrp|FileFormat|Mox|Model";
inline constexpr const char* Texture = "Import|AdvOptGrp|FileFormat|Mox|Texture";
inline constexpr const char* Material = "Import|AdvOptGrp|FileFormat|Mox|Material";
inline constexpr const char* Link = "Import|AdvOptGrp|FileFormat|Mox|Link";
inline constexpr const char* Shape = "Import|AdvOptGrp|FileFormat|Mox|Shape";
inline constexpr const char* Gobo = "Import|AdvOptGrp|FileFormat|Mox|Gobo";
inline constexpr const char* Animation = "Import|AdvOptGrp|FileFormat|Mox|Animation";
inline constexpr const char* Character = "Import|AdvOptGrp|FileFormat|Mox|Character";
inline constexpr const char* GlobalSettings = "Import|AdvOptGrp|FileFormat|Mox|Global_Settings";
inline constexpr const char* Pivot = "Import|AdvOptGrp|FileFormat|Mox|Pivot";
inline constexpr const char* MergeLayerAndTimewarp =
    "Import|AdvOptGrp|FileFormat|Mox|Merge_Layer_and_Timewarp";
inline constexpr const char* Template = "Import|AdvOptGrp|FileFormat|Mox|Template";
inline constexpr const char* Constraint = "Import|AdvOptGrp|FileFormat|Mox|Constraint";
inline constexpr const char* PasswordEnable = "Import|AdvOptGrp|FileFormat|Mox|Password_Enable";
inline constexpr const char* Password = "Import|AdvOptGrp|FileFormat|Mox|Password";
inline constexpr const char* ModelCount = "Import|AdvOptGrp|FileFormat|Mox|Model_Count";
inline constexpr const char* DeviceCount = "Import|AdvOptGrp|FileFormat|Mox|Device_Count";
inline constexpr const char* CharacterCount = "Import|AdvOptGrp|FileFormat|Mox|Character_Count";
inline constexpr const char* ActorCount = "Import|AdvOptGrp|FileFormat|Mox|Actor_Count";
inline constexpr const char* ConstraintCount = "Import|AdvOptGrp|FileFormat|Mox|Constraint_Count";
inline constexpr const char* MediaCount = "Import|AdvOptGrp|FileFormat|Mox|Media_Count";
} // namespace KMoxNativeReaderOptions

// Adds the group "Import|AdvOptGrp|FileFormat|Mox" with its options, but only when
// "Import|AdvOptGrp|FileFormat" exists and the group does not (so a second call changes
// nothing). This is the native reader's I/O-settings function in the format registry.
void AddNativeReaderOptions(KMoxIOSettings& settings);

} // namespace moxsdk_2012_0
