// Keeps a DLL loaded, as Explorer keeps a shell extension, while the uninstaller runs.
// Usage: library_holder DLL MARKER
// Creates MARKER once the DLL is loaded and holds it until MARKER is deleted (at most two
// minutes). Exit status 0 when the DLL was held, 1 when it could not be loaded.

#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3)
    {
        std::fputs("usage: library_holder DLL MARKER\n", stderr);
        return 2;
    }
    const HMODULE library = LoadLibraryW(argv[1]);
    if (!library)
    {
        std::fprintf(stderr, "library_holder: cannot load %ls (error %lu)\n", argv[1],
                     GetLastError());
        return 1;
    }
    const HANDLE marker =
        CreateFileW(argv[2], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker == INVALID_HANDLE_VALUE)
    {
        std::fprintf(stderr, "library_holder: cannot create %ls (error %lu)\n", argv[2],
                     GetLastError());
        return 1;
    }
    CloseHandle(marker);
    for (int i = 0; i < 1200 && GetFileAttributesW(argv[2]) != INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(100);
    FreeLibrary(library);
    return 0;
}
