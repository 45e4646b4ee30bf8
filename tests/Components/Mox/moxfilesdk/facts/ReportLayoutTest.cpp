// The report's layout rules on small generated files without header extension, so that every
// byte of the expected text is fixed.

#include "MoxSceneFiles.h"

#include "facts/InformationReport.h"

#include "io/KMoxObjectManager.h"

#include <gtest/gtest.h>

#include <string>

using namespace moxsdk_2012_0;
using namespace moxtest;

namespace
{

// The separator line between report blocks is 93 dashes.
const std::string kRule(93, '-');

// Every report line ends in CRLF. "Version:" is followed by a space and then a tab, while the
// other labels have only a tab, and the expected bytes must keep that.
std::string Head(const char* version, const char* format)
{
    return std::string("Version: \t") + version + "\r\nFormat: \t" + format +
           "\r\nCustom Writer:\tNo\r\n";
}

std::string Settings(const char* axis, const char* units, const char* frameRate)
{
    // The settings block ends with a rule and the "Content:" heading, so a case's content lines
    // follow it directly.
    return std::string("Axis Direction:\t") + axis + "\r\nUnits:\t" + units + "\r\nFrame rate:\t" +
           frameRate + "\r\n" + kRule + "\r\nContent:\r\n";
}

std::string Tail(const std::string& takes)
{
    // The take block opens with its own rule and the "Take:" heading.
    return kRule + "\r\nTake:\r\n" + takes;
}

TEST(ReportLayout, BlocksLinesAndRules)
{
    const std::string noTakes = Tail("\tNo take found\r\n");
    const struct
    {
        const char* name;
        int version;
        Encoding encoding;
        Body body;
        std::string expected;
    } cases[] = {
        {"no global settings: frame rate not defined",
         7100,
         Encoding::Binary,
         {},
         Head("7.1.0", "Binary") + Settings("Y-up", "Centimeters", "Not defined") + noTakes},
        {"ASCII file",
         7100,
         Encoding::Ascii,
         {},
         Head("7.1.0", "ASCII") + Settings("Y-up", "Centimeters", "Not defined") + noTakes},
        {"time mode 0 shows the default 30 fps", 7100, Encoding::Binary,
         [](KMoxFile& f) {
             WriteGlobalSettings(f, {2, 1, 1, -1, 0, 1, 100.0, 0});
         },
         Head("7.1.0", "Binary") + Settings("Z-up", "Meters", "30.0") + noTakes},
        {"NTSC frame rate", 7100, Encoding::Binary,
         [](KMoxFile& f) {
             WriteGlobalSettings(f, {0, 1, 1, 1, 2, 1, 30.48, 9});
         },
         Head("7.1.0", "Binary") + Settings("X-up", "Feet", "29.9700262") + noTakes},
        {"singular for 0 and 1, plural above, other kinds left out", 7100, Encoding::Binary,
         [](KMoxFile& f)
         {
             // Counts are listed in the order they are written. A count of 0 or 1 takes the
             // singular ("0 Element", "1 Element") and 2 takes the plural. Geometry is not listed,
             // and LayeredTexture and ControlSetPlug appear under their report wording.
             WriteDefinitions(f, {{"Model", 0},
                                  {"Model", 1},
                                  {"Geometry", 5},
                                  {"Model", 2},
                                  {"LayeredTexture", 2},
                                  {"ControlSetPlug", 1}});
         },
         Head("7.1.0", "Binary") + Settings("Y-up", "Centimeters", "Not defined") +
             "\t- 0 Element\r\n\t- 1 Element\r\n\t- 2 Elements\r\n\t- 2 Layered Textures\r\n"
             "\t- 1 Control rig\r\n" +
             noTakes},
        {"one take with a description", 7100, Encoding::Binary,
         [](KMoxFile& f) {
             // A take line is the index, a tab, the quoted name, two spaces and the quoted
             // description.
             WriteTakes(f, std::nullopt, {{"Take 001", "walk cycle", std::nullopt}});
         },
         Head("7.1.0", "Binary") + Settings("Y-up", "Centimeters", "Not defined") +
             Tail("\t- 1 take found\r\n\t- Take 1\t\"Take 001\"  \"walk cycle\"\r\n")},
        {"an empty take name is counted but not listed", 7100, Encoding::Binary,
         [](KMoxFile& f) {
             // The nameless take still counts toward "2 takes found", and the listed take keeps
             // its position number 2.
             WriteTakes(f, std::nullopt, {{"", "hidden", std::nullopt}, {"Run", "", std::nullopt}});
         },
         Head("7.1.0", "Binary") + Settings("Y-up", "Centimeters", "Not defined") +
             Tail("\t- 2 takes found\r\n\t- Take 2\t\"Run\"\r\n")},
        {"major 4 shown as 5.0.0", 4100, Encoding::Binary,
         [](KMoxFile& f) {
             // A file version of 4100 is expected to be reported as "5.0.0".
             WriteTakes(f, std::nullopt, {{"Old", "", std::nullopt}});
         },
         Head("5.0.0", "Binary") + Settings("Y-up", "Centimeters", "Not defined") +
             Tail("\t- 1 take found\r\n\t- Take 1\t\"Old\"\r\n")},
    };
#ifndef _WIN32
    setenv("LC_ALL", "C", 1);
#endif
    ManagerPtr manager{KMoxObjectManager::Create()};
    ScratchDir dir;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case writes to the same file name in one scratch folder.
        const std::string path = dir.File("layout.mox");
        WriteBareScene(path, c.version, c.encoding, c.body);
        const InformationReport report =
            BuildInformationReportText(*manager, path, IsBinaryFile(path));
        // A case that fails to open stops the loop, so later cases are not checked.
        ASSERT_TRUE(report.opened) << report.failureText.Data();
        EXPECT_EQ(std::string(report.text.View()), c.expected);
    }
}

} // namespace
