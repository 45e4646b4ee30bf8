// Password-protected files through the tools: moxconvert --encrypt locks a scene, the password
// comes from --password-file or MOX_PASSWORD (never an argument), and a locked file is
// reported with code 9 and the facts of its header.

#include "ToolTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

using namespace tooltest;

namespace
{

// The password contains spaces; the tests supply it from a file ending in "\n" or "\r\n", and also
// from the environment, and expect all three to work alike.
constexpr const char* kPassword = "blue giraffe 42";
// Runs the tool with no password in its environment, or with the given one.
const Redirect kNoPassword{"", "", "unset MOX_PASSWORD;"};
// The password is quoted because it contains spaces and is set as an environment assignment.
Redirect WithPassword(const std::string& password)
{
    return Redirect{"", "", "MOX_PASSWORD=" + Quote(password)};
}

class Passwords : public ToolTest
{
protected:
    // The file is written in binary mode so a "\r\n" ending stays exactly as given; every call
    // rewrites the same password.txt.
    std::string PasswordFile(const std::string& text)
    {
        const std::string path = File("password.txt");
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The fixture locked with kPassword.
    std::string Locked(const std::string& fixture = "scene-v71.mox")
    {
        // The output name comes from the fixture, so locked copies of several fixtures can exist
        // side by side; kNoPassword ensures the password can only come from the file.
        const std::string out = File("locked-" + fixture);
        const ToolRun run =
            Tool("moxconvert",
                 {"--encrypt", "--password-file", PasswordFile(std::string(kPassword) + "\n"),
                  FixtureCopy(fixture), out},
                 kNoPassword);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return out;
    }

    // The report without the lines that describe how the file was written.
    std::string Meaning(const std::string& text) const
    {
        std::string kept;
        std::istringstream lines(text);
        // Lines are dropped by prefix, so every Creator: and Creation Time: line goes, wherever it
        // appears in the report.
        for (std::string line; std::getline(lines, line);)
            if (!line.starts_with("Creator:") && !line.starts_with("Creation Time:"))
                kept += line + "\n";
        return kept;
    }
};

} // namespace

TEST_F(Passwords, ALockedSceneReportsWhatTheOriginalDoesGivenThePassword)
{
    // Each fixture is reported from its unlocked original and from the locked copy, with the
    // password given once through the environment and once through a file ending in CRLF.
    for (const char* fixture : {"scene-v71.mox", "scene-v61-summary.mox", "scene-v71-ascii.mox"})
    {
        const std::string locked = Locked(fixture);
        const ToolRun original = Tool("moxinfo", {Fixture(fixture)}, kNoPassword);
        const ToolRun fromEnvironment = Tool("moxinfo", {locked}, WithPassword(kPassword));
        const ToolRun fromFile = Tool(
            "moxinfo", {"--password-file", PasswordFile(std::string(kPassword) + "\r\n"), locked},
            kNoPassword);
        EXPECT_EQ(fromEnvironment.exitCode, 0) << fixture << fromEnvironment.err;
        EXPECT_EQ(fromFile.exitCode, 0) << fixture << fromFile.err;
        std::string expected = Meaning(original.out);
        // ASCII input is written as a binary file when locked.
        const std::string ascii = "Format: \tASCII";
        // Only the first "Format: \tASCII" is replaced; for binary fixtures nothing is found and
        // the expected report is left as it is.
        if (const auto at = expected.find(ascii); at != std::string::npos)
            expected.replace(at, ascii.size(), "Format: \tBinary");
        EXPECT_EQ(Meaning(fromEnvironment.out), expected) << fixture;
        // Both runs read the same locked file, so their full outputs, Creator lines included, must
        // be equal.
        EXPECT_EQ(fromFile.out, fromEnvironment.out) << fixture;
    }
}

TEST_F(Passwords, ALockedFileIsCodeNineWithItsHeaderFacts)
{
    const std::string locked = Locked();
    const struct
    {
        const char* name;
        Redirect redirect;
    } cases[] = {{"no password", kNoPassword}, {"wrong password", WithPassword("blue giraffe")}};
    for (const auto& c : cases)
    {
        const ToolRun run = Tool("moxinfo", {"--json", locked}, c.redirect);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        // Even when refused, the JSON still gives header facts (encrypted, version, format and
        // creation time) while axis stays null.
        const nlohmann::json line = nlohmann::json::parse(run.out);
        EXPECT_EQ(line["ok"], false) << c.name;
        EXPECT_EQ(line["error"]["code"], 9) << c.name;
        EXPECT_EQ(line["encrypted"], true) << c.name;
        EXPECT_EQ(line["version"], nlohmann::json::parse("[7,1,0]")) << c.name;
        EXPECT_EQ(line["format"], "Binary") << c.name;
        EXPECT_FALSE(line["creationTime"].is_null()) << c.name;
        EXPECT_TRUE(line["axis"].is_null()) << c.name;
        EXPECT_NE(run.err.find(locked), std::string::npos) << c.name << run.err;
    }
    const ToolRun open = Tool("moxinfo", {"--json", locked}, WithPassword(kPassword));
    // Giving the right password still reports the file as encrypted, whereas an unlocked fixture
    // reports false.
    EXPECT_EQ(nlohmann::json::parse(open.out)["encrypted"], true);
    const ToolRun plain = Tool("moxinfo", {"--json", Fixture("scene-v71.mox")}, kNoPassword);
    EXPECT_EQ(nlohmann::json::parse(plain.out)["encrypted"], false);
}

TEST_F(Passwords, MoxdumpAndMoxconvertReadALockedFile)
{
    const std::string locked = Locked();
    const ToolRun dump = Tool("moxdump", {locked}, WithPassword(kPassword));
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    // The dump shows the EncryptionType field with value 1 and the GlobalSettings field from the
    // scene.
    EXPECT_NE(dump.out.find("EncryptionType: I 1"), std::string::npos);
    EXPECT_NE(dump.out.find("GlobalSettings"), std::string::npos);
    const ToolRun refused = Tool("moxdump", {locked}, kNoPassword);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("A password is needed"), std::string::npos) << refused.err;

    const std::string plain = File("plain.mox");
    // Converting without --encrypt writes an unlocked copy; it succeeds but warns on stderr that
    // the output has no password.
    const ToolRun unlock = Tool("moxconvert", {locked, plain}, WithPassword(kPassword));
    EXPECT_EQ(unlock.exitCode, 0) << unlock.err;
    EXPECT_NE(unlock.err.find("without a password"), std::string::npos) << unlock.err;
    const ToolRun report = Tool("moxinfo", {"--json", plain}, kNoPassword);
    EXPECT_EQ(nlohmann::json::parse(report.out)["encrypted"], false);
    EXPECT_EQ(report.exitCode, 0);
}

TEST_F(Passwords, ThePasswordNeverComesFromAnArgumentAndBadSourcesAreNamed)
{
    const std::string in = FixtureCopy("scene-v71.mox");
    const std::string out = File("out.mox");
    const struct
    {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {"a password option",
         {"--encrypt", "--password", kPassword, in, out},
         2,
         "unrecognized option '--password'"},
        {"no password at all", {"--encrypt", in, out}, 2, "--encrypt needs a password"},
        {"ASCII output", {"--encrypt", "--ascii", in, out}, 2, "binary files only"},
        {"a missing password file",
         {"--encrypt", "--password-file", File("none"), in, out},
         1,
         "No such file or directory"},
        {"an empty password file",
         {"--encrypt", "--password-file", PasswordFile("\n"), in, out},
         1,
         "holds no password"},
        {"no file named", {"--encrypt", in, out, "--password-file"}, 2, "needs a FILE"},
    };
    for (const auto& c : cases)
    {
        const ToolRun run = Tool("moxconvert", c.args, kNoPassword);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
}
