/*
 * Keeps every readable and writable format as an entry in one of two append-only lists, where an
 * entry's index is its id. It turns ids, extensions, descriptions and file names into reader or
 * writer objects. Each registration call asks an information function for a null-terminated
 * extension list and the matching descriptions, then appends one entry per extension. All entries
 * from one call share that call's first id as baseId, so a create function later gets the entry's
 * position within its call as localIndex. The constructor registers the built-in formats in a
 * fixed order, which fixes their ids; a plug-in module that adds entries stays loaded while the
 * registry lives. Native MOX entries forward creation to process-wide factories held in atomics.
 */
#include "io/KMoxFormatRegistry.h"

#include "core/KString.h"
#include "io/KMoxNativeReaderOptions.h"
#include "platform/Platform.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <type_traits>

namespace moxsdk_2012_0
{

// One readable format. Its texts point into the information function's lists and are not owned;
// native and builtIn are 0/1 flags read by IsNativeReader and IsBuiltInReader.
struct KMoxFormatRegistry::ReaderEntry
{
    const char* extension = nullptr;
    const char* description = nullptr;
    KMoxReaderCreateFunction create = nullptr;
    KMoxIOSettingsFunction ioSettings = nullptr;
    // Id of the first entry added by the same registration call; CreateReader subtracts it from
    // the entry's id to give the create function its localIndex.
    std::int32_t baseId = 0;
    std::uint8_t native = 0;
    std::uint8_t builtIn = 0;
};

// Like ReaderEntry, plus the writer's null-terminated version names, as the information function
// answered them (kind Versions) for this entry's position.
struct KMoxFormatRegistry::WriterEntry
{
    const char* extension = nullptr;
    const char* description = nullptr;
    const char* const* versions = nullptr;
    KMoxWriterCreateFunction create = nullptr;
    KMoxIOSettingsFunction ioSettings = nullptr;
    std::int32_t baseId = 0;
    std::uint8_t native = 0;
    std::uint8_t builtIn = 0;
};

// Owns one loaded module handle and unloads it on destruction; copying is deleted so a handle is
// unloaded once. An entry's texts and functions can point into the module, so a Module must
// outlive those entries.
struct KMoxFormatRegistry::Module
{
    void* handle = nullptr;
    explicit Module(void* h) : handle(h) {}
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    ~Module() { platform::UnloadModule(handle); }
};

namespace
{

// Installed once by the first manager and read by every registry, on any thread.
std::atomic<KMoxReaderCreateFunction> gNativeReaderFactory{nullptr};
std::atomic<KMoxWriterCreateFunction> gNativeWriterFactory{nullptr};

// Its address is the NativeFormat answer; RegisterEntries copies the byte it points to into the
// entry's native flag.
constexpr std::uint8_t kNative = 1;

// A built-in format's information: lists indexed by kind, the native byte, and how many of
// its entries get the writer lists of kinds 2 to 4.
struct BuiltInInfo
{
    const char* const* extensions;
    const char* const* descriptions;
    const char* const* versions = nullptr;
    const char* const* notes = nullptr;
    const char* const* displayNames = nullptr;
    bool native = false;
};

// Shared answer for the built-in information functions. The lists for kinds 0 and 1 are the same
// for every index. Version, note and display-name lists are given only for positions 0 to 2, so a
// fourth entry of a writer call would get none. NativeFormat gives the same answer for every
// position, and any other kind gets null.
const void* Answer(const BuiltInInfo& info, std::int32_t kind, std::int32_t index)
{
    switch (kind)
    {
    case KMoxFormatInfoKind::Extensions:
        return info.extensions;
    case KMoxFormatInfoKind::Descriptions:
        return info.descriptions;
    case KMoxFormatInfoKind::Versions:
        return index >= 0 && index <= 2 ? info.versions : nullptr;
    case KMoxFormatInfoKind::CompatibilityNotes:
        return index >= 0 && index <= 2 ? info.notes : nullptr;
    case KMoxFormatInfoKind::VersionDisplayNames:
        return index >= 0 && index <= 2 ? info.displayNames : nullptr;
    case KMoxFormatInfoKind::NativeFormat:
        return info.native ? &kNative : nullptr;
    default:
        return nullptr;
    }
}

// Readers.
constexpr const char* kMoxReaderExtensions[] = {"mox", nullptr};
constexpr const char* kMoxReaderDescriptions[] = {"MOX (*.mox)", nullptr};
constexpr const char* kDxfExtensions[] = {"dxf", nullptr};
constexpr const char* kDxfDescriptions[] = {"AutoCAD DXF (*.dxf)", nullptr};
constexpr const char* kObjExtensions[] = {"obj", nullptr};
constexpr const char* kObjDescriptions[] = {"Alias OBJ (*.obj)", nullptr};
constexpr const char* k3dsExtensions[] = {"3ds", nullptr};
constexpr const char* k3dsDescriptions[] = {"3D Studio 3DS (*.3ds)", nullptr};
constexpr const char* kDaeExtensions[] = {"dae", nullptr};
constexpr const char* kDaeDescriptions[] = {"Collada DAE (*.dae)", nullptr};

// Reader information for the single native "mox" entry: it answers no version, note or
// display-name list for any position, and it marks the entry native.
const void* MoxReaderInfo(std::int32_t kind, std::int32_t index)
{
    static constexpr BuiltInInfo info{
        kMoxReaderExtensions, kMoxReaderDescriptions, nullptr, nullptr, nullptr, true};
    if (kind == KMoxFormatInfoKind::Versions || kind == KMoxFormatInfoKind::CompatibilityNotes ||
        kind == KMoxFormatInfoKind::VersionDisplayNames)
        return nullptr;
    return Answer(info, kind, index);
}

// Information for a non-native format, built from two null-terminated lists passed as reference
// template arguments; each pair of lists gets its own instantiation and static BuiltInInfo. With
// native left false, NativeFormat answers null and the entry's native flag stays 0.
template <const auto& Extensions, const auto& Descriptions>
const void* PlainInfo(std::int32_t kind, std::int32_t index)
{
    static constexpr BuiltInInfo info{Extensions, Descriptions};
    return Answer(info, kind, index);
}

// Create function of the native reader entry. It reads the factory at call time, so a factory
// installed after this registry was built is still used; it returns null while none is installed.
KMoxFileReader* CreateNativeReader(KMoxObjectManager& manager, KMoxImporter& importer,
                                   std::int32_t localIndex, std::int32_t id)
{
    const KMoxReaderCreateFunction factory = gNativeReaderFactory.load();
    return factory ? factory(manager, importer, localIndex, id) : nullptr;
}

// Writers.
constexpr const char* kMox7Extensions[] = {"mox", "mox", "mox", nullptr};
constexpr const char* kMox7Descriptions[] = {"MOX binary (*.mox)", "MOX ascii (*.mox)",
                                             "MOX encrypted (*.mox)", nullptr};
// One version list for the whole call: Answer hands it to positions 0 to 2, so the binary, ASCII
// and encrypted MOX 2012 writers share it.
constexpr const char* kMox7Versions[] = {"MOX201200", "MOX201100", nullptr};
constexpr const char* kMox7Notes[] = {
    "Exchanges scene files with the 2012 releases of Rozevadur and the MOX tools.",
    "Exchanges scene files with the 2011 releases of Rozevadur and the MOX tools.", nullptr};
constexpr const char* kMox7DisplayNames[] = {"MOX 2012", "MOX 2011", nullptr};

constexpr const char* kMox6Descriptions[] = {"MOX 6.0 binary (*.mox)", "MOX 6.0 ascii (*.mox)",
                                             "MOX 6.0 encrypted (*.mox)", nullptr};
constexpr const char* kMox6Versions[] = {"MOX201000", "MOX200900", "MOX200611", nullptr};
constexpr const char* kMox6Notes[] = {
    "Exchanges scene files with the 2010 releases of Rozevadur and the MOX tools.",
    "Exchanges scene files with the 2009 releases of Rozevadur and the MOX tools.",
    "Exchanges scene files with the 2006 and 2007 releases of Rozevadur and the MOX tools.",
    nullptr};
constexpr const char* kMox6DisplayNames[] = {"MOX 2010", "MOX 2009", "MOX 2006", nullptr};

const void* Mox7WriterInfo(std::int32_t kind, std::int32_t index)
{
    static constexpr BuiltInInfo info{kMox7Extensions, kMox7Descriptions, kMox7Versions,
                                      kMox7Notes,      kMox7DisplayNames, true};
    return Answer(info, kind, index);
}

// Reuses the MOX 2012 extension list, so the three MOX 6.0 writers also have the extension "mox".
// FindWriterByExtension("mox") therefore returns the first MOX 2012 entry, never one of these.
const void* Mox6WriterInfo(std::int32_t kind, std::int32_t index)
{
    static constexpr BuiltInInfo info{kMox7Extensions, kMox6Descriptions, kMox6Versions,
                                      kMox6Notes,      kMox6DisplayNames, true};
    return Answer(info, kind, index);
}

// Create function of every native writer entry. localIndex is the position within the registration
// call, so MOX 2012 ids 0 to 2 and MOX 6.0 ids 3 to 5 both arrive as 0 to 2. An index outside that
// range, or no installed factory, gives null.
KMoxFileWriter* CreateNativeWriter(KMoxObjectManager& manager, KMoxExporter& exporter,
                                   std::int32_t localIndex, std::int32_t id)
{
    const KMoxWriterCreateFunction factory = gNativeWriterFactory.load();
    if (!factory || localIndex < 0 || localIndex > 2)
        return nullptr;
    return factory(manager, exporter, localIndex, id);
}

// Linear scan for the first entry whose chosen field, given as a pointer to member, matches text
// through EqualsNoCase; null entries and null fields are skipped. A null text or no match gives
// -1, and for duplicate texts the lowest id wins.
template <class Entries, class Field>
std::int32_t FindByText(const Entries& entries, const char* text, Field field)
{
    if (!text)
        return -1;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i] && (*entries[i]).*field && text &&
            EqualsNoCase((*entries[i]).*field, text))
            return static_cast<std::int32_t>(i);
    return -1;
}

// Takes the text after the last "." in the whole name and lowers only ASCII A to Z; for example
// "Scene.MOX" gives "mox" and "a.tar.gz" gives "gz". A null or empty name, or one without a dot,
// gives false and leaves extension untouched; "name." gives true with an empty extension.
bool ExtensionOf(const char* fileName, std::string& extension)
{
    if (!fileName || !*fileName)
        return false;
    const std::string name(fileName);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    extension = name.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return true;
}

// Reads element index of a null-terminated const char* list with no bounds check; callers stop at
// the terminator.
const char* At(const void* list, std::int32_t index)
{
    return static_cast<const char* const*>(list)[index];
}

} // namespace

// The registration order fixes the built-in ids: readers mox 0, dxf 1, obj 2, 3ds 3, dae 4;
// writers MOX 2012 0 to 2, MOX 6.0 3 to 5, dxf 6, obj 7, dae 8. registeringBuiltIns_ is true only
// inside this constructor, so only these entries get the built-in flag.
KMoxFormatRegistry::KMoxFormatRegistry()
{
    registeringBuiltIns_ = true;
    // The native reader is the only built-in entry with an options function, so FillReaderOptions
    // calls AddNativeReaderOptions for it, and no built-in writer adds options.
    const KMoxFormatRange native =
        RegisterReaders(&CreateNativeReader, &MoxReaderInfo, &AddNativeReaderOptions);
    // nativeReaderId_ stays -1 unless the call added an entry.
    if (native.count > 0)
        nativeReaderId_ = native.firstId;
    // No reader or writer of these formats is part of this library: the entries exist so that
    // ids, detection and descriptions are right, and create nothing.
    RegisterReaders(nullptr, &PlainInfo<kDxfExtensions, kDxfDescriptions>);
    RegisterReaders(nullptr, &PlainInfo<kObjExtensions, kObjDescriptions>);
    RegisterReaders(nullptr, &PlainInfo<k3dsExtensions, k3dsDescriptions>);
    RegisterReaders(nullptr, &PlainInfo<kDaeExtensions, kDaeDescriptions>);

    // The native writer id is the first MOX 2012 entry, the binary one at local index 0.
    const KMoxFormatRange nativeWriters = RegisterWriters(&CreateNativeWriter, &Mox7WriterInfo);
    if (nativeWriters.count > 0)
        nativeWriterId_ = nativeWriters.firstId;
    RegisterWriters(&CreateNativeWriter, &Mox6WriterInfo);
    RegisterWriters(nullptr, &PlainInfo<kDxfExtensions, kDxfDescriptions>);
    RegisterWriters(nullptr, &PlainInfo<kObjExtensions, kObjDescriptions>);
    RegisterWriters(nullptr, &PlainInfo<kDaeExtensions, kDaeDescriptions>);
    // Cleared so that entries registered later, plug-in modules included, are not marked built-in.
    registeringBuiltIns_ = false;
}

KMoxFormatRegistry::~KMoxFormatRegistry() = default;

// Shared body of RegisterReaders and RegisterWriters. A null information function or a null
// extension list adds nothing and returns firstId -1, count 0. Otherwise the new entries take
// consecutive ids starting at the current list size, which is also their common baseId, so
// range.firstId equals baseId once one entry is added.
template <class Entry, class Create>
KMoxFormatRange KMoxFormatRegistry::RegisterEntries(std::vector<std::unique_ptr<Entry>>& entries,
                                                    Create create, KMoxFormatInfoFunction info,
                                                    KMoxIOSettingsFunction ioSettings)
{
    KMoxFormatRange range;
    if (!info)
        return range;
    const void* extensions = info(KMoxFormatInfoKind::Extensions, 0);
    const void* descriptions = info(KMoxFormatInfoKind::Descriptions, 0);
    if (!extensions)
        return range;
    const auto baseId = static_cast<std::int32_t>(entries.size());
    for (std::int32_t i = 0; At(extensions, i); ++i)
    {
        auto entry = std::make_unique<Entry>();
        entry->extension = At(extensions, i);
        entry->description = descriptions ? At(descriptions, i) : nullptr;
        // Only writer entries have a versions field; the compile-time branch keeps the reader
        // instantiation from naming it.
        if constexpr (std::is_same_v<Entry, WriterEntry>)
            entry->versions =
                static_cast<const char* const*>(info(KMoxFormatInfoKind::Versions, i));
        entry->create = create;
        entry->ioSettings = ioSettings;
        entry->baseId = baseId;
        // NativeFormat is asked for each position; a null answer leaves the entry non-native.
        const auto* native =
            static_cast<const std::uint8_t*>(info(KMoxFormatInfoKind::NativeFormat, i));
        entry->native = native ? *native : 0;
        entry->builtIn = registeringBuiltIns_ ? 1 : 0;
        entries.push_back(std::move(entry));
        if (range.firstId < 0)
            range.firstId = static_cast<std::int32_t>(entries.size() - 1);
        ++range.count;
        // Example: extensions {a, b, c} with descriptions {A}. Entry 0 gets A. Entry 1 reads the
        // terminator and clears the list. Entry 2 then gets null instead of reading past the list.
        if (descriptions && !At(descriptions, i))
            descriptions = nullptr; // a shorter description list ends there
    }
    return range;
}

KMoxFormatRange KMoxFormatRegistry::RegisterReaders(KMoxReaderCreateFunction create,
                                                    KMoxFormatInfoFunction info,
                                                    KMoxIOSettingsFunction ioSettings)
{
    return RegisterEntries(readers_, create, info, ioSettings);
}

KMoxFormatRange KMoxFormatRegistry::RegisterWriters(KMoxWriterCreateFunction create,
                                                    KMoxFormatInfoFunction info,
                                                    KMoxIOSettingsFunction ioSettings)
{
    return RegisterEntries(writers_, create, info, ioSettings);
}

// Loads the module, looks up its two exports and registers them through the member function add. A
// failed load, a missing export or a call that adds no entry gives an empty range, and the Module
// goes out of scope here, which unloads the handle. Module entries get no options function.
template <class Create>
KMoxFormatRange KMoxFormatRegistry::RegisterModule(
    const std::string& utf8Path, const char* createExport, const char* infoExport,
    KMoxFormatRange (KMoxFormatRegistry::*add)(Create, KMoxFormatInfoFunction,
                                               KMoxIOSettingsFunction))
{
    auto module = std::make_unique<Module>(platform::LoadModule(utf8Path));
    if (!module->handle)
        return {};
    auto create = reinterpret_cast<Create>(platform::ModuleSymbol(module->handle, createExport));
    auto info = reinterpret_cast<KMoxFormatInfoFunction>(
        platform::ModuleSymbol(module->handle, infoExport));
    if (!create || !info)
        return {};
    const KMoxFormatRange range = (this->*add)(create, info, nullptr);
    // Kept only once entries point into the module.
    if (range.count > 0)
        modules_.push_back(std::move(module));
    return range;
}

KMoxFormatRange KMoxFormatRegistry::RegisterReaderModule(const std::string& utf8Path)
{
    return RegisterModule(utf8Path, KMoxFormatPluginExports::CreateReader,
                          KMoxFormatPluginExports::GetInfoReader,
                          &KMoxFormatRegistry::RegisterReaders);
}

KMoxFormatRange KMoxFormatRegistry::RegisterWriterModule(const std::string& utf8Path)
{
    return RegisterModule(utf8Path, KMoxFormatPluginExports::CreateWriter,
                          KMoxFormatPluginExports::GetInfoWriter,
                          &KMoxFormatRegistry::RegisterWriters);
}

// Bounds-checked lookup shared by every id-taking method: negative or too-large ids give null,
// which the callers turn into null or false answers.
const KMoxFormatRegistry::ReaderEntry* KMoxFormatRegistry::Reader(std::int32_t id) const noexcept
{
    return id >= 0 && static_cast<std::size_t>(id) < readers_.size()
               ? readers_[static_cast<std::size_t>(id)].get()
               : nullptr;
}

const KMoxFormatRegistry::WriterEntry* KMoxFormatRegistry::Writer(std::int32_t id) const noexcept
{
    return id >= 0 && static_cast<std::size_t>(id) < writers_.size()
               ? writers_[static_cast<std::size_t>(id)].get()
               : nullptr;
}

std::int32_t KMoxFormatRegistry::FindReaderByExtension(const char* text) const
{
    return FindByText(readers_, text, &ReaderEntry::extension);
}

std::int32_t KMoxFormatRegistry::FindWriterByExtension(const char* text) const
{
    return FindByText(writers_, text, &WriterEntry::extension);
}

std::int32_t KMoxFormatRegistry::FindReaderByDescription(const char* text) const
{
    return FindByText(readers_, text, &ReaderEntry::description);
}

std::int32_t KMoxFormatRegistry::FindWriterByDescription(const char* text) const
{
    return FindByText(writers_, text, &WriterEntry::description);
}

// id is written only on success, so a caller can preset a fallback id. Duplicate extensions
// resolve to the lowest id; for example, any ".mox" file gives reader 0.
bool KMoxFormatRegistry::DetectReaderFromFileName(const char* fileName, std::int32_t& id) const
{
    std::string extension;
    if (!ExtensionOf(fileName, extension))
        return false;
    const std::int32_t found = FindReaderByExtension(extension.c_str());
    if (found < 0)
        return false;
    id = found;
    return true;
}

// For "x.mox" this gives writer 0, the MOX 2012 binary writer, since the ASCII, encrypted and MOX
// 6.0 entries share the extension.
bool KMoxFormatRegistry::DetectWriterFromFileName(const char* fileName, std::int32_t& id) const
{
    std::string extension;
    if (!ExtensionOf(fileName, extension))
        return false;
    const std::int32_t found = FindWriterByExtension(extension.c_str());
    if (found < 0)
        return false;
    id = found;
    return true;
}

// Passes localIndex as readerId minus baseId, along with the full id; for example, reader 0 of the
// constructor's native call gets localIndex 0. Built-in non-native entries have no create function
// and give null.
KMoxFileReader* KMoxFormatRegistry::CreateReader(KMoxObjectManager& manager, KMoxImporter& importer,
                                                 std::int32_t readerId) const
{
    const ReaderEntry* entry = Reader(readerId);
    if (!entry || !entry->create)
        return nullptr;
    return entry->create(manager, importer, readerId - entry->baseId, readerId);
}

// For example, writer 4 (MOX 6.0 ASCII) has baseId 3, so the create function gets localIndex 1 and
// id 4.
KMoxFileWriter* KMoxFormatRegistry::CreateWriter(KMoxObjectManager& manager, KMoxExporter& exporter,
                                                 std::int32_t writerId) const
{
    const WriterEntry* entry = Writer(writerId);
    if (!entry || !entry->create)
        return nullptr;
    return entry->create(manager, exporter, writerId - entry->baseId, writerId);
}

bool KMoxFormatRegistry::IsNativeReader(std::int32_t id) const noexcept
{
    const ReaderEntry* entry = Reader(id);
    return entry && entry->native != 0;
}

bool KMoxFormatRegistry::IsNativeWriter(std::int32_t id) const noexcept
{
    const WriterEntry* entry = Writer(id);
    return entry && entry->native != 0;
}

bool KMoxFormatRegistry::IsBuiltInReader(std::int32_t id) const noexcept
{
    const ReaderEntry* entry = Reader(id);
    return entry && entry->builtIn != 0;
}

bool KMoxFormatRegistry::IsBuiltInWriter(std::int32_t id) const noexcept
{
    const WriterEntry* entry = Writer(id);
    return entry && entry->builtIn != 0;
}

std::int32_t KMoxFormatRegistry::GetReaderCount() const noexcept
{
    return static_cast<std::int32_t>(readers_.size());
}

std::int32_t KMoxFormatRegistry::GetWriterCount() const noexcept
{
    return static_cast<std::int32_t>(writers_.size());
}

const char* KMoxFormatRegistry::GetReaderDescription(std::int32_t id) const noexcept
{
    const ReaderEntry* entry = Reader(id);
    return entry ? entry->description : nullptr;
}

const char* KMoxFormatRegistry::GetWriterDescription(std::int32_t id) const noexcept
{
    const WriterEntry* entry = Writer(id);
    return entry ? entry->description : nullptr;
}

const char* KMoxFormatRegistry::GetReaderExtension(std::int32_t id) const noexcept
{
    const ReaderEntry* entry = Reader(id);
    return entry ? entry->extension : nullptr;
}

const char* KMoxFormatRegistry::GetWriterExtension(std::int32_t id) const noexcept
{
    const WriterEntry* entry = Writer(id);
    return entry ? entry->extension : nullptr;
}

const char* const* KMoxFormatRegistry::GetWriterVersions(std::int32_t id) const noexcept
{
    const WriterEntry* entry = Writer(id);
    return entry ? entry->versions : nullptr;
}

// Calls each reader entry's options function on one settings tree in id order. A function shared
// by the several entries of one registration call runs once per entry.
void KMoxFormatRegistry::FillReaderOptions(KMoxIOSettings& settings) const
{
    for (const auto& entry : readers_)
        if (entry->ioSettings)
            entry->ioSettings(settings);
}

void KMoxFormatRegistry::FillWriterOptions(KMoxIOSettings& settings) const
{
    for (const auto& entry : writers_)
        if (entry->ioSettings)
            entry->ioSettings(settings);
}

// Process-wide and atomic: every registry's native entries see the new factory on their next
// create call, and null makes them create nothing again.
void KMoxFormatRegistry::SetNativeReaderFactory(KMoxReaderCreateFunction factory) noexcept
{
    gNativeReaderFactory = factory;
}

KMoxReaderCreateFunction KMoxFormatRegistry::GetNativeReaderFactory() noexcept
{
    return gNativeReaderFactory;
}

void KMoxFormatRegistry::SetNativeWriterFactory(KMoxWriterCreateFunction factory) noexcept
{
    gNativeWriterFactory = factory;
}

KMoxWriterCreateFunction KMoxFormatRegistry::GetNativeWriterFactory() noexcept
{
    return gNativeWriterFactory;
}

} // namespace moxsdk_2012_0
