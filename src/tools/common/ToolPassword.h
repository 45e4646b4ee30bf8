#pragma once
// Where the tools take the password of password-protected files from: the first line of a
// file named with --password-file, else the environment variable MOX_PASSWORD. Never from an
// argument: every user of the machine can read a process's command line.

#include <string>

namespace moxtools
{

inline constexpr const char* kPasswordVariable = "MOX_PASSWORD";
inline constexpr const char* kPasswordFileOption = "--password-file";

// passwordFile empty: the environment. False with failure set when the file cannot be read,
// its first line is empty or longer than a password can be; no password at all is not a
// failure (password stays empty).
[[nodiscard]] bool ReadPassword(const std::string& passwordFile, std::string& password,
                                std::string& failure);

} // namespace moxtools
