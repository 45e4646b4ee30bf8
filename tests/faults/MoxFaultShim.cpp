// A failing disk for one process: preloaded (LD_PRELOAD), it stands between the program and the
// C library's file calls and makes the Nth call of one kind fail, or that call and every later
// one. It counts the calls of every kind and writes the counts to a file at exit, so that a
// test knows how many calls a clean run makes.
//
//   MOX_FAULT_OP      write | seek | flush | truncate | rename | remove | close
//   MOX_FAULT_AT      the 1-based number of the call that fails (0 or unset: none)
//   MOX_FAULT_STICKY  1: every later call of the kind fails too (a full disk)
//   MOX_FAULT_ALSO    kind:N, one more call that fails (a rename that never replaces, say)
//   MOX_FAULT_COUNTS  file to write "kind count" lines to at exit
//
// Failing calls behave as on a disk that refuses them: a write takes half of the bytes and
// marks the stream's error, a flush or a close drops the bytes still buffered, the others
// return -1; errno is set. The standard streams are never made to fail.

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{

enum Kind
{
    Write,
    Seek,
    Flush,
    Truncate,
    Rename,
    Remove,
    Close,
    KindCount
};
constexpr const char* kKindNames[KindCount] = {"write",  "seek",   "flush", "truncate",
                                               "rename", "remove", "close"};

int failKind = -1;
long failAt = 0;
bool sticky = false;
int alsoKind = -1;
long alsoAt = 0;

int KindOf(const char* name, std::size_t length)
{
    for (int k = 0; k < KindCount; ++k)
    {
        if (std::strlen(kKindNames[k]) == length && std::strncmp(name, kKindNames[k], length) == 0)
            return k;
    }
    return -1;
}
long counts[KindCount] = {};

__attribute__((constructor)) void ReadSettings()
{
    const char* kind = std::getenv("MOX_FAULT_OP");
    const char* at = std::getenv("MOX_FAULT_AT");
    const char* stickyText = std::getenv("MOX_FAULT_STICKY");
    if (kind)
        failKind = KindOf(kind, std::strlen(kind));
    failAt = at ? std::atol(at) : 0;
    sticky = stickyText && stickyText[0] == '1';
    if (const char* also = std::getenv("MOX_FAULT_ALSO"))
    {
        if (const char* colon = std::strchr(also, ':'))
        {
            alsoKind = KindOf(also, static_cast<std::size_t>(colon - also));
            alsoAt = std::atol(colon + 1);
        }
    }
}

__attribute__((destructor)) void WriteCounts()
{
    const char* path = std::getenv("MOX_FAULT_COUNTS");
    if (!path)
        return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    char line[64];
    for (int k = 0; k < KindCount; ++k)
    {
        const int n = std::snprintf(line, sizeof line, "%s %ld\n", kKindNames[k], counts[k]);
        if (::write(fd, line, static_cast<size_t>(n)) != n)
            break;
    }
    ::close(fd);
}

bool Fails(Kind kind)
{
    const long n = ++counts[kind];
    if (kind == alsoKind && n == alsoAt)
        return true;
    return kind == failKind && failAt > 0 && (n == failAt || (sticky && n > failAt));
}

bool IsStandard(FILE* file)
{
    return !file || file == stdin || file == stdout || file == stderr;
}

template <class F> F Next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// glibc's mark of a stream that had a write error, as ferror reads it.
void MarkError(FILE* file)
{
    constexpr int kErrorSeen = 0x20;
    file->_flags |= kErrorSeen;
}

int FailSeek(FILE* file)
{
    if (!IsStandard(file) && Fails(Seek))
    {
        errno = EIO;
        return -1;
    }
    return 0;
}

} // namespace

extern "C"
{

    size_t fwrite(const void* data, size_t size, size_t count, FILE* file)
    {
        static auto real = Next<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
        if (!IsStandard(file) && size > 0 && count > 0 && Fails(Write))
        {
            MarkError(file);
            errno = ENOSPC;
            return 0;
        }
        return real(data, size, count, file);
    }

    int fflush(FILE* file)
    {
        static auto real = Next<int (*)(FILE*)>("fflush");
        if (!IsStandard(file) && Fails(Flush))
        {
            __fpurge(file);
            MarkError(file);
            errno = ENOSPC;
            return EOF;
        }
        return real(file);
    }

    int fseek(FILE* file, long offset, int origin)
    {
        static auto real = Next<int (*)(FILE*, long, int)>("fseek");
        return FailSeek(file) != 0 ? -1 : real(file, offset, origin);
    }

    int fseeko(FILE* file, off_t offset, int origin)
    {
        static auto real = Next<int (*)(FILE*, off_t, int)>("fseeko");
        return FailSeek(file) != 0 ? -1 : real(file, offset, origin);
    }

    int fseeko64(FILE* file, off64_t offset, int origin)
    {
        static auto real = Next<int (*)(FILE*, off64_t, int)>("fseeko64");
        return FailSeek(file) != 0 ? -1 : real(file, offset, origin);
    }

    int ftruncate(int fd, off_t length)
    {
        static auto real = Next<int (*)(int, off_t)>("ftruncate");
        if (fd > 2 && Fails(Truncate))
        {
            errno = EIO;
            return -1;
        }
        return real(fd, length);
    }

    int ftruncate64(int fd, off64_t length)
    {
        static auto real = Next<int (*)(int, off64_t)>("ftruncate64");
        if (fd > 2 && Fails(Truncate))
        {
            errno = EIO;
            return -1;
        }
        return real(fd, length);
    }

    int rename(const char* from, const char* to)
    {
        static auto real = Next<int (*)(const char*, const char*)>("rename");
        if (Fails(Rename))
        {
            errno = EACCES;
            return -1;
        }
        return real(from, to);
    }

    int unlink(const char* path)
    {
        static auto real = Next<int (*)(const char*)>("unlink");
        if (Fails(Remove))
        {
            errno = EACCES;
            return -1;
        }
        return real(path);
    }

    int remove(const char* path)
    {
        static auto real = Next<int (*)(const char*)>("remove");
        if (Fails(Remove))
        {
            errno = EACCES;
            return -1;
        }
        return real(path);
    }

    int rmdir(const char* path)
    {
        static auto real = Next<int (*)(const char*)>("rmdir");
        if (Fails(Remove))
        {
            errno = EACCES;
            return -1;
        }
        return real(path);
    }

    int fclose(FILE* file)
    {
        static auto real = Next<int (*)(FILE*)>("fclose");
        if (!IsStandard(file) && Fails(Close))
        {
            __fpurge(file);
            real(file);
            errno = ENOSPC;
            return EOF;
        }
        return real(file);
    }

} // extern "C"
