/*
 * Reads the password from the file given or else from the environment variable, keeps only its
 * first line, and bounds how much of the file is read.
 */
#include "ToolPassword.h"

#include "platform/Platform.h"

#include <cerrno>
#include <cstdio>

namespace moxtools
{
using namespace moxsdk_2012_0;

namespace
{
// Longer than any password typed or generated; reading stops there, so that a device given
// as the file cannot make the tool read forever.
constexpr std::size_t kMaxPassword = 4096;

std::string FirstLine(const std::string& text)
{
    // Without a newline the whole text is the line; "pw\r\nmore" gives "pw".
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}
} // namespace

bool ReadPassword(const std::string& passwordFile, std::string& password, std::string& failure)
{
    password.clear();
    if (passwordFile.empty())
    {
        std::string value;
        if (platform::EnvironmentVariable(kPasswordVariable, value))
            password = FirstLine(value);
        return true;
    }
    platform::FilePtr file = platform::OpenFileForReading(passwordFile, failure);
    if (!file)
    {
        failure = passwordFile + ": " + failure;
        return false;
    }
    // kMaxPassword + 2 bytes leave room for a 4096-byte line and its "\r\n"; a longer first line
    // then shows as more than 4096 bytes and is refused below.
    std::string text(kMaxPassword + 2, '\0');
    const std::size_t n = std::fread(text.data(), 1, text.size(), file.get());
    if (std::ferror(file.get()))
    {
        failure = passwordFile + ": " + platform::ErrorText(errno ? errno : EIO);
        return false;
    }
    text.resize(n);
    password = FirstLine(text);
    // Overwrites the bytes read once the line has been copied out.
    std::fill(text.begin(), text.end(), '\0');
    if (password.size() > kMaxPassword)
    {
        password.clear();
        failure = passwordFile + ": the password is longer than 4096 bytes";
        return false;
    }
    if (password.empty())
    {
        failure = passwordFile + ": the first line holds no password";
        return false;
    }
    return true;
}

} // namespace moxtools
