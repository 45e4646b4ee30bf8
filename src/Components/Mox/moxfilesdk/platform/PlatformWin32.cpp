// Win32 side of the platform layer: the system's own code-page conversions, clock, files
// with UTF-16 names, threads and modules.
#include "platform/Platform.h"

#include <windows.h>

#include <shellapi.h>

#include <cerrno>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <iterator>
#include <process.h>
#include <sys/stat.h>
#include <system_error>

namespace moxsdk_2012_0::platform
{
namespace
{
// Makes two calls: the first, with no buffer, returns the length in UTF-16 units, and the second
// fills a string of that length. Empty input or a failed count gives an empty string.
std::u16string ToUtf16(UINT codePage, std::string_view text)
{
    if (text.empty())
        return {};
    const int length =
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0)
        return {};
    std::u16string out(static_cast<size_t>(length), u'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()),
                        reinterpret_cast<wchar_t*>(out.data()), length);
    return out;
}

// Uses the same two-call pattern toward a code page. No default character is given, so the
// system's own stands in for characters the code page lacks.
std::string FromUtf16(UINT codePage, std::u16string_view text)
{
    if (text.empty())
        return {};
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = WideCharToMultiByte(codePage, 0, wide, static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, wide, static_cast<int>(text.size()), out.data(), length,
                        nullptr, nullptr);
    return out;
}

// char16_t and wchar_t are both 16 bits on Windows, so the units copy over one for one.
std::wstring Wide(const std::string& utf8)
{
    const std::u16string u = ToUtf16(CP_UTF8, utf8);
    return std::wstring(u.begin(), u.end());
}

// Mode letters are ASCII, so each byte widens as it is. A null mode gives an empty string.
std::wstring WideMode(const char* mode)
{
    std::wstring out;
    for (const char* p = mode; p && *p; ++p)
        out.push_back(static_cast<wchar_t>(*p));
    return out;
}
} // namespace

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    return ToUtf16(CP_UTF8, utf8);
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    return FromUtf16(CP_UTF8, utf16);
}

std::u16string AnsiToUtf16(std::string_view ansi)
{
    return ToUtf16(CP_ACP, ansi);
}

std::string Utf16ToAnsi(std::u16string_view utf16)
{
    return FromUtf16(CP_ACP, utf16);
}

bool IsValidUtf8(std::string_view text)
{
    // MultiByteToWideChar fails on a zero length, so empty text is answered here.
    if (text.empty())
        return true;
    // MB_ERR_INVALID_CHARS makes the size query fail at an invalid sequence instead of replacing
    // it.
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                               static_cast<int>(text.size()), nullptr, 0) > 0;
}

LocalTime CurrentLocalTime()
{
    SYSTEMTIME st{};
    GetLocalTime(&st);
    // SYSTEMTIME already holds the full year and counts months from 1.
    return LocalTime{st.wYear,   st.wMonth,  st.wDay,         st.wHour,
                     st.wMinute, st.wSecond, st.wMilliseconds};
}

FilePtr OpenFile(const std::string& utf8Path, const char* mode)
{
    return FilePtr(_wfopen(Wide(utf8Path).c_str(), WideMode(mode).c_str()));
}

FilePtr OpenFileWide(const std::u16string& utf16Path, const char* mode)
{
    // Each UTF-16 unit is copied straight into a wchar_t, with no conversion.
    const std::wstring path(utf16Path.begin(), utf16Path.end());
    return FilePtr(_wfopen(path.c_str(), WideMode(mode).c_str()));
}

FilePtr OpenFileForReading(const std::string& utf8Path, std::string& reason)
{
    int errorNumber = 0;
    return OpenFileForReading(utf8Path, reason, errorNumber);
}

FilePtr OpenFileForReading(const std::string& utf8Path, std::string& reason, int& errorNumber,
                           std::int64_t& regularSize)
{
    // The reader asks for the size when it needs it.
    regularSize = -1;
    // Unlike the POSIX side, this chain runs from four arguments down to three.
    return OpenFileForReading(utf8Path, reason, errorNumber);
}

FilePtr OpenFileForReading(const std::string& utf8Path, std::string& reason, int& errorNumber)
{
    // _wfopen refuses a folder with "Permission denied", which would name the wrong reason.
    const DWORD attributes = GetFileAttributesW(Wide(utf8Path).c_str());
    // If the attributes cannot be read, the _wfopen below supplies the errno instead.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    {
        errorNumber = EISDIR;
        reason = ErrorText(EISDIR);
        return nullptr;
    }
    FilePtr file = OpenFile(utf8Path, "rb");
    if (!file)
    {
        // _wfopen sets errno, so the CRT's code gives the reason.
        errorNumber = errno;
        reason = ErrorText(errorNumber);
    }
    return file;
}

std::string ErrorText(int errorNumber)
{
    return std::generic_category().message(errorNumber);
}

FileStat StatFile(const std::string& utf8Path)
{
    FileStat result;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(Wide(utf8Path).c_str(), GetFileExInfoStandard, &data))
    {
        result.exists = true;
        result.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        result.isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        // Anything that is not a folder or a device counts as regular.
        result.isRegular =
            !result.isDirectory && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
        // The size comes in two 32-bit halves; high 1 and low 0 make 4 GiB.
        result.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    return result;
}

bool CreateNewFile(const std::string& utf8Path, std::string& reason, int& errorNumber)
{
    const HANDLE file = CreateFileW(Wide(utf8Path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        const DWORD error = GetLastError();
        // Only exists and access denied are told apart. Every other Win32 error is reported as
        // ENOENT.
        errorNumber = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? EEXIST
                      : error == ERROR_ACCESS_DENIED                              ? EACCES
                                                                                  : ENOENT;
        reason = ErrorText(errorNumber);
        return false;
    }
    CloseHandle(file);
    return true;
}

bool CopyPermissions(const std::string&, const std::string&)
{
    // Always reports success without touching either file.
    return true;
}

std::string FollowLinks(const std::string& utf8Path)
{
    // Returns the name unchanged; links are not followed on this side.
    return utf8Path;
}

std::string TemporaryFolder()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    // n counts characters without the terminator. A value over MAX_PATH means the buffer was too
    // small, and "." is used instead.
    if (n == 0 || n > MAX_PATH)
        return ".";
    return Utf16ToUtf8(std::u16string(buffer, buffer + n));
}

namespace
{
// Holds four times MAX_PATH wide characters; a longer converted path is not guarded.
wchar_t guardedPath[MAX_PATH * 4];
volatile LONG guarding = 0;

// Runs on a thread of its own when the console is interrupted or closed.
BOOL WINAPI RemoveGuarded(DWORD)
{
    // Returns FALSE so that the next handler, and in the end the default one that ends the
    // process, still runs.
    if (guarding)
        DeleteFileW(guardedPath);
    return FALSE;
}
} // namespace

void GuardTemporaryFile(const std::string& utf8Path)
{
    const std::wstring path = Wide(utf8Path);
    // A path that is too long leaves any earlier guard as it was.
    if (path.size() >= std::size(guardedPath))
        return;
    guarding = 0;
    std::wmemcpy(guardedPath, path.c_str(), path.size() + 1);
    guarding = 1;
    // Registers on every call. After ReleaseTemporaryFile the handler stays but deletes nothing.
    SetConsoleCtrlHandler(RemoveGuarded, TRUE);
}

void ReleaseTemporaryFile()
{
    guarding = 0;
}

bool RemoveFile(const std::string& utf8Path)
{
    return DeleteFileW(Wide(utf8Path).c_str()) != 0;
}

bool RenameFile(const std::string& fromUtf8, const std::string& toUtf8)
{
    // MoveFileW fails when the target exists, which sends ReplaceFile through its side-name path
    // on this platform.
    return MoveFileW(Wide(fromUtf8).c_str(), Wide(toUtf8).c_str()) != 0;
}

bool RemoveDirectoryTree(const std::string& utf8Path)
{
    WIN32_FIND_DATAW found{};
    const std::wstring dir = Wide(utf8Path);
    // The \* pattern lists every name in the folder, including . and .., which are skipped below.
    HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    do
    {
        const std::wstring name = found.cFileName;
        // continue in a do-while jumps to the condition, so FindNextFileW still advances.
        if (name == L"." || name == L"..")
            continue;
        const std::wstring child = dir + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            const std::u16string child16(child.begin(), child.end());
            // The child is converted back to UTF-8 because the recursion takes UTF-8. Failures are
            // gathered so that the remaining entries are still tried.
            ok = RemoveDirectoryTree(Utf16ToUtf8(child16)) && ok;
        }
        else
        {
            ok = DeleteFileW(child.c_str()) != 0 && ok;
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return RemoveDirectoryW(dir.c_str()) != 0 && ok;
}

bool ListDirectoryEntries(const std::string& utf8Path, std::vector<DirectoryEntry>& entries)
{
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((Wide(utf8Path) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    do
    {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const DWORD attributes = found.dwFileAttributes;
        // Reparse points are checked first, so a linked folder is Unknown rather than Directory.
        const EntryKind kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? EntryKind::Unknown
                               : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Directory
                               : (attributes & FILE_ATTRIBUTE_DEVICE) != 0    ? EntryKind::Other
                                                                              : EntryKind::Regular;
        entries.push_back({Utf16ToUtf8(std::u16string(name.begin(), name.end())), kind});
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

bool TruncateFile(std::FILE* file, std::uint64_t length)
{
    if (!file || std::fflush(file) != 0)
        return false;
    // _chsize_s takes a 64-bit length. The stream is flushed first so that buffered writes land
    // before the cut.
    return _chsize_s(_fileno(file), static_cast<__int64>(length)) == 0;
}

int Seek64(std::FILE* file, std::int64_t offset, int origin)
{
    return _fseeki64(file, offset, origin);
}

std::int64_t Tell64(std::FILE* file)
{
    return _ftelli64(file);
}

bool IsTerminal(std::FILE* file)
{
    return file && _isatty(_fileno(file)) != 0;
}

std::size_t ReadAt(std::FILE* file, std::int64_t offset, void* buffer, std::size_t size,
                   bool& failed)
{
    failed = false;
    // Unlike pread on POSIX, this moves the stream position to the offset plus what was read.
    if (!file || Seek64(file, offset, SEEK_SET) != 0)
    {
        failed = true;
        return 0;
    }
    const std::size_t done = std::fread(buffer, 1, size, file);
    // A short read at end of file is not a failure; only the stream's error flag makes one.
    failed = done < size && std::ferror(file) != 0;
    return done;
}

std::int64_t RegularFileSize(std::FILE* file)
{
    if (!file)
        return -1;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    LARGE_INTEGER size{};
    // Only disk files have a size; pipes, consoles and devices give -1.
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileSizeEx(handle, &size))
        return -1;
    return size.QuadPart;
}

std::vector<std::string> CommandLineUtf8(int argc, char** argv)
{
    int count = 0;
    // The wide command line keeps characters that the ANSI argv may have lost. It is used only
    // when it splits into as many arguments as argc; otherwise argv is converted from the ANSI
    // code page.
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (wide && count == argc)
    {
        for (int i = 0; i < count; ++i)
        {
            const std::wstring argument = wide[i];
            arguments.push_back(Utf16ToUtf8(std::u16string(argument.begin(), argument.end())));
        }
    }
    else
    {
        for (int i = 0; i < argc; ++i)
            arguments.push_back(Utf16ToUtf8(AnsiToUtf16(argv[i])));
    }
    // The array from CommandLineToArgvW must be freed with LocalFree.
    if (wide)
        LocalFree(wide);
    return arguments;
}

std::string TextModeStart(std::span<const std::uint8_t> raw, std::size_t chars)
{
    std::string text;
    // Gives what a text-mode read would: Ctrl-Z ends the text, a CR just before an LF is dropped,
    // and a lone CR stays. For example, a CR LF b with chars 2 gives a and LF.
    for (std::size_t i = 0; i < raw.size() && text.size() < chars; ++i)
    {
        const char c = static_cast<char>(raw[i]);
        if (c == '\x1a')
            break;
        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            continue;
        text += c;
    }
    return text;
}

void SetStdoutBinary()
{
    // Flushes first so that text already buffered is written under the mode it was buffered in.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

void SetStdinBinary()
{
    _setmode(_fileno(stdin), _O_BINARY);
}

bool EnvironmentVariable(const char* name, std::string& utf8Value)
{
    // The wide form, since the narrow one gives the ANSI code page's bytes.
    const std::u16string wideName = Utf8ToUtf16(name);
    const auto* key = reinterpret_cast<const wchar_t*>(wideName.c_str());
    // The first call returns the size including its terminator, or 0 if the variable is unset. The
    // second call returns the length without the terminator.
    const DWORD needed = GetEnvironmentVariableW(key, nullptr, 0);
    if (needed == 0)
        return false;
    std::wstring buffer(needed, L'\0');
    const DWORD written = GetEnvironmentVariableW(key, buffer.data(), needed);
    // A value that no longer fits, as when the variable grew between the calls, is refused.
    if (written >= needed)
        return false;
    buffer.resize(written);
    utf8Value = Utf16ToUtf8(std::u16string(buffer.begin(), buffer.end()));
    return true;
}

std::string CurrentDirectory()
{
    // Uses the same two-call pattern: needed includes the terminator and written does not, so the
    // resize drops it.
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0)
        return {};
    std::wstring buffer(needed, L'\0');
    const DWORD written = GetCurrentDirectoryW(needed, buffer.data());
    buffer.resize(written);
    return Utf16ToUtf8(std::u16string(buffer.begin(), buffer.end()));
}

bool IsAbsolutePath(const std::string& utf8Path)
{
    // Any second character ':' counts as a drive, as in C:\x. A leading slash or backslash, as in
    // \\server\share, also counts.
    if (utf8Path.size() >= 2 && utf8Path[1] == ':')
        return true;
    return !utf8Path.empty() && (utf8Path[0] == '\\' || utf8Path[0] == '/');
}

char PathSeparator()
{
    return '\\';
}

NumberSeparators CurrentNumberSeparators()
{
    NumberSeparators result;
    // Two chars hold one separator character and its terminator, so only single-character
    // separators fit.
    char decimal[2] = {};
    char thousands[2] = {};
    // Reads the system default locale, not the user's.
    GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SDECIMAL, decimal, 2);
    GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_STHOUSAND, thousands, 2);
    result.decimal = decimal;
    result.thousands = thousands;
    return result;
}

std::string FormatNumberForLocale(const std::string& plainNumber, unsigned decimals,
                                  const NumberSeparators& separators)
{
    // Copied because NUMBERFMTA takes non-const char pointers.
    std::string decimal = separators.decimal;
    std::string thousands = separators.thousands;
    NUMBERFMTA format{};
    format.NumDigits = decimals;
    format.LeadingZero = 1;
    // Grouping 3 puts a separator every three digits. NegativeOrder 0 wraps negatives in
    // parentheses, as the POSIX side does.
    format.Grouping = 3;
    format.lpDecimalSep = decimal.data();
    format.lpThousandSep = thousands.data();
    format.NegativeOrder = 0;
    char output[50] = {};
    // Any failure, including a result longer than the 50-byte buffer or input that is not a plain
    // number, gives an empty string.
    if (GetNumberFormatA(LOCALE_USER_DEFAULT, 0, plainNumber.c_str(), &format, output,
                         sizeof output) == 0)
        return {};
    return output;
}

void* LoadModule(const std::string& utf8Path)
{
    // A broken or missing module must not make Windows show a dialog in Explorer.
    DWORD previous = 0;
    // The error mode is per thread and is restored right after, so other threads and later calls
    // are unaffected.
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous);
    HMODULE module = LoadLibraryW(Wide(utf8Path).c_str());
    SetThreadErrorMode(previous, nullptr);
    return reinterpret_cast<void*>(module);
}

void* ModuleSymbol(void* module, const char* name)
{
    if (!module)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModule(void* module)
{
    if (module)
        FreeLibrary(static_cast<HMODULE>(module));
}

} // namespace moxsdk_2012_0::platform
