/*
 * Shared helpers for the shell extension tests. They load the DLL under test once and expose its
 * exports, read, write and delete registry entries, run processes, convert text between UTF-8 and
 * UTF-16, and build fixture and work paths. They also provide a fake data object carrying a file
 * drop list and a reader for the launch log written by child programs. A background thread closes
 * message boxes by caption, and message-pumping waits let window-based tests make progress.
 * Windows can be saved as PNG screenshots, and handlers can be created through the DLL's class
 * factory. A global test environment initializes OLE and the common controls once for the whole
 * process.
 */
#include "ShellExtTestSupport.h"

#include "ShellExtModule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <mutex>
#include <shlwapi.h>
#include <thread>
#include <zlib.h>

namespace shellext::test
{
namespace
{

// COM and the common controls for every test of the process.
class ComEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Runs on the thread that runs the tests, so every test shares this apartment.
        OleInitialize(nullptr);
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_TAB_CLASSES};
        InitCommonControlsEx(&controls);
    }
    void TearDown() override { OleUninitialize(); }
};
// Registering during static initialization makes the environment active before any test runs.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

std::wstring ToBackslashes(std::wstring path)
{
    for (auto& c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

// A reference-counted IDataObject that offers only a wide-character file drop list, and only when
// withDropList is set; every other request is refused.
class DropData final : public IDataObject
{
public:
    DropData(std::vector<std::wstring> files, bool withDropList)
        : files_(std::move(files)), withDropList_(withDropList)
    {
    }

    STDMETHODIMP QueryInterface(REFIID id, void** result) override
    {
        static const InterfaceEntry<DropData> interfaces[] = {
            {&IID_IDataObject, [](DropData& d) -> IUnknown* { return &d; }},
        };
        return QueryInterfaceFromTable(*this, interfaces, id, result);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        const ULONG count = --references_;
        if (count == 0)
            delete this;
        return count;
    }
    // Builds the list as a DROPFILES header followed by null-terminated names and a final extra
    // null. For example, files "a" and "bc" need 1 + 2 + 3 = 6 characters. The caller owns the
    // returned memory.
    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (!withDropList_ || format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL))
            return DV_E_FORMATETC;
        size_t characters = 1;
        for (const auto& file : files_)
            characters += file.size() + 1;
        const size_t bytes = sizeof(DROPFILES) + characters * sizeof(wchar_t);
        // GHND memory is zero-filled, so every header field not set below is already 0.
        HGLOBAL memory = GlobalAlloc(GHND, bytes);
        if (!memory)
            return E_OUTOFMEMORY;
        auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        auto* names = reinterpret_cast<wchar_t*>(drop + 1);
        for (const auto& file : files_)
        {
            std::wmemcpy(names, file.c_str(), file.size() + 1);
            names += file.size() + 1;
        }
        *names = L'\0';
        GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC* format) override
    {
        return withDropList_ && format->cfFormat == CF_HDROP ? S_OK : DV_E_FORMATETC;
    }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        // The output structure's device pointer must be cleared even when the call is refused.
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    virtual ~DropData() = default;
    // Starts at one, and that first reference belongs to whoever created the object.
    ULONG references_ = 1;
    std::vector<std::wstring> files_;
    bool withDropList_;
};

// Writes one PNG chunk: the big-endian data length, the four-letter type and the data, then the
// CRC-32 computed over the type and data together.
void AppendChunk(std::string& png, const char* type, const std::string& data)
{
    auto put32 = [&png](uLong value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<char>((value >> shift) & 0xFF));
    };
    put32(static_cast<uLong>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    put32(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
}

} // namespace

const ShellExtDll& Dll()
{
    // Loaded once, on first use, and never freed. module is null if loading fails, and each export
    // pointer is null if that export is missing.
    static const ShellExtDll dll = []
    {
        ShellExtDll loaded;
        loaded.module = LoadLibraryW(DllPath().c_str());
        if (loaded.module)
        {
            auto find = [&loaded](const char* name)
            { return reinterpret_cast<void*>(GetProcAddress(loaded.module, name)); };
            loaded.getClassObject =
                reinterpret_cast<decltype(loaded.getClassObject)>(find("DllGetClassObject"));
            loaded.canUnloadNow =
                reinterpret_cast<decltype(loaded.canUnloadNow)>(find("DllCanUnloadNow"));
            loaded.registerServer =
                reinterpret_cast<decltype(loaded.registerServer)>(find("DllRegisterServer"));
            loaded.unregisterServer =
                reinterpret_cast<decltype(loaded.unregisterServer)>(find("DllUnregisterServer"));
        }
        return loaded;
    }();
    return dll;
}

std::optional<std::wstring> InstalledDllPath()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"MOX_INSTALLED_SHELLEXT_DLL", path, MAX_PATH);
    // 0 means the variable is unset or empty. A length of MAX_PATH or more means the buffer was
    // too small. Either way, the build's own DLL path is used instead.
    if (length == 0 || length >= MAX_PATH)
        return std::nullopt;
    return std::wstring(path, length);
}

std::wstring DllPath()
{
    return InstalledDllPath().value_or(ToBackslashes(Widen(MOX_SHELLEXT_DLL)));
}

std::wstring ClassIdText()
{
    return ClassIdText(kHandlerClassId);
}

std::wstring ClassIdText(const CLSID& id)
{
    wchar_t text[64];
    // The braced text form of the GUID needs 39 characters including the null, so 64 is enough.
    StringFromGUID2(id, text, 64);
    return text;
}

std::wstring HandlerKeyUnder(const std::wstring& baseKey)
{
    return baseKey + L"\\shellex\\PropertySheetHandlers\\" + ClassIdText();
}

// Returns nullopt if the key or value is missing, if the value is not REG_SZ, or if it needs more
// than 1024 characters.
std::optional<std::wstring> ReadText(HKEY root, const std::wstring& key, const wchar_t* name)
{
    wchar_t value[1024];
    DWORD bytes = sizeof value;
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &bytes) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(value);
}

bool KeyExists(HKEY root, const std::wstring& key)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

void WriteValue(HKEY root, const std::wstring& key, const wchar_t* name, DWORD type,
                const void* data, DWORD bytes)
{
    HKEY created = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &created, nullptr),
        ERROR_SUCCESS)
        << "creating " << Narrow(key);
    EXPECT_EQ(RegSetValueExW(created, name, 0, type, static_cast<const BYTE*>(data), bytes),
              ERROR_SUCCESS);
    RegCloseKey(created);
}

void WriteText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& text,
               DWORD type)
{
    WriteValue(root, key, name, type, text.c_str(),
               static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// Failures are ignored, so deleting a key that is already absent is harmless.
void DeleteTree(HKEY root, const std::wstring& key)
{
    RegDeleteTreeW(root, key.c_str());
    RegDeleteKeyW(root, key.c_str());
}

// These are the machine's real keys, so running the tests removes any existing .mox association
// and the test file type.
void ResetClassesRoot()
{
    for (const CLSID* id : {&kHandlerClassId, &kPropertyHandlerClassId, &kThumbnailHandlerClassId})
        DeleteTree(HKEY_CLASSES_ROOT, L"CLSID\\" + ClassIdText(*id));
    DeleteTree(HKEY_LOCAL_MACHINE, kPropertyHandlersKey);
    DeleteTree(HKEY_CLASSES_ROOT, L".mox");
    DeleteTree(HKEY_CLASSES_ROOT, kTestProgId);
}

DWORD RunAndWait(const std::wstring& commandLine)
{
    std::wstring line = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The command line is passed as a writable copy. A process that cannot be started yields ~0u.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return ~0u;
    // The wait lasts at most two minutes. A process still running at that point reports
    // STILL_ACTIVE rather than 0, so callers see a failure.
    WaitForSingleObject(process.hProcess, 120000);
    DWORD code = ~0u;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

std::wstring Widen(const std::string& utf8)
{
    // An empty input makes the conversion return 0, which gives an empty string.
    const int units =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), units);
    return wide;
}

std::string Narrow(const std::wstring& wide)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), bytes,
                        nullptr, nullptr);
    return utf8;
}

std::string ReadFileBytes(const std::wstring& path)
{
    std::string bytes;
    if (std::FILE* file = _wfopen(path.c_str(), L"rb"))
    {
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
            bytes.append(chunk, n);
        std::fclose(file);
    }
    return bytes;
}

std::wstring FixturePath(const std::wstring& name)
{
    return ToBackslashes(Widen(MOX_TEST_FIXTURE_DIR)) + L"\\" + name;
}

std::wstring ExamplePath(const std::wstring& name)
{
    return ToBackslashes(Widen(MOX_EXAMPLES_DIR)) + L"\\" + name;
}

std::wstring SampleCopy(const std::wstring& sample)
{
    // Returns the target path even when the copy fails; the failure is recorded only as a test
    // failure.
    const std::wstring copy = WorkDir() + L"\\samples\\" + sample + L".mox";
    EXPECT_TRUE(CopyInto(FixturePath(sample + L".mox"), copy)) << Narrow(copy);
    return copy;
}

std::wstring WorkDir()
{
    const std::wstring dir = ToBackslashes(Widen(MOX_SHELLEXT_WORK_DIR));
    SHCreateDirectoryExW(nullptr, dir.c_str(), nullptr);
    return dir;
}

std::wstring HostDir()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    PathRemoveFileSpecW(path);
    return path;
}

bool CopyInto(const std::wstring& from, const std::wstring& to)
{
    std::wstring folder = to.substr(0, to.find_last_of(L'\\'));
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    // FALSE lets the copy overwrite an existing file. The destination folder is created first.
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != FALSE;
}

ComPtr<IDataObject> MakeDropData(const std::vector<std::wstring>& files, bool withDropList)
{
    ComPtr<IDataObject> data;
    *data.Put() = new DropData(files, withDropList);
    return data;
}

// Child processes inherit the environment variable, which tells them where to append their lines.
LaunchLog::LaunchLog() : path_(WorkDir() + L"\\launches.log")
{
    SetEnvironmentVariableW(L"MOX_LAUNCH_LOG", path_.c_str());
    Clear();
}

void LaunchLog::Clear()
{
    // A stand-in that has only just written may still hold the log for a moment (once, under
    // load, a case found the launches of earlier ones): wait until it is really gone.
    for (int attempt = 0; attempt < 250; ++attempt)
    {
        // Done once the file is deleted or no longer there. After 250 tries 20 ms apart (about
        // five seconds) the method gives up without reporting anything.
        if (DeleteFileW(path_.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND ||
            GetLastError() == ERROR_PATH_NOT_FOUND)
            return;
        Sleep(20);
    }
}

std::vector<Launch> LaunchLog::Read() const
{
    std::vector<Launch> launches;
    const std::wstring text = Widen(ReadFileBytes(path_));
    size_t start = 0;
    // Only lines ending in a newline count, so a partly written last line is ignored. Each line is
    // split at its first tab, and lines without a tab are skipped.
    for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
    {
        const std::wstring line = text.substr(start, end - start);
        const size_t tab = line.find(L'\t');
        if (tab != std::wstring::npos)
            launches.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return launches;
}

std::vector<Launch> LaunchLog::WaitFor(size_t count)
{
    // Returns a fresh read even after a timeout, so the result can hold fewer than count launches.
    WaitUntil([&] { return Read().size() >= count; });
    return Read();
}

void InstallStandIn(const std::wstring& programPath)
{
    ASSERT_TRUE(CopyInto(ToBackslashes(Widen(MOX_LAUNCH_RECORDER)), programPath))
        << Narrow(programPath);
}

void RemoveViewerInstallation()
{
    DeleteFileW((std::wstring(kDefaultViewerDir) + L"\\MOXRozevadurUI.exe").c_str());
    DeleteTree(HKEY_LOCAL_MACHINE, kInstallKey);
}

// Heap-allocated and shared with the watcher thread, so it stays valid until the destructor has
// joined that thread.
struct MessageBoxCloser::State
{
    std::wstring caption;
    std::mutex mutex;
    std::vector<std::wstring> texts;
    volatile LONG stop = 0;
};

MessageBoxCloser::MessageBoxCloser(std::wstring caption) : state_(new State)
{
    state_->caption = std::move(caption);
    thread_ = CreateThread(
        nullptr, 0,
        [](void* parameter) -> DWORD
        {
            auto* state = static_cast<State*>(parameter);
            while (!state->stop)
            {
                // Looks for a standard dialog with the given caption every 20 ms. It records the
                // dialog's message text, posts OK, then waits until the box is gone before looking
                // again, so each box is recorded once.
                if (HWND box = FindWindowW(L"#32770", state->caption.c_str()))
                {
                    // The message text is the static control with id 0xFFFF.
                    wchar_t text[512] = {};
                    GetDlgItemTextW(box, 0xFFFF, text, 512);
                    {
                        std::lock_guard lock(state->mutex);
                        state->texts.push_back(text);
                    }
                    PostMessageW(box, WM_COMMAND, IDOK, 0);
                    while (IsWindow(box) && !state->stop)
                        Sleep(20);
                }
                Sleep(20);
            }
            return 0;
        },
        state_, 0, nullptr);
}

MessageBoxCloser::~MessageBoxCloser()
{
    // The stop flag ends both loops; the state is deleted only after the thread has exited.
    InterlockedExchange(&state_->stop, 1);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    delete state_;
}

std::vector<std::wstring> MessageBoxCloser::Texts()
{
    std::lock_guard lock(state_->mutex);
    // Returns a copy taken under the lock, since the watcher may still be adding texts.
    return state_->texts;
}

// Dispatches the calling thread's messages at least once, even for a zero duration, sleeping 10 ms
// between rounds.
void PumpMessages(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    do
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    } while (std::chrono::steady_clock::now() < end);
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is checked before any time passes, and messages are pumped for 20 ms between
    // checks. Returns false once the limit passes with the condition still false.
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        PumpMessages(std::chrono::milliseconds(20));
    }
    return true;
}

std::wstring WindowText(HWND window)
{
    const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    // One extra character for the terminator. The final resize trims the string to what was
    // actually copied.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::wcslen(text.c_str()));
    return text;
}

HWND FindDialogWithControl(HWND root, int controlId, const wchar_t* controlClass)
{
    struct Search
    {
        int id;
        const wchar_t* className;
        HWND found;
    } search{controlId, controlClass, nullptr};
    // Searches all descendants of root and returns the parent of the first control with the given
    // id and class, or null if none matches.
    EnumChildWindows(
        root,
        [](HWND child, LPARAM parameter) -> BOOL
        {
            auto* s = reinterpret_cast<Search*>(parameter);
            wchar_t className[64] = {};
            GetClassNameW(child, className, 64);
            if (GetDlgCtrlID(child) == s->id && _wcsicmp(className, s->className) == 0)
            {
                s->found = GetParent(child);
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool SaveWindowPng(HWND window, const std::wstring& path)
{
    RECT rect{};
    if (!GetWindowRect(window, &rect))
        return false;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // Copies from the screen, so anything covering the window appears in the image.
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    SelectObject(memory, previous);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height requests rows from top to bottom, matching the PNG row order.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    const int rows = GetDIBits(memory, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (rows != height)
        return false;

    std::string raw;
    // Each row is a filter byte of 0 followed by three bytes per pixel, converted from the 32-bit
    // blue-green-red order.
    raw.reserve(static_cast<size_t>(height) * (1 + width * 3));
    for (int y = 0; y < height; ++y)
    {
        raw.push_back('\0');
        const unsigned char* row = pixels.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x)
        {
            raw.push_back(static_cast<char>(row[x * 4 + 2]));
            raw.push_back(static_cast<char>(row[x * 4 + 1]));
            raw.push_back(static_cast<char>(row[x * 4 + 0]));
        }
    }
    // compressBound gives the largest possible output size; the buffer is shrunk to the actual
    // size afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  6) != Z_OK)
        return false;
    packed.resize(packedSize);

    std::string header;
    // Width and height are written big-endian, as the IHDR chunk requires.
    for (const uLong value : {static_cast<uLong>(width), static_cast<uLong>(height)})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<char>((value >> shift) & 0xFF));
    header += std::string("\x08\x02\x00\x00\x00", 5);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", "");

    // The parent folder is created first. The result is true only when every byte was written and
    // the file closed without error.
    SHCreateDirectoryExW(nullptr, path.substr(0, path.find_last_of(L'\\')).c_str(), nullptr);
    std::FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file)
        return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && written;
}

std::wstring ScreenshotPath(const std::wstring& name)
{
    return ToBackslashes(Widen(MOX_SHELLEXT_SCREENSHOT_DIR)) + L"\\" + name + L".png";
}

std::wstring ExpectedReport(const std::wstring& sample)
{
    return Widen(ReadFileBytes(FixturePath(sample + L".report")));
}

// Records a failure and returns a null pointer if the class factory or the instance cannot be
// obtained.
ComPtr<IInitializeWithStream> NewStreamHandler(const CLSID& classId)
{
    ComPtr<IClassFactory> factory;
    ComPtr<IInitializeWithStream> handler;
    EXPECT_EQ(Dll().getClassObject(classId, IID_IClassFactory, factory.PutVoid()), S_OK);
    if (factory)
    {
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IInitializeWithStream, handler.PutVoid()),
                  S_OK);
    }
    return handler;
}

} // namespace shellext::test
