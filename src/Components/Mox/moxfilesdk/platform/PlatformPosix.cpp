// POSIX side of the platform layer. The ANSI code page is taken to be Windows-1252, the
// code page of the systems that write most scene files with non-UTF-8 names.
#include "platform/Platform.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <system_error>
#include <unistd.h>

namespace moxsdk_2012_0::platform
{
namespace
{
// Windows-1252 bytes 0x80..0x9F; the five undefined ones map to the C1 control of the same
// value, as MultiByteToWideChar does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// U+FFFD, given for every byte that does not start a well-formed sequence.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i]; advances i. Broken or overlong sequences give
// U+FFFD and consume one byte, so that every byte is accounted for.
char32_t DecodeUtf8(std::string_view text, size_t& i, bool& valid)
{
    // The caller must ensure i < text.size(). valid is reset on each call, so it tells about this
    // sequence only.
    const auto b0 = static_cast<unsigned char>(text[i]);
    valid = true;
    if (b0 < 0x80)
    {
        ++i;
        return b0;
    }
    // The lead byte picks how many continuation bytes follow and the smallest code point that
    // length may encode. For example, C3 A9 gives extra 1 and cp 0x03, then (0x03 << 6) | 0x29 =
    // 0xE9.
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0)
    {
        extra = 1;
        cp = b0 & 0x1F;
        minimum = 0x80;
    }
    else if ((b0 & 0xF0) == 0xE0)
    {
        extra = 2;
        cp = b0 & 0x0F;
        minimum = 0x800;
    }
    else if ((b0 & 0xF8) == 0xF0)
    {
        extra = 3;
        cp = b0 & 0x07;
        minimum = 0x10000;
    }
    else
    {
        ++i;
        valid = false;
        return kReplacement;
    }
    // Bytes i+1..i+extra must lie inside the text. A sequence cut off by the end gives U+FFFD for
    // its lead byte, and then for each remaining byte in turn.
    if (i + extra >= text.size())
    {
        ++i;
        valid = false;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k)
    {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80)
        {
            ++i;
            valid = false;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates. For example, C0 80 gives cp 0,
    // which is under the minimum 0x80, so one U+FFFD; the stray 0x80 then gives a second.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    {
        ++i;
        valid = false;
        return kReplacement;
    }
    i += extra + 1;
    return cp;
}

// Code points above U+FFFF become a surrogate pair. U+1F600 minus 0x10000 is 0xF600, which gives
// high 0xD800 + 0x3D = 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp >= 0x10000)
    {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
    else
    {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// Its only caller passes values from DecodeUtf16, which are at most U+10FFFF and never a lone
// surrogate, so four bytes are the most needed.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80)
    {
        out.push_back(static_cast<char>(cp));
    }
    else if (cp < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else if (cp < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Reads one code point from UTF-16; a lone surrogate becomes U+FFFD.
char32_t DecodeUtf16(std::u16string_view text, size_t& i)
{
    const char16_t u = text[i++];
    // A high surrogate joins with the next unit only when that unit is a low surrogate. Otherwise
    // just the high one is consumed and becomes U+FFFD.
    if (u >= 0xD800 && u <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
    {
        const char16_t low = text[i++];
        return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00);
    }
    if (u >= 0xD800 && u <= 0xDFFF)
        return kReplacement;
    return u;
}
} // namespace

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    // One UTF-16 unit per input byte is an upper bound: one to three bytes give one unit, four
    // bytes give two, and a bad byte gives one U+FFFD.
    out.reserve(utf8.size());
    bool valid = true;
    // Invalid sequences are not reported but turned into U+FFFD, one for each bad byte.
    for (size_t i = 0; i < utf8.size();)
        AppendUtf16(out, DecodeUtf8(utf8, i, valid));
    return out;
}

bool IsValidUtf8(std::string_view text)
{
    bool valid = true;
    // Stops at the first invalid sequence, because DecodeUtf8 sets valid afresh on each call.
    for (size_t i = 0; i < text.size() && valid;)
    {
        // Plain ASCII, most of any scene's texts, is passed over eight bytes at a time.
        std::uint64_t eight = 0;
        if (text.size() - i >= sizeof eight)
        {
            // memcpy reads the eight bytes without assuming the text is aligned. A clear top bit
            // in all eight means they are all ASCII.
            std::memcpy(&eight, text.data() + i, sizeof eight);
            if ((eight & 0x8080808080808080ull) == 0)
            {
                i += sizeof eight;
                continue;
            }
        }
        DecodeUtf8(text, i, valid);
    }
    return valid;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    // Each unit gives one to three bytes and a pair gives four, so this is only a starting size.
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size();)
        AppendUtf8(out, DecodeUtf16(utf16, i));
    return out;
}

std::u16string AnsiToUtf16(std::string_view ansi)
{
    std::u16string out;
    out.reserve(ansi.size());
    for (char c : ansi)
    {
        const auto b = static_cast<unsigned char>(c);
        // Bytes 0x80..0x9F go through the table. Every other byte keeps its own value as the code
        // point.
        out.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b));
    }
    return out;
}

std::string Utf16ToAnsi(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size();)
    {
        // One char is produced per code point, so a surrogate pair yields a single output byte.
        const char32_t cp = DecodeUtf16(utf16, i);
        char mapped = '?';
        // Code points that stand for the same byte pass straight through. Any other is looked up
        // in the table, and one not found becomes '?'.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        {
            mapped = static_cast<char>(cp);
        }
        else
        {
            for (int k = 0; k < 32; ++k)
            {
                if (kCp1252High[k] == cp)
                {
                    mapped = static_cast<char>(0x80 + k);
                    break;
                }
            }
        }
        out.push_back(mapped);
    }
    return out;
}

LocalTime CurrentLocalTime()
{
    timeval tv{};
    // The millisecond field comes from the same reading as the seconds; for example, tv_usec
    // 999999 gives 999.
    gettimeofday(&tv, nullptr);
    std::tm parts{};
    const std::time_t seconds = tv.tv_sec;
    localtime_r(&seconds, &parts);
    LocalTime t;
    // std::tm counts years from 1900 and months from zero.
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    t.millisecond = static_cast<int>(tv.tv_usec / 1000);
    return t;
}

FilePtr OpenFile(const std::string& utf8Path, const char* mode)
{
    return FilePtr(std::fopen(utf8Path.c_str(), mode));
}

FilePtr OpenFileWide(const std::u16string& utf16Path, const char* mode)
{
    return OpenFile(Utf16ToUtf8(utf16Path), mode);
}

FilePtr OpenFileForReading(const std::string& utf8Path, std::string& reason)
{
    int errorNumber = 0;
    // The overloads pass down to the four-argument form and discard what the caller did not ask
    // for.
    return OpenFileForReading(utf8Path, reason, errorNumber);
}

FilePtr OpenFileForReading(const std::string& utf8Path, std::string& reason, int& errorNumber)
{
    std::int64_t regularSize = -1;
    return OpenFileForReading(utf8Path, reason, errorNumber, regularSize);
}

FilePtr OpenFileForReading(const std::string& utf8Path, std::string& reason, int& errorNumber,
                           std::int64_t& regularSize)
{
    // Stays -1 unless the path names a regular file that opened.
    regularSize = -1;
    const auto refuse = [&](int number)
    {
        errorNumber = number;
        reason = ErrorText(number);
    };
    // Without O_NONBLOCK a FIFO would hold the open until some writer appears.
    const int fd = ::open(utf8Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        refuse(errno);
        return nullptr;
    }
    struct stat st
    {
    };
    // refuse runs before close so that errno still holds the fstat error. A directory is refused
    // with EISDIR even though open accepted it read-only.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    {
        refuse(S_ISDIR(st.st_mode) ? EISDIR : errno);
        ::close(fd);
        return nullptr;
    }
    // A regular file reads the same either way; only a pipe or a device needs its reads to
    // wait again.
    if (!S_ISREG(st.st_mode))
        if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // On success the FILE owns fd and closes it with the stream. On failure fd is closed here,
    // after refuse has read errno.
    FilePtr file(::fdopen(fd, "rb"));
    if (!file)
    {
        refuse(errno);
        ::close(fd);
    }
    else if (S_ISREG(st.st_mode))
        regularSize = static_cast<std::int64_t>(st.st_size);
    return file;
}

std::string ErrorText(int errorNumber)
{
    return std::generic_category().message(errorNumber);
}

FileStat StatFile(const std::string& utf8Path)
{
    FileStat result;
    struct stat st
    {
    };
    // What the name is first: only a link needs a second look, at what it names. A survey
    // asks this of every name in every folder.
    if (::lstat(utf8Path.c_str(), &st) != 0)
        return result;
    result.isLink = S_ISLNK(st.st_mode);
    // A dangling link gives isLink true and exists false. A link that resolves reports the type
    // and size of what it names.
    if (result.isLink && ::stat(utf8Path.c_str(), &st) != 0)
        return result;
    result.exists = true;
    result.isDirectory = S_ISDIR(st.st_mode);
    result.isRegular = S_ISREG(st.st_mode);
    result.size = static_cast<std::uint64_t>(st.st_size);
    return result;
}

bool CreateNewFile(const std::string& utf8Path, std::string& reason, int& errorNumber)
{
    // O_EXCL with O_CREAT fails with EEXIST when the name already exists, so an existing file is
    // never opened or emptied. Mode 0666 is then narrowed by the umask.
    const int fd = ::open(utf8Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        errorNumber = errno;
        reason = ErrorText(errorNumber);
        return false;
    }
    ::close(fd);
    return true;
}

bool CopyPermissions(const std::string& fromUtf8, const std::string& toUtf8)
{
    struct stat st
    {
    };
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file type.
    // stat follows a link on the source.
    return ::stat(fromUtf8.c_str(), &st) == 0 && ::chmod(toUtf8.c_str(), st.st_mode & 07777) == 0;
}

std::string FollowLinks(const std::string& utf8Path)
{
    std::string path = utf8Path;
    // A bound on the chain, as the kernel has one: a loop of links must end.
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat st
        {
        };
        // Returns the first name that is not a link or cannot be examined.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        // A link's st_size is the length of its target, but some file systems report 0, hence the
        // 4096 fallback. The extra byte lets a result that fills the buffer be caught as cut
        // short.
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size())
            return path;
        target.resize(static_cast<std::size_t>(n));
        const std::size_t slash = path.find_last_of('/');
        // A relative target is resolved against the link's folder: /a/b/link pointing to x becomes
        // /a/b/x. An absolute target, or a link named without a slash, is used as it is.
        path = target.front() == '/' || slash == std::string::npos
                   ? target
                   : path.substr(0, slash + 1) + target;
    }
    // After 40 hops the name reached so far is returned, link or not.
    return path;
}

std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    return folder && *folder ? folder : "/tmp";
}

namespace
{
// Set before the handlers can run and read only by them; a fixed buffer needs no allocation
// inside a signal handler.
char guardedPath[4096];
// Cleared around every change to guardedPath, so a handler never unlinks a half-copied name.
volatile std::sig_atomic_t guarding = 0;

void RemoveGuardedAndDie(int signalNumber)
{
    // Resets the signal to its default action and raises it again, so the process still ends as
    // that signal would have ended it.
    if (guarding)
        ::unlink(guardedPath);
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}
} // namespace

void GuardTemporaryFile(const std::string& utf8Path)
{
    // A path of 4096 bytes or more is not guarded, and any earlier guard stays as it was.
    if (utf8Path.size() >= sizeof guardedPath)
        return;
    guarding = 0;
    // Copies the terminating zero as well.
    std::memcpy(guardedPath, utf8Path.c_str(), utf8Path.size() + 1);
    guarding = 1;
    struct sigaction action
    {
    };
    action.sa_handler = RemoveGuardedAndDie;
    sigemptyset(&action.sa_mask);
    // Interrupt, termination and hang-up end the process by default, which would leave the file
    // behind.
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(number, &action, nullptr);
    ::signal(SIGXFSZ, SIG_IGN);
}

void ReleaseTemporaryFile()
{
    // The handlers stay installed. A later signal still ends the process but removes nothing.
    guarding = 0;
}

bool RemoveFile(const std::string& utf8Path)
{
    return ::unlink(utf8Path.c_str()) == 0;
}

bool RenameFile(const std::string& fromUtf8, const std::string& toUtf8)
{
    // On POSIX, std::rename replaces an existing target in one step, so ReplaceFile normally
    // returns after its first rename.
    return std::rename(fromUtf8.c_str(), toUtf8.c_str()) == 0;
}

bool RemoveDirectoryTree(const std::string& utf8Path)
{
    DIR* dir = ::opendir(utf8Path.c_str());
    if (!dir)
        return false;
    bool ok = true;
    while (dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string child = utf8Path + "/" + name;
        struct stat st
        {
        };
        // lstat is used so that a link to a folder is unlinked rather than followed and emptied.
        if (::lstat(child.c_str(), &st) != 0)
        {
            ok = false;
            continue;
        }
        // The removal runs before && ok, so one failed entry does not stop the rest. Once any
        // entry fails, the result stays false.
        ok =
            (S_ISDIR(st.st_mode) ? RemoveDirectoryTree(child) : ::unlink(child.c_str()) == 0) && ok;
    }
    ::closedir(dir);
    // rmdir still runs after failures, and it fails itself if anything remains.
    return ::rmdir(utf8Path.c_str()) == 0 && ok;
}

bool ListDirectoryEntries(const std::string& utf8Path, std::vector<DirectoryEntry>& entries)
{
    DIR* dir = ::opendir(utf8Path.c_str());
    if (!dir)
        return false;
    // Appends to entries without clearing it first.
    while (dirent* entry = ::readdir(dir))
    {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        EntryKind kind = EntryKind::Unknown;
        // d_type is only a hint. Links, and DT_UNKNOWN from file systems that do not fill it,
        // become Unknown for the caller to stat.
        switch (entry->d_type)
        {
        case DT_REG:
            kind = EntryKind::Regular;
            break;
        case DT_DIR:
            kind = EntryKind::Directory;
            break;
        case DT_FIFO:
        case DT_SOCK:
        case DT_CHR:
        case DT_BLK:
            kind = EntryKind::Other;
            break;
        default:
            break;
        }
        entries.push_back({std::move(name), kind});
    }
    ::closedir(dir);
    return true;
}

bool TruncateFile(std::FILE* file, std::uint64_t length)
{
    // Flushes first so that buffered writes land before the file is cut. The stream position is
    // not moved.
    if (!file || std::fflush(file) != 0)
        return false;
    return ::ftruncate(::fileno(file), static_cast<off_t>(length)) == 0;
}

int Seek64(std::FILE* file, std::int64_t offset, int origin)
{
    return ::fseeko(file, static_cast<off_t>(offset), origin);
}

std::int64_t Tell64(std::FILE* file)
{
    return static_cast<std::int64_t>(::ftello(file));
}

bool IsTerminal(std::FILE* file)
{
    return file && ::isatty(::fileno(file)) == 1;
}

std::size_t ReadAt(std::FILE* file, std::int64_t offset, void* buffer, std::size_t size,
                   bool& failed)
{
    failed = false;
    // pread reads at the offset without moving the stream position, but it bypasses any data
    // buffered in the FILE. A null file gives fd -1, so pread fails and failed is set.
    const int fd = file ? ::fileno(file) : -1;
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    // Short reads are repeated and EINTR is retried. End of file stops the loop with done below
    // size and failed false.
    while (done < size)
    {
        const ssize_t n = ::pread(fd, out + done, size - done,
                                  static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n == 0)
            break;
        else if (errno != EINTR)
        {
            failed = true;
            break;
        }
    }
    return done;
}

std::int64_t RegularFileSize(std::FILE* file)
{
    struct stat st
    {
    };
    // Returns -1 for a null file or for anything but a regular file, such as a pipe or a terminal.
    if (!file || ::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::vector<std::string> CommandLineUtf8(int argc, char** argv)
{
    // Arguments are taken as already UTF-8 and copied byte for byte.
    return std::vector<std::string>(argv, argv + argc);
}

std::string TextModeStart(std::span<const std::uint8_t> raw, std::size_t chars)
{
    // There is no text-mode translation here, so the result is the first chars bytes, or fewer if
    // raw is shorter.
    const std::size_t n = std::min(raw.size(), chars);
    return std::string(reinterpret_cast<const char*>(raw.data()), n);
}

// Streams have no text mode here, so there is nothing to switch.
void SetStdoutBinary() {}
void SetStdinBinary() {}

bool EnvironmentVariable(const char* name, std::string& utf8Value)
{
    const char* value = std::getenv(name);
    if (!value)
        return false;
    utf8Value = value;
    return true;
}

std::string CurrentDirectory()
{
    std::string buffer(4096, '\0');
    // A working folder longer than the 4096-byte buffer makes getcwd fail, which gives an empty
    // string.
    if (!::getcwd(buffer.data(), buffer.size()))
        return {};
    // getcwd writes a zero-terminated name, and the string is cut back to it.
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

bool IsAbsolutePath(const std::string& utf8Path)
{
    return !utf8Path.empty() && utf8Path[0] == '/';
}

char PathSeparator()
{
    return '/';
}

NumberSeparators CurrentNumberSeparators()
{
    // The user's LC_NUMERIC, as a program that called setlocale(LC_ALL, "") would see it;
    // the C locale has no thousands separator, where Windows' default has ','.
    // Asked for every number a report prints: each thread keeps the answer for the
    // environment it was read under instead of loading the locale again.
    std::string key;
    // The key joins the four values with a newline after each. With only LANG set to de_DE.UTF-8,
    // it is two empty lines, that name, then one empty line. Any change to these variables makes
    // the cache miss.
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG", "LOCPATH"})
    {
        const char* value = std::getenv(name);
        key += value ? value : "";
        key += '\n';
    }
    thread_local std::string cachedKey;
    thread_local NumberSeparators cached;
    thread_local bool haveCached = false;
    if (haveCached && key == cachedKey)
        return cached;

    NumberSeparators result;
    {
        // glibc shares loaded locale data between threads under locks of its own, which
        // ThreadSanitizer cannot see; loading one at a time keeps its report meaningful.
        static std::mutex loading;
        std::lock_guard lock(loading);
        locale_t loc = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
        // If the locale cannot be loaded, the default separators are returned and nothing is
        // cached, so the next call tries again.
        if (!loc)
            return result;
        const char* decimal = ::nl_langinfo_l(RADIXCHAR, loc);
        const char* thousands = ::nl_langinfo_l(THOUSEP, loc);
        // Empty answers keep the NumberSeparators defaults.
        if (decimal && *decimal)
            result.decimal = decimal;
        if (thousands && *thousands)
            result.thousands = thousands;
        ::freelocale(loc);
    }
    cachedKey = std::move(key);
    cached = result;
    haveCached = true;
    return result;
}

std::string FormatNumberForLocale(const std::string& plainNumber, unsigned decimals,
                                  const NumberSeparators& separators)
{
    // Example: "-1234567.5" with 2 decimals and separators ',' and '.' gives whole 1234567 and
    // fraction 50. It is grouped as 1,234,567.50 and shown as (1,234,567.50).
    std::string_view text = plainNumber;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        text.remove_prefix(1);
    const size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string fraction =
        point == std::string_view::npos ? "" : std::string(text.substr(point + 1));
    // Anything but an optional minus, digits and one optional point gives an empty string. "",
    // "+1", "1e5" and ".5" all do.
    if (whole.empty() || whole.find_first_not_of("0123456789") != std::string_view::npos ||
        fraction.find_first_not_of("0123456789") != std::string::npos)
        return {};
    // The input carries fewer digits than asked for in every use here; pad, never round.
    fraction.resize(decimals, '0');
    // A separator goes before each digit that has a multiple of three digits to its right. In
    // 1234567 that is before the 2 and before the 5.
    std::string grouped;
    for (size_t i = 0; i < whole.size(); ++i)
    {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += separators.thousands;
        grouped.push_back(whole[i]);
    }
    std::string out = grouped;
    // With decimals 0 there is no point and the fraction is dropped. Otherwise resize has padded
    // or cut it to exactly decimals digits, so 1.239 with 2 gives 1.23.
    if (decimals > 0)
        out += separators.decimal + fraction;
    return negative ? "(" + out + ")" : out;
}

void* LoadModule(const std::string& utf8Path)
{
    // RTLD_NOW resolves every symbol at load, so a module with a missing one fails here with null.
    // RTLD_LOCAL keeps its symbols from serving modules loaded later.
    return ::dlopen(utf8Path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* ModuleSymbol(void* module, const char* name)
{
    // A null module gives null without reaching dlsym.
    return module ? ::dlsym(module, name) : nullptr;
}

void UnloadModule(void* module)
{
    if (module)
        ::dlclose(module);
}

} // namespace moxsdk_2012_0::platform
