#pragma once
// The one place where the library meets the operating system. Everything here has a Win32
// implementation (PlatformWin32.cpp) and a POSIX one (PlatformPosix.cpp).

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace moxsdk_2012_0::platform
{

// Text code pages. "Ansi" is the system's ANSI code page on Windows and Windows-1252 on
// POSIX. Invalid input is replaced the way MultiByteToWideChar/WideCharToMultiByte do it
// (U+FFFD for broken UTF-8, '?' for characters the ANSI code page lacks).
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
std::u16string AnsiToUtf16(std::string_view ansi);
std::string Utf16ToAnsi(std::u16string_view utf16);
bool IsValidUtf8(std::string_view text);

struct LocalTime
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
LocalTime CurrentLocalTime();

// Files are named in UTF-8 (or UTF-16) whatever the platform's native file-name encoding.
struct FileCloser
{
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenFile(const std::string& utf8Path, const char* mode);
FilePtr OpenFileWide(const std::u16string& utf16Path, const char* mode);
// Opens an existing file read-only. On failure `reason` gets the system's words for why, as
// command-line tools print them ("No such file or directory", "Permission denied"); a folder
// is refused with "Is a directory" even where the C runtime would open it.
FilePtr OpenFileForReading(const std::string& utf8Path, std::string& reason);
// The same, also giving the C errno value of a refusal, so that a caller can tell "no such
// file" from "permission denied" without reading the words.
FilePtr OpenFileForReading(const std::string& utf8Path, std::string& reason, int& errorNumber);
// The same, also giving the size of a regular file as the open found it (-1 when it did not
// tell), so that the reader need not ask the system again.
FilePtr OpenFileForReading(const std::string& utf8Path, std::string& reason, int& errorNumber,
                           std::int64_t& regularSize);
// The system's words for a C errno value.
std::string ErrorText(int errorNumber);
// The value of an environment variable as UTF-8; false when it is not set.
bool EnvironmentVariable(const char* name, std::string& utf8Value);

struct FileStat
{
    bool exists = false;
    bool isDirectory = false;
    bool isLink = false;    // a symbolic link or other reparse point; what it names is described
    bool isRegular = false; // a plain file, not a folder, pipe, socket or device
    std::uint64_t size = 0;
};
FileStat StatFile(const std::string& utf8Path);

// Creates an empty file that must not exist yet; false with the system's reason otherwise.
bool CreateNewFile(const std::string& utf8Path, std::string& reason);
// The same, also giving the C errno value of a refusal.
bool CreateNewFile(const std::string& utf8Path, std::string& reason, int& errorNumber);
// Gives `to` the permission bits of `from` (POSIX mode bits; nothing to do on Windows).
bool CopyPermissions(const std::string& fromUtf8, const std::string& toUtf8);
// The file a symbolic link finally names (the path itself when it is no link); a dangling
// link gives the path it points to.
std::string FollowLinks(const std::string& utf8Path);
// The folder for temporary files of this user.
std::string TemporaryFolder();
// Until ReleaseTemporaryFile, an interrupt, termination or hang-up of the process removes the
// file first (one file at a time); a write past the file-size limit fails with its error
// instead of ending the process.
void GuardTemporaryFile(const std::string& utf8Path);
void ReleaseTemporaryFile();

bool RemoveFile(const std::string& utf8Path);

enum class ReplaceOutcome
{
    Replaced,
    // Nothing changed: the target is as it was, the new file still at its own name.
    Refused,
    // The new file could not take the target's place and the old one could not be put back:
    // it is whole under the target's name plus ".replaced".
    OldFileAside,
};
// Puts the finished file `from` in the place of the existing file `to`. Where rename does not
// replace a file in one step, the old file is moved aside first and removed only once the new
// one is in place, so that no failure loses both.
ReplaceOutcome ReplaceFile(const std::string& fromUtf8, const std::string& toUtf8);
bool RenameFile(const std::string& fromUtf8, const std::string& toUtf8);
bool RemoveDirectoryTree(const std::string& utf8Path);
// The names (not paths) of the entries of a folder, without "." and ".."; false when the
// folder cannot be read.
bool ListDirectory(const std::string& utf8Path, std::vector<std::string>& names);
// What a folder's listing already tells of an entry, so that a walk over thousands of files
// need not ask the system about each. Unknown: a link (or a file system that does not say);
// StatFile tells what it is.
enum class EntryKind
{
    Regular,
    Directory,
    Other, // a pipe, socket or device
    Unknown,
};
struct DirectoryEntry
{
    std::string name;
    EntryKind kind = EntryKind::Unknown;
};
bool ListDirectoryEntries(const std::string& utf8Path, std::vector<DirectoryEntry>& entries);
bool TruncateFile(std::FILE* file, std::uint64_t length);
// 64-bit seek and tell: scene files may exceed 2 GB.
int Seek64(std::FILE* file, std::int64_t offset, int origin);
std::int64_t Tell64(std::FILE* file);
// Up to size bytes from offset, whatever the stream's position (which it may leave anywhere);
// fewer only at the end of the file or on a failure, which sets failed. The C stream's own
// buffer is bypassed where the system reads at an offset.
std::size_t ReadAt(std::FILE* file, std::int64_t offset, void* buffer, std::size_t size,
                   bool& failed);
// The size of an open regular file, without moving in it; -1 for anything else or on failure.
std::int64_t RegularFileSize(std::FILE* file);
// Whether the stream is a terminal (or console) a person reads as it is written.
bool IsTerminal(std::FILE* file);

// The program's arguments as UTF-8 (on Windows from the UTF-16 command line, since argv holds
// them in the ANSI code page and loses every other character).
std::vector<std::string> CommandLineUtf8(int argc, char** argv);

// The first `chars` characters of a file's raw bytes as the C runtime's text mode reads them:
// on Windows CR LF becomes LF and Ctrl-Z ends the text; elsewhere the bytes as they are.
std::string TextModeStart(std::span<const std::uint8_t> raw, std::size_t chars);

// Standard output carries bytes as given (no LF to CR LF translation on Windows).
void SetStdoutBinary();
// Standard input gives the bytes as they are (no CR LF to LF, no end at Ctrl-Z on Windows).
void SetStdinBinary();

std::string CurrentDirectory();
bool IsAbsolutePath(const std::string& utf8Path);
char PathSeparator();

// Locale pieces for number formatting: the separators of the user's locale as ANSI text
// (each at most one character; empty when the locale has none).
struct NumberSeparators
{
    std::string decimal = ".";
    std::string thousands = ",";
};
NumberSeparators CurrentNumberSeparators();
// Formats a plain number text ("-1234.5678", '.' as its decimal point) in the user's locale
// with the given separators, `decimals` digits after the separator and groups of three in
// the whole part; negative numbers in parentheses. Empty when the system refuses.
std::string FormatNumberForLocale(const std::string& plainNumber, unsigned decimals,
                                  const NumberSeparators& separators);

// A joinable worker thread.
class Thread
{
public:
    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    bool Start(std::function<void()> body);
    void Join();
    bool IsRunning() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Plug-in modules.
void* LoadModule(const std::string& utf8Path);
void* ModuleSymbol(void* module, const char* name);
void UnloadModule(void* module);

} // namespace moxsdk_2012_0::platform
