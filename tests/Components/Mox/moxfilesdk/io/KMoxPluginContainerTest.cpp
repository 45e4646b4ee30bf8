/*
 * Tests the plugin container's folder scan, single-module load and extension registry. A folder
 * that cannot be opened gives -1 and an error text. A folder with no plugins gives 0, and a
 * non-module file does not load. An extension keeps the version it was first registered with.
 */
#include "io/KMoxPluginContainer.h"

#include <gtest/gtest.h>

#include <string>

namespace moxsdk_2012_0
{
namespace
{

TEST(KMoxPluginContainerTest, FolderThatCannotBeOpened)
{
    KMoxPluginContainer plugins;
    const std::string folder = std::string(MOX_TEST_DATA_DIR) + "/no-such-plugin-folder";
    // -1 marks a folder that could not be opened, as opposed to 0 plugins found.
    EXPECT_EQ(plugins.LoadPluginsFromFolder(folder, "mxp"), -1);
    EXPECT_EQ(plugins.GetLastError(), ("Directory " + folder + " cannot be opened!").c_str());
    EXPECT_EQ(plugins.GetModuleCount(), 0);
}

TEST(KMoxPluginContainerTest, FolderWithoutPlugins)
{
    KMoxPluginContainer plugins;
    EXPECT_EQ(plugins.LoadPluginsFromFolder(MOX_TEST_FIXTURE_DIR, "mxp"), 0);
    EXPECT_FALSE(plugins.LoadPlugin(std::string(MOX_TEST_FIXTURE_DIR) + "/scene-v71.mox"));
    EXPECT_EQ(plugins.GetModuleCount(), 0);
}

TEST(KMoxPluginContainerTest, ExtensionsRegisterOnce)
{
    KMoxPluginContainer plugins;
    plugins.RegisterExtension("Cloth", "2.1");
    // The second registration of the same name is ignored, so the version stays 2.1.
    plugins.RegisterExtension("Cloth", "3.0");
    KString version;
    EXPECT_TRUE(plugins.FindExtension("Cloth", version));
    EXPECT_EQ(version, "2.1");
    // Extension names are matched case-sensitively.
    EXPECT_FALSE(plugins.FindExtension("cloth", version));
}

} // namespace
} // namespace moxsdk_2012_0
