#pragma once
// The tree of import and export options that readers and writers consult, and through which
// readers report what a file's header said. Nodes are the object's properties under the root
// "IOSRoot"; a group is a "KString" node with GroupFlag. Paths name nodes from the top-level
// branch down, joined by "|"; a leading "IOSRoot|" is accepted and stripped.

#include "core/KMoxNameIndex.h"
#include "core/KMoxObject.h"
#include "core/KMoxValue.h"
#include "core/KString.h"
#include "core/KTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace moxsdk_2012_0
{

class KMoxFormatRegistry;

class KMoxIOSettings : public KMoxObject
{
public:
    static inline KMoxClassId ClassId;

    static constexpr const char* RootName = "IOSRoot";
    // Node flags.
    static constexpr std::uint16_t GroupFlag = 256;
    static constexpr std::uint16_t FlagWhenB1Off = 16384;
    static constexpr std::uint16_t FlagWhenB2Off = 32;
    static constexpr std::uint16_t FlagWhenB3Off = 128;

    // Builds the root and the "Import" and "Export" branches (no format groups).
    explicit KMoxIOSettings(std::string_view name = RootName);
    // The class's constructor function: the tree, then every format's options from the
    // manager's format registry.
    static KMoxObject* Construct(KMoxObjectManager& manager, const char* name,
                                 const KMoxObject* source);
    // Creates settings through a manager; none when the classes are not registered.
    static KMoxIOSettings* Create(KMoxObjectManager& manager, const char* name = RootName);

    KMoxProperty GetRoot() const noexcept { return root_; }

    // The node of a path, or the invalid handle.
    KMoxProperty FindOption(std::string_view path) const noexcept;

    // The node's value converted to the asked type; the default when no node has the path or
    // its value does not convert.
    bool GetBool(std::string_view path, bool defaultValue) const;
    std::int32_t GetInt(std::string_view path, std::int32_t defaultValue) const;
    double GetDouble(std::string_view path, double defaultValue) const;
    KTime GetTime(std::string_view path, KTime defaultValue) const;
    KString GetString(std::string_view path, const KString& defaultValue) const;

    // Store a value converted to the node's type. False, with nothing changed, when no node
    // has the path or the conversion fails.
    bool SetBool(std::string_view path, bool value);
    bool SetInt(std::string_view path, std::int32_t value);
    bool SetDouble(std::string_view path, double value);
    bool SetTime(std::string_view path, KTime value);
    bool SetString(std::string_view path, std::string_view value);

    // Enumerations.
    std::int32_t GetEnumIndex(std::string_view path, std::int32_t defaultValue) const;
    // The selected item's text; the default without a node or without a selected item.
    KString GetEnumText(std::string_view path, const KString& defaultValue) const;
    // Index of the first item equal to text, else -1 (also without a node).
    std::int32_t FindEnumItem(std::string_view path, std::string_view text) const;
    // Removes every item and selects index 0.
    bool ClearEnumItems(std::string_view path);
    bool SetEnumIndex(std::string_view path, std::int32_t index);
    std::int32_t AddEnumItem(std::string_view path, std::string_view text);

    // Sets or clears one flag bit; false when no node has the path.
    bool SetOptionFlag(std::string_view path, std::uint16_t flag, bool on);

    // Building. The three booleans set FlagWhenB1Off, FlagWhenB2Off and FlagWhenB3Off when
    // false. A name that the parent already has gives back the existing node unchanged.
    KMoxProperty AddTopGroup(std::string_view name);
    KMoxProperty AddGroup(const KMoxProperty& parent, std::string_view name, std::string_view label,
                          bool b1 = true, bool b2 = true, bool b3 = true);
    // defaultValue, when it holds a value, is converted to the data type and stored;
    // otherwise the type's own default stays.
    KMoxProperty AddOption(const KMoxProperty& parent, std::string_view name, KMoxDataType dataType,
                           std::string_view label, const KMoxValue& defaultValue = KMoxValue(),
                           bool b1 = true, bool b2 = true, bool b3 = true);
    // An option of an option-dialog widget type ("Warning", "Presets", "Statistics"); a
    // widget type that is not registered falls back to "KString".
    KMoxProperty AddWidgetOption(const KMoxProperty& parent, std::string_view name,
                                 std::string_view widgetType, std::string_view label,
                                 const KMoxValue& defaultValue = KMoxValue(), bool b1 = true,
                                 bool b2 = true, bool b3 = true);

    // Adds every registered reader's and writer's options and remembers how many formats the
    // registry had, so that a copy of these settings knows it has them all.
    void FillFormatOptions(const KMoxFormatRegistry& registry);
    // Notes where every option below the root is, by path, so that settings reading through
    // this finished tree find an option in one step rather than name by name along its path.
    // Nothing may be added to this tree afterwards.
    void IndexOptions() noexcept;

protected:
    void ConstructProperties(bool forceDefaults) override;

private:
    // Reads the options tree of shape, which was built by the constructor above, and holds
    // only the options it changes.
    KMoxIOSettings(std::string_view name, std::shared_ptr<const KMoxIOSettings> shape);
    void BuildBranch(bool import);
    static std::uint16_t CreationFlags(bool b1, bool b2, bool b3);

    bool HasFormatOptionsOf(const KMoxFormatRegistry& registry) const noexcept;

    KMoxProperty root_;
    std::shared_ptr<const KMoxIOSettings> shape_;
    // On a shape: the id of every option's path below the root (empty on other settings).
    KMoxNameIndex optionIds_;
    std::int32_t filledReaders_ = -1;
    std::int32_t filledWriters_ = -1;
};

} // namespace moxsdk_2012_0
