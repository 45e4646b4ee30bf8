/*
 * Loads plug-in modules through the platform layer, keeps their handles until destruction and
 * records the name and version that each plug-in registers. LoadPluginsFromFolder filters a folder
 * listing by extension, sorts the full paths and hands each one to LoadPlugin. LoadPlugin keeps
 * the module and calls its registration export with this container, so a plug-in can call
 * RegisterExtension while it is being loaded.
 */
#include "io/KMoxPluginContainer.h"

#include "core/KString.h"
#include "platform/Platform.h"

#include <algorithm>
#include <system_error>

namespace moxsdk_2012_0
{

namespace
{

} // namespace

KMoxPluginContainer::~KMoxPluginContainer()
{
    // Modules are unloaded in reverse load order, so the last module loaded is the first one
    // unloaded.
    for (auto it = modules_.rbegin(); it != modules_.rend(); ++it)
        platform::UnloadModule(*it);
}

bool KMoxPluginContainer::LoadPlugin(const std::string& utf8Path)
{
    void* module = platform::LoadModule(utf8Path);
    if (!module)
        return false;
    // The handle is kept before the export is looked up, so a module without a registration export
    // still counts as loaded and is still unloaded at destruction.
    modules_.push_back(module);
    if (auto registration = reinterpret_cast<RegistrationFunction>(
            platform::ModuleSymbol(module, RegistrationExport)))
        registration(*this, module);
    return true;
}

std::int32_t KMoxPluginContainer::LoadPluginsFromFolder(const std::string& utf8Folder,
                                                        std::string_view extension)
{
    std::vector<std::string> names;
    if (!platform::ListDirectory(utf8Folder, names))
    {
        lastError_ = "Directory ";
        lastError_ += utf8Folder;
        lastError_ += " cannot be opened!";
        return -1;
    }
    std::vector<std::string> candidates;
    for (const std::string& name : names)
    {
        // Only the text after the last dot is compared, without regard to case. With extension
        // "dll", the name "a.b.DLL" matches, while a name with no dot never does.
        const auto dot = name.rfind('.');
        if (dot == std::string::npos ||
            !EqualsNoCase(std::string_view(name).substr(dot + 1), extension))
            continue;
        candidates.push_back(utf8Folder + platform::PathSeparator() + name);
    }
    // Directory order differs between systems; loading in name order keeps runs repeatable.
    std::sort(candidates.begin(), candidates.end());
    // A module that fails to load is skipped. A result of 0 therefore means nothing loaded, while
    // an unreadable folder gives -1.
    std::int32_t loaded = 0;
    for (const std::string& path : candidates)
        if (LoadPlugin(path))
            ++loaded;
    return loaded;
}

void KMoxPluginContainer::RegisterExtension(std::string_view name, std::string_view version)
{
    KString existing;
    // An empty name is ignored. The first registration of a name wins, and a later one with
    // another version is dropped.
    if (!name.empty() && !FindExtension(name, existing))
        extensions_.emplace_back(KString(name), KString(version));
}

bool KMoxPluginContainer::FindExtension(std::string_view name, KString& version) const
{
    for (const auto& [n, v] : extensions_)
        if (n.View() == name)
        {
            version = v;
            return true;
        }
    return false;
}

} // namespace moxsdk_2012_0
