#pragma once
// Where a tool's OUT goes: written complete under a temporary name first, so that a failed or
// interrupted run never leaves a half-written OUT. A regular file is replaced by renaming the
// temporary file beside it; standard output ("-"), devices and pipes get the finished bytes
// copied from a temporary file kept with the user's other temporary files.

#include <string>

namespace moxtools
{

struct Destination
{
    std::string target;  // the path the result ends up at (links followed)
    bool direct = false; // copied into target (or standard output) rather than renamed
    bool toStdout = false;
    bool replaces = false; // an existing regular file is replaced
    std::string temporary;
};

// Empty text when OUT can be written, else the system's reason why not. noClobber refuses an
// existing OUT; tool names the temporary file when it is not kept beside OUT.
std::string PlanDestination(const std::string& out, bool noClobber, const std::string& tool,
                            Destination& where);

// Creates the empty temporary file and has it removed should the process be interrupted;
// false with the system's reason.
[[nodiscard]] bool CreateTemporary(const Destination& where, std::string& reason);

// Puts the finished temporary file in place: copied into the device, pipe or standard output,
// or renamed over the target (which keeps the permissions of the file it replaces). Empty text
// on success, else why it failed. A failed write of standard output is left for the tool's
// FinishOutput to report.
std::string CompleteDestination(const Destination& where);

// Removes what is left of the temporary file (always after a failure or a copy; a renamed one
// is gone already) and ends its guard.
void ReleaseTemporary(const Destination& where, bool completed);

} // namespace moxtools
