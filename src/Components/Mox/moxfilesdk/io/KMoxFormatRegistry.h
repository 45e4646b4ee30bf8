#pragma once
// Every file format the library can read or write, with its extension, description and the
// function that creates its reader or writer. A reader id (writer id) is the index of the
// entry in the reader (writer) list; entries are only ever appended.
//
// The built-in entries are registered by the constructor: readers "mox" (0, native), "dxf",
// "obj", "3ds", "dae"; writers MOX 2012 binary/ascii/encrypted (0-2, native), MOX 6.0
// binary/ascii/encrypted (3-5, native), "dxf", "obj", "dae". The native entries create
// their readers and writers through the factories that the reader and writer layers install
// (SetNativeReaderFactory / SetNativeWriterFactory); until then they create none.

#include "core/KString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace moxsdk_2012_0
{

class KMoxExporter;
class KMoxFileReader;
class KMoxFileWriter;
class KMoxImporter;
class KMoxIOSettings;
class KMoxObjectManager;

// localIndex is the entry's position within its registration call; id its registry id.
using KMoxReaderCreateFunction = KMoxFileReader* (*)(KMoxObjectManager& manager,
                                                     KMoxImporter& importer,
                                                     std::int32_t localIndex, std::int32_t id);
using KMoxWriterCreateFunction = KMoxFileWriter* (*)(KMoxObjectManager& manager,
                                                     KMoxExporter& exporter,
                                                     std::int32_t localIndex, std::int32_t id);
// Answers by kind (KMoxFormatInfoKind); index is the entry's position within the call.
using KMoxFormatInfoFunction = const void* (*)(std::int32_t kind, std::int32_t index);
// Adds the format's options to an I/O-settings tree.
using KMoxIOSettingsFunction = void (*)(KMoxIOSettings& settings);

namespace KMoxFormatInfoKind
{
inline constexpr std::int32_t Extensions = 0;          // const char* const[], null-terminated
inline constexpr std::int32_t Descriptions = 1;        // const char* const[], null-terminated
inline constexpr std::int32_t Versions = 2;            // writers: version names, or none
inline constexpr std::int32_t CompatibilityNotes = 3;  // writers: one per version, or none
inline constexpr std::int32_t VersionDisplayNames = 4; // writers: or none
inline constexpr std::int32_t NativeFormat = 0x4D58;   // const std::uint8_t*: 1 when native
} // namespace KMoxFormatInfoKind

// Export names of plug-in modules.
namespace KMoxFormatPluginExports
{
inline constexpr const char* CreateReader = "CreateReader";
inline constexpr const char* GetInfoReader = "GetInfoReader";
inline constexpr const char* CreateWriter = "CreateWriter";
inline constexpr const char* GetInfoWriter = "GetInfoWriter";
} // namespace KMoxFormatPluginExports

struct KMoxFormatRange
{
    std::int32_t firstId = -1;
    std::int32_t count = 0;
};

class KMoxFormatRegistry
{
public:
    KMoxFormatRegistry();
    ~KMoxFormatRegistry();
    KMoxFormatRegistry(const KMoxFormatRegistry&) = delete;
    KMoxFormatRegistry& operator=(const KMoxFormatRegistry&) = delete;

    // One entry per extension that the information function lists (kind 0), with the
    // description at the same position (kind 1). Texts are not copied: they must live as long
    // as the registry. Nothing is added without an information function; an entry without a
    // create function creates nothing.
    KMoxFormatRange RegisterReaders(KMoxReaderCreateFunction create, KMoxFormatInfoFunction info,
                                    KMoxIOSettingsFunction ioSettings = nullptr);
    KMoxFormatRange RegisterWriters(KMoxWriterCreateFunction create, KMoxFormatInfoFunction info,
                                    KMoxIOSettingsFunction ioSettings = nullptr);
    // Loads a plug-in module exporting "CreateReader" and "GetInfoReader" ("CreateWriter" and
    // "GetInfoWriter") and registers it; the module stays loaded as long as the registry.
    // Nothing is registered (and the module is let go) when an export is missing.
    KMoxFormatRange RegisterReaderModule(const std::string& utf8Path);
    KMoxFormatRange RegisterWriterModule(const std::string& utf8Path);

    // First entry whose extension (description) equals text without regard to case; -1.
    std::int32_t FindReaderByExtension(const char* text) const;
    std::int32_t FindWriterByExtension(const char* text) const;
    std::int32_t FindReaderByDescription(const char* text) const;
    std::int32_t FindWriterByDescription(const char* text) const;
    // The entry for the text after the file name's last "."; false (id untouched) without a
    // file name, without a "." or when no entry has that extension.
    bool DetectReaderFromFileName(const char* fileName, std::int32_t& id) const;
    bool DetectWriterFromFileName(const char* fileName, std::int32_t& id) const;

    // None for an id outside the list or an entry without a create function.
    KMoxFileReader* CreateReader(KMoxObjectManager& manager, KMoxImporter& importer,
                                 std::int32_t readerId) const;
    KMoxFileWriter* CreateWriter(KMoxObjectManager& manager, KMoxExporter& exporter,
                                 std::int32_t writerId) const;

    // False for an id outside the list.
    bool IsNativeReader(std::int32_t id) const noexcept;
    bool IsNativeWriter(std::int32_t id) const noexcept;
    bool IsBuiltInReader(std::int32_t id) const noexcept;
    bool IsBuiltInWriter(std::int32_t id) const noexcept;

    std::int32_t GetReaderCount() const noexcept;
    std::int32_t GetWriterCount() const noexcept;
    // None for an id outside the list.
    const char* GetReaderDescription(std::int32_t id) const noexcept;
    const char* GetWriterDescription(std::int32_t id) const noexcept;
    const char* GetReaderExtension(std::int32_t id) const noexcept;
    const char* GetWriterExtension(std::int32_t id) const noexcept;
    // The writer's null-terminated version names, or none.
    const char* const* GetWriterVersions(std::int32_t id) const noexcept;

    std::int32_t GetNativeReaderId() const noexcept { return nativeReaderId_; }
    std::int32_t GetNativeWriterId() const noexcept { return nativeWriterId_; }

    // Each entry's I/O-settings function, in registration order.
    void FillReaderOptions(KMoxIOSettings& settings) const;
    void FillWriterOptions(KMoxIOSettings& settings) const;

    // Process-wide: what the native entries call to make their readers and writers. The
    // writer factory is called only for local indexes 0 (binary), 1 (ASCII), 2 (encrypted).
    static void SetNativeReaderFactory(KMoxReaderCreateFunction factory) noexcept;
    static KMoxReaderCreateFunction GetNativeReaderFactory() noexcept;
    static void SetNativeWriterFactory(KMoxWriterCreateFunction factory) noexcept;
    static KMoxWriterCreateFunction GetNativeWriterFactory() noexcept;

private:
    struct ReaderEntry;
    struct WriterEntry;
    struct Module;

    template <class Entry, class Create>
    KMoxFormatRange RegisterEntries(std::vector<std::unique_ptr<Entry>>& entries, Create create,
                                    KMoxFormatInfoFunction info, KMoxIOSettingsFunction ioSettings);
    template <class Create>
    KMoxFormatRange
    RegisterModule(const std::string& utf8Path, const char* createExport, const char* infoExport,
                   KMoxFormatRange (KMoxFormatRegistry::*add)(Create, KMoxFormatInfoFunction,
                                                              KMoxIOSettingsFunction));

    const ReaderEntry* Reader(std::int32_t id) const noexcept;
    const WriterEntry* Writer(std::int32_t id) const noexcept;

    // Declared first so that the modules are unloaded after the entries pointing into them.
    std::vector<std::unique_ptr<Module>> modules_;
    std::vector<std::unique_ptr<ReaderEntry>> readers_;
    std::vector<std::unique_ptr<WriterEntry>> writers_;
    std::int32_t nativeReaderId_ = -1;
    std::int32_t nativeWriterId_ = -1;
    bool registeringBuiltIns_ = false;
};

} // namespace moxsdk_2012_0
