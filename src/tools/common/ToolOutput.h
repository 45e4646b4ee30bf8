#pragma once
// Standard output of the tools: bytes as given on every platform, and a failed write (a full
// disk, a closed pipe) that is always reported, as careful command-line tools do.

#include <string_view>

namespace moxtools
{

// Sets standard output to binary; call once before writing.
void BeginOutput();
// False once any write has failed.
bool Write(std::string_view bytes);
// Flushes and closes standard output. When anything written was lost it names the reason
// ("TOOL: write error: No space left on device") and returns false.
[[nodiscard]] bool FinishOutput(const char* tool);
// Writes the usage text (help) or the version line and gives the exit status: 0, or 1 when
// the output was lost.
[[nodiscard]] int AnswerHelpOrVersion(const char* tool, std::string_view usage, bool help);

} // namespace moxtools
