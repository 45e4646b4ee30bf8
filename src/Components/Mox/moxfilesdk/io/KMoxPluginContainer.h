#pragma once
// Extension plug-in modules: loaded from a folder or one by one, each asked to register
// itself through its "MOXPluginRegistration" export. Modules stay loaded until the container
// is destroyed, so the objects and texts they hand out outlive their use.

#include "core/KString.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace moxsdk_2012_0
{

class KMoxPluginContainer
{
public:
    static constexpr const char* RegistrationExport = "MOXPluginRegistration";
    using RegistrationFunction = void (*)(KMoxPluginContainer& container, void* module);

    KMoxPluginContainer() = default;
    KMoxPluginContainer(const KMoxPluginContainer&) = delete;
    KMoxPluginContainer& operator=(const KMoxPluginContainer&) = delete;
    ~KMoxPluginContainer();

    // Loads one module and calls its registration export when it has one. False when the
    // module cannot be loaded.
    bool LoadPlugin(const std::string& utf8Path);
    // Loads every file of the folder whose extension (after the last ".") equals extension,
    // without regard to case. The number of modules loaded; -1, with the error text
    // "Directory <folder> cannot be opened!", when the folder cannot be read.
    std::int32_t LoadPluginsFromFolder(const std::string& utf8Folder, std::string_view extension);

    // What plug-ins register about themselves, so that readers can tell which extensions are
    // present.
    void RegisterExtension(std::string_view name, std::string_view version);
    // The version of a registered extension; false when none has that name.
    bool FindExtension(std::string_view name, KString& version) const;

    std::int32_t GetModuleCount() const noexcept
    {
        return static_cast<std::int32_t>(modules_.size());
    }
    const KString& GetLastError() const noexcept { return lastError_; }

private:
    std::vector<void*> modules_;
    std::vector<std::pair<KString, KString>> extensions_;
    KString lastError_;
};

} // namespace moxsdk_2012_0
