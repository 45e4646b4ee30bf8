#pragma once
// What every tool answers alike: its version line and its usage errors.

#include <string>
#include <vector>

namespace moxtools
{

// "TOOL (MOX tools) VERSION".
std::string VersionLine(const char* tool);

// Names the problem and where help is, in one line each, and gives the exit status of a
// usage error (2).
int UsageError(const char* tool, const std::string& problem);

// The program's arguments as UTF-8, without the program name.
std::vector<std::string> Arguments(int argc, char** argv);

} // namespace moxtools
