/*
 * Holds the import and export options as a tree of properties under one root group, and reads and
 * writes options by "|"-separated path. A settings object is either built in full by BuildBranch
 * for both branches, or reads through a shared shape tree kept by the manager. In the second case
 * a path index held by that shape maps paths straight to property ids. Construct picks between the
 * two, copies a source when given one, and then adds each registered format's options unless its
 * recorded reader and writer counts already match the registry's. The bool, int and string setters
 * skip writes when the option already holds the value.
 */
#include "io/KMoxIOSettings.h"

#include "core/MoxMemory.h"
#include "io/KMoxFormatRegistry.h"
#include "io/KMoxObjectManager.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

namespace moxsdk_2012_0
{

namespace
{

// FindOption also accepts paths with this root prefix: "IOSRoot|Import|UI" is looked up as
// "Import|UI".
constexpr std::string_view kRootPrefix = "IOSRoot|";

KMoxDataType Type(const char* name)
{
    return FindDataType(name);
}

} // namespace

// Builds the whole tree itself and has no shape, so FindOption always walks names from root_.
KMoxIOSettings::KMoxIOSettings(std::string_view name) : KMoxObject(name)
{
    SetClassId(ClassId);
    ConstructProperties(true);
}

// Builds no properties of its own. After ReadThrough the root is found by name in the shape's
// tree, and the shape's fill counts are taken over so that HasFormatOptionsOf answers for the
// options the shape already holds.
KMoxIOSettings::KMoxIOSettings(std::string_view name, std::shared_ptr<const KMoxIOSettings> shape)
    : KMoxObject(name), shape_(std::move(shape))
{
    SetClassId(ClassId);
    ReadThrough(*shape_);
    root_ = FindProperty(RootName);
    filledReaders_ = shape_->filledReaders_;
    filledWriters_ = shape_->filledWriters_;
}

// Returns null when MoxAllocationAllowed refuses or allocation fails. Fill example: a shape filled
// with 5 readers and 9 writers, and a registry that has since loaded one reader module, compares 6
// against 5, so the format options are added again.
KMoxObject* KMoxIOSettings::Construct(KMoxObjectManager& manager, const char* name,
                                      const KMoxObject* source)
{
    if (!MoxAllocationAllowed(sizeof(KMoxIOSettings)))
        return nullptr;
    // The tools make settings for every file they read: reading through the manager's
    // finished tree costs nothing next to building it option by option, or copying it.
    std::shared_ptr<const KMoxIOSettings> shape = manager.GetSettingsShape();
    auto* settings = shape ? new (std::nothrow) KMoxIOSettings(name ? name : "", std::move(shape))
                           : new (std::nothrow) KMoxIOSettings(name ? name : "");
    if (!settings)
        return nullptr;
    if (source)
        settings->Copy(*source);
    // The shape usually has every format's options already; a registry that has grown since,
    // or options copied from a source, need a fill.
    if (const KMoxFormatRegistry* registry = manager.GetFormatRegistry())
        if (source || !settings->HasFormatOptionsOf(*registry))
            settings->FillFormatOptions(*registry);
    return settings;
}

// Runs every reader options function, then every writer one, then records the registry's counts.
// The functions run again for formats already present; options they add through AddOption come
// back unchanged and keep their values.
void KMoxIOSettings::FillFormatOptions(const KMoxFormatRegistry& registry)
{
    registry.FillReaderOptions(*this);
    registry.FillWriterOptions(*this);
    filledReaders_ = registry.GetReaderCount();
    filledWriters_ = registry.GetWriterCount();
}

// Compares counts only: a registry with the same counts but different formats counts as filled.
bool KMoxIOSettings::HasFormatOptionsOf(const KMoxFormatRegistry& registry) const noexcept
{
    return filledReaders_ == registry.GetReaderCount() &&
           filledWriters_ == registry.GetWriterCount();
}

KMoxIOSettings* KMoxIOSettings::Create(KMoxObjectManager& manager, const char* name)
{
    return manager.Create<KMoxIOSettings>(name);
}

// Each false argument sets its flag and each true one sets none; for example, (true, false, true)
// gives FlagWhenB2Off alone and (true, true, true) gives 0.
std::uint16_t KMoxIOSettings::CreationFlags(bool b1, bool b2, bool b3)
{
    return static_cast<std::uint16_t>((b1 ? 0 : FlagWhenB1Off) | (b2 ? 0 : FlagWhenB2Off) |
                                      (b3 ? 0 : FlagWhenB3Off));
}

// An exact RootName returns root_. The prefix is stripped only when something follows it, so
// "IOSRoot|" on its own is searched by name. The index is used only while ReadThroughShape() is
// still shape_, since its ids name the shape's properties. Otherwise, or when the path is not
// indexed, root_.Find walks the path name by name.
KMoxProperty KMoxIOSettings::FindOption(std::string_view path) const noexcept
{
    if (path == RootName)
        return root_;
    if (path.size() > kRootPrefix.size() && path.starts_with(kRootPrefix))
        path.remove_prefix(kRootPrefix.size());
    if (path.empty())
        return {};
    if (shape_ && ReadThroughShape() == shape_.get())
        if (std::int32_t id = 0; shape_->optionIds_.Find(path, id))
            return KMoxProperty(const_cast<KMoxIOSettings*>(this), id);
    return root_.Find(path);
}

// Walks the tree from root_ with an explicit stack, giving each property its path from the root,
// such as "Import|UI|ShowUIMode". When Add refuses a path, that child and its whole subtree are
// left out, so indexed paths match what a walk by name finds.
void KMoxIOSettings::IndexOptions() noexcept
{
    try
    {
        std::vector<std::pair<KMoxProperty, std::string>> pending{{root_, std::string()}};
        while (!pending.empty())
        {
            auto [node, prefix] = std::move(pending.back());
            pending.pop_back();
            for (std::int32_t i = 0; i < node.GetChildCount(); ++i)
            {
                const KMoxProperty child = node.GetChild(i);
                std::string path = prefix;
                if (!path.empty())
                    path += '|';
                path += child.GetName().View();
                // The first child of a name is the one a walk along the path finds.
                if (optionIds_.Add(path, child.GetId()))
                    pending.emplace_back(child, std::move(path));
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        // Without the index every option is found name by name, as before.
        optionIds_.Clear();
    }
}

// Each getter hands FindOption's property to GetOr with the caller's default; an empty path gives
// an empty property.
bool KMoxIOSettings::GetBool(std::string_view path, bool defaultValue) const
{
    return FindOption(path).GetOr(defaultValue);
}

std::int32_t KMoxIOSettings::GetInt(std::string_view path, std::int32_t defaultValue) const
{
    return FindOption(path).GetOr(defaultValue);
}

double KMoxIOSettings::GetDouble(std::string_view path, double defaultValue) const
{
    return FindOption(path).GetOr(defaultValue);
}

KTime KMoxIOSettings::GetTime(std::string_view path, KTime defaultValue) const
{
    return FindOption(path).GetOr(defaultValue);
}

KString KMoxIOSettings::GetString(std::string_view path, const KString& defaultValue) const
{
    return FindOption(path).GetOr(defaultValue);
}

namespace
{
// Readers record many of their facts as options, most of them as the defaults have them: an
// option that holds the value already is left alone, as the first write of an option copies
// it out of the settings' shape.
bool SetUnlessHeld(const KMoxProperty& option, KMoxValue&& value)
{
    return option.HoldsExactly(value) || option.SetValue(std::move(value));
}
} // namespace

// Returns true without writing when the option already holds the value; otherwise it returns
// SetValue's result.
bool KMoxIOSettings::SetBool(std::string_view path, bool value)
{
    return SetUnlessHeld(FindOption(path), value);
}

bool KMoxIOSettings::SetInt(std::string_view path, std::int32_t value)
{
    return SetUnlessHeld(FindOption(path), value);
}

// Writes through Set every time, with no check for a held value.
bool KMoxIOSettings::SetDouble(std::string_view path, double value)
{
    return FindOption(path).Set(value);
}

bool KMoxIOSettings::SetTime(std::string_view path, KTime value)
{
    return FindOption(path).Set(value);
}

bool KMoxIOSettings::SetString(std::string_view path, std::string_view value)
{
    return SetUnlessHeld(FindOption(path), KString(value));
}

// selected starts at the default, so the default is returned when Get fails.
std::int32_t KMoxIOSettings::GetEnumIndex(std::string_view path, std::int32_t defaultValue) const
{
    KMoxEnumValue selected{defaultValue};
    return FindOption(path).Get(selected) ? selected.index : defaultValue;
}

// Gives the item text only for a selection from 0 to count - 1; for example, a fresh UnitsSelector
// holds index 1 and gives "Centimeters".
KString KMoxIOSettings::GetEnumText(std::string_view path, const KString& defaultValue) const
{
    const KMoxProperty node = FindOption(path);
    KMoxEnumValue selected{-1};
    if (!node.Get(selected) || selected.index < 0 || selected.index >= node.GetEnumCount())
        return defaultValue;
    return node.GetEnumItem(selected.index);
}

std::int32_t KMoxIOSettings::FindEnumItem(std::string_view path, std::string_view text) const
{
    return FindOption(path).FindEnumItem(text);
}

// After the items are cleared, the selection is reset to index 0; that Set's result does not
// change the answer.
bool KMoxIOSettings::ClearEnumItems(std::string_view path)
{
    KMoxProperty node = FindOption(path);
    if (!node.ClearEnumItems())
        return false;
    node.Set(KMoxEnumValue{0});
    return true;
}

bool KMoxIOSettings::SetEnumIndex(std::string_view path, std::int32_t index)
{
    return FindOption(path).Set(KMoxEnumValue{index});
}

std::int32_t KMoxIOSettings::AddEnumItem(std::string_view path, std::string_view text)
{
    return FindOption(path).AddEnumItem(text);
}

bool KMoxIOSettings::SetOptionFlag(std::string_view path, std::uint16_t flag, bool on)
{
    return FindOption(path).SetFlag(flag, on);
}

// Top groups use their name as label. GroupFlag is set only when the group is new, so a second
// call returns the same group unchanged.
KMoxProperty KMoxIOSettings::AddTopGroup(std::string_view name)
{
    bool created = false;
    KMoxProperty group = KMoxProperty::Create(root_, name, Type("KString"), name, true, &created);
    if (created)
        group.SetFlag(GroupFlag, true);
    return group;
}

// The group flag and the creation flags are set in one call, and only on creation.
KMoxProperty KMoxIOSettings::AddGroup(const KMoxProperty& parent, std::string_view name,
                                      std::string_view label, bool b1, bool b2, bool b3)
{
    bool created = false;
    KMoxProperty group = KMoxProperty::Create(parent, name, Type("KString"), label, true, &created);
    if (created)
        group.SetFlag(static_cast<std::uint16_t>(GroupFlag | CreationFlags(b1, b2, b3)), true);
    return group;
}

// A null parent gives an empty property. An option that already exists is returned as it is,
// because flags and default are applied only on creation, so building a branch or filling again
// keeps stored values. A default without a value leaves the option unset.
KMoxProperty KMoxIOSettings::AddOption(const KMoxProperty& parent, std::string_view name,
                                       KMoxDataType dataType, std::string_view label,
                                       const KMoxValue& defaultValue, bool b1, bool b2, bool b3)
{
    if (!parent)
        return {};
    bool created = false;
    KMoxProperty option = KMoxProperty::Create(parent, name, dataType, label, true, &created);
    if (!created)
        return option;
    if (const std::uint16_t flags = CreationFlags(b1, b2, b3))
        option.SetFlag(flags, true);
    if (defaultValue.HasValue())
        option.SetValue(defaultValue);
    return option;
}

// A widget type not found as a data type falls back to the KString type, so the option is still
// created.
KMoxProperty KMoxIOSettings::AddWidgetOption(const KMoxProperty& parent, std::string_view name,
                                             std::string_view widgetType, std::string_view label,
                                             const KMoxValue& defaultValue, bool b1, bool b2,
                                             bool b3)
{
    KMoxDataType type = FindDataType(widgetType);
    if (!type)
        type = Type("KString");
    return AddOption(parent, name, type, label, defaultValue, b1, b2, b3);
}

// The root is a KString property flagged as a group. The import branch is built before the export
// branch, so "Import" becomes the root's first child.
void KMoxIOSettings::ConstructProperties(bool)
{
    bool created = false;
    root_ = CreateProperty(RootName, Type("KString"), RootName, true, &created);
    if (created)
        root_.SetFlag(GroupFlag, true);
    BuildBranch(true);
    BuildBranch(false);
}

// Both branches share one skeleton; the export branch has no merge, media-folder or
// extract-folder options, names its embed group differently and can bake animation.
void KMoxIOSettings::BuildBranch(bool import)
{
    const KMoxDataType boolean = Type("Bool");
    const KMoxDataType integer = Type("Integer");
    const KMoxDataType number = Type("Number");
    const KMoxDataType enumeration = Type("Enum");
    const KMoxDataType text = Type("KString");

    // Groups such as PlugInGrp, UnitsGrp and UI are created here and filled further down; their
    // children follow in the order of the later calls.
    const KMoxProperty branch = AddTopGroup(import ? "Import" : "Export");

    const KMoxProperty notice = AddGroup(branch, "FirstTimeRunNotice", "Welcome!");
    AddWidgetOption(notice, "FirstTimeRunNotice", "Warning", "FirstTimeRunNotice",
                    KString("*** Welcome! ***"));
    const KMoxProperty plugIn = AddGroup(branch, "PlugInGrp", "Plugin Information", false);
    const KMoxProperty presets = AddGroup(branch, "PresetsGrp", "Presets");
    AddWidgetOption(presets, "Presets", "Presets", "Current Preset");
    const KMoxProperty statistics = AddGroup(branch, "StatisticsGrp", "Statistics");
    AddWidgetOption(statistics, "Statistics", "Statistics", "Statistics");

    const KMoxProperty include = AddGroup(branch, "IncludeGrp", "Include");
    if (import)
    {
        const KMoxProperty mergeMode = AddOption(include, "MergeMode", enumeration, "File content");
        // Items are added only to an empty list, so building a branch again does not repeat them.
        if (mergeMode.GetEnumCount() == 0)
            for (const char* item : {"Add", "Add and update animation", "Update animation"})
                mergeMode.AddEnumItem(item);
        AddOption(include, "MergeModeDescription", text, "MergeModeDescription", KString("---"),
                  true, false, true);
        AddOption(include, "OneClickMerge", boolean, "One Click Merge", false, false, false, true);
    }
    AddGroup(include, "Geometry", "Geometry");
    // Animation is a bool option that is also a parent: ExtraGrp, the sampling panel, Deformation
    // and, on export, BakeComplexAnimation sit under it.
    const KMoxProperty animation = AddOption(include, "Animation", boolean, "Animation", true);
    const KMoxProperty extra = AddGroup(animation, "ExtraGrp", "Extra Options");
    if (!import)
        AddOption(animation, "BakeComplexAnimation", boolean, "Bake Animation", true);
    const KMoxProperty cameras = AddGroup(include, "CameraGrp", "Cameras");
    const KMoxProperty lights = AddGroup(include, "LightGrp", "Lights");
    if (import)
    {
        const KMoxProperty embed = AddGroup(include, "EmbedTexture", "Embed Media", false, false);
        AddOption(embed, "EmbededMediaFolder", text, "Embedded Media Folder");
    }
    else
        AddGroup(include, "EmbedTextureGrp", "Embed Media");
    const KMoxProperty deformation =
        AddOption(animation, "Deformation", boolean, "Deformations", true);

    const KMoxProperty advanced = AddGroup(branch, "AdvOptGrp", "Advanced Options");
    if (import)
        AddOption(advanced, "ExtractFolder", text, "Extract Folder", KMoxValue(), false, false);
    const KMoxProperty sdk = AddGroup(branch, "MOXExtentionsSDK", "MOX Extensions SDK", false);
    AddWidgetOption(sdk, "MOXExtentionsSDKWarning", "Warning", "MOX Extensions SDK Warning",
                    KString("Add your custom properties here."));
    const KMoxProperty units = AddGroup(advanced, "UnitsGrp", "Units");
    // The import branch passes two false flags for this group, while the export branch uses
    // AddGroup's defaults.
    const KMoxProperty axis =
        import ? AddGroup(advanced, "AxisConvGrp", "Axis Conversion", false, false)
               : AddGroup(advanced, "AxisConvGrp", "Axis Conversion");
    const KMoxProperty ui = AddGroup(advanced, "UI", "UI");

    AddOption(plugIn, "PlugInUIWidth", integer, "PlugInUIWidth", std::int32_t{500});
    AddOption(plugIn, "PlugInUIHeight", integer, "PlugInUIHeight", std::int32_t{500});
    AddOption(plugIn, "PlugInUIXpos", integer, "PlugInUIXpos", std::int32_t{100});
    AddOption(plugIn, "PlugInUIYpos", integer, "PlugInUIYpos", std::int32_t{100});
    AddOption(plugIn, "PresetSelected", integer, "PresetSelected", std::int32_t{0});
    AddOption(plugIn, "UILIndex", integer, "UILIndex", std::int32_t{0});
    AddOption(plugIn, "PluginProductFamily", text, "PluginProductFamily");

    AddOption(units, "ScaleConversion", number, "Scale Conversion", 1.0);
    AddOption(units, "TotalUnitsScale", number, "Total Units Scale", 1.0);
    AddOption(units, "DynamicScaleConversion", boolean, "Dynamic Scale Conversion", true);
    const KMoxProperty selector = AddOption(units, "UnitsSelector", enumeration, "Units");
    // The default index 1 ("Centimeters") is set only when the list is first filled, which leaves
    // a stored selection alone.
    if (selector.GetEnumCount() == 0)
    {
        for (const char* item : {"Millimeters", "Centimeters", "Decimeters", "Meters", "Kilometers",
                                 "Inches", "Feet", "Yards", "Miles"})
            selector.AddEnumItem(item);
        selector.Set(KMoxEnumValue{1});
    }
    AddOption(units, "MasterScale", number, "Master Scale", 1.0);
    AddOption(units, "UnitsScale", number, "Units Scale", 1.0);

    AddOption(animation, "CurveFilter", boolean, "Curve Filter", false);
    const KMoxProperty sampling = AddGroup(animation, "SamplingPanel", "Resampling Frame Rate");
    const KMoxProperty rate = AddOption(sampling, "SamplingRateSelector", enumeration, "Rate");
    if (rate.GetEnumCount() == 0)
        for (const char* item : {"Scene", "File", "Custom"})
            rate.AddEnumItem(item);
    AddOption(sampling, "CurveFilterSamplingRate", number, "Custom Rate", 30.0);
    AddOption(sampling, "KeepFrameRate", boolean, "Keep Frame Rate", false);

    AddOption(extra, "Take", boolean, "Take", true);
    AddOption(extra, "TimeLine", boolean, "Time Line", false);
    AddOption(extra, "BakeAnimationLayers", boolean, "Bake Animation Layers", false);
    AddOption(extra, "Markers", boolean, "Markers", true);

    AddOption(cameras, "Camera", boolean, "Camera", true);
    AddOption(lights, "Light", boolean, "Light", true);

    AddOption(ui, "ShowWarningsManager", boolean, "Show Warnings Manager", true);
    AddOption(ui, "GenerateLogData", boolean, "Generate Log Data", true);
    AddOption(ui, "PluginVersionsURL", text, "Plug-in Versions URL",
              KString("https://www.velmora.com/mox/plugin-versions.xml"));
    const KMoxProperty showUi = AddOption(ui, "ShowUIMode", enumeration, "Show UI Mode");
    if (showUi.GetEnumCount() == 0)
        for (const char* item : {"Always", "Only on errors", "Never"})
            showUi.AddEnumItem(item);

    AddOption(deformation, "Skins", boolean, "Skins", true);
    AddOption(deformation, "UseMatrixFromPose", boolean, "Use Matrix From Pose", false);

    AddOption(axis, "AxisConversion", boolean, "Axis Conversion", false);
    AddOption(axis, "AutoAxis", boolean, "Auto Axis", false);

    // The last child of AdvOptGrp; no option is added to it here.
    AddGroup(advanced, "FileFormat", "File Format", false, false);
}

} // namespace moxsdk_2012_0
