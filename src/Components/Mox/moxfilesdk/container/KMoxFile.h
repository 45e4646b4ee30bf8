#pragma once
// The scene-file container: opens a binary or ASCII scene file, reads its header and header
// extension, lists its file sections and offers a cursor over the field tree of one section.

#include "container/KMoxFileError.h"
#include "container/KMoxProgressHook.h"
#include "container/KMoxStream.h"
#include "core/KMoxTimeStamp.h"
#include "core/KString.h"
#include "core/KTime.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace moxsdk_2012_0
{

class KMoxFileImpl;
class KMoxHeaderInfo;

// Access modes of a caller-supplied stream (OpenReadStream).
namespace KMoxStreamAccess
{
inline constexpr int ReadOnly = 0;
inline constexpr int Write = 1;
inline constexpr int Update = 2;
inline constexpr int WriteAlso = 3;
} // namespace KMoxStreamAccess

class KMoxFile
{
public:
    KMoxFile();
    ~KMoxFile();
    KMoxFile(const KMoxFile&) = delete;
    KMoxFile& operator=(const KMoxFile&) = delete;
    KMoxFile(KMoxFile&&) noexcept;
    KMoxFile& operator=(KMoxFile&&) noexcept;

    // Opening. Each closes what is open first. headerInfo, when given, receives the header
    // extension. A file opened for update gets identification fields appended when it is
    // closed only when addIdentificationOnClose asks for it.
    // OpenRead reads a file that has content but no recognised header as ASCII of version 1000;
    // the other three refuse it.
    bool OpenRead(const KString& path, bool checkPassword = false, bool openFirstSection = true,
                  KMoxHeaderInfo* headerInfo = nullptr, bool addIdentificationOnClose = false);
    // The memory stays the caller's and must outlive the opened file.
    bool OpenReadMemory(const void* buffer, std::size_t length, bool checkPassword = false,
                        bool openFirstSection = true, KMoxHeaderInfo* headerInfo = nullptr);
    // The stream stays the caller's and must outlive the opened file. accessMode is one of
    // KMoxStreamAccess; any other value fails.
    bool OpenReadStream(KMoxStream* stream, int accessMode, bool checkPassword = false,
                        bool openFirstSection = true, KMoxHeaderInfo* headerInfo = nullptr,
                        bool addIdentificationOnClose = false);
    // Opens "Project.txt", or else "Project.bin", in the given folder.
    bool OpenReadProject(const KString& folder, bool checkPassword = false,
                         bool openFirstSection = true, KMoxHeaderInfo* headerInfo = nullptr,
                         bool addIdentificationOnClose = false);
    void Close();
    bool IsOpen() const;

    // File sections.
    bool OpenSection(int index);
    void CloseSection();
    int SectionCount() const;
    int LastSectionIndex() const;
    int SectionVersion(int index) const;
    int CurrentSectionVersion() const;
    int CurrentSectionIndex() const;

    // File facts.
    int FileVersion() const;
    bool IsBinary() const;
    bool IsBigEndian() const;
    bool IsEncrypted() const;
    // Version 2000 or later.
    bool IsNewFormat() const;
    // Opened for reading and writing rather than read-only.
    bool IsUpdateAccess() const;
    const KString& FullPath() const;
    const KString& Directory() const;
    const KString& FileName() const;
    int LastErrorCode() const;
    const KString& LastErrorText() const;

    // Cursor over the current level of the open section.
    bool BeginField(std::string_view name);
    bool BeginFieldAt(int fieldIndex, int instanceIndex);
    void EndField();
    int FieldInstanceCount(std::string_view name) const;
    int FieldCount() const;
    // Name and instance count of a field by position (fields in first-seen order).
    KString FieldName(int fieldIndex) const;
    int FieldInstanceCountAt(int fieldIndex) const;
    int ValueCount() const;
    char ValueType() const;
    // ASCII: the value at the cursor was written between double quotes.
    bool IsValueQuoted() const;

    char NextChar();
    KString NextString();
    bool NextBool();
    std::int16_t NextShort();
    std::int32_t NextInt();
    std::uint32_t NextUInt();
    std::int64_t NextInt64();
    float NextFloat();
    double NextDouble();
    KTime NextTime();
    // The bytes stay owned by the file until the level is left (ASCII: until the next raw or
    // array read from the same field instance).
    std::span<const std::uint8_t> NextRaw();
    // False when there is no array value at the cursor. A damaged array gives true and no
    // elements. Elements stay owned by the file until the next array read from the same field
    // instance or until its level is left; they are converted when stored as another kind.
    bool NextArray(std::span<const bool>& elements);
    bool NextArray(std::span<const std::int8_t>& elements);
    bool NextArray(std::span<const std::uint8_t>& elements);
    bool NextArray(std::span<const std::int16_t>& elements);
    bool NextArray(std::span<const std::uint16_t>& elements);
    bool NextArray(std::span<const std::int32_t>& elements);
    bool NextArray(std::span<const std::uint32_t>& elements);
    bool NextArray(std::span<const std::int64_t>& elements);
    bool NextArray(std::span<const std::uint64_t>& elements);
    bool NextArray(std::span<const float>& elements);
    bool NextArray(std::span<const double>& elements);

    // One value of the named field, or the default when the field is absent or used up.
    std::int32_t ReadIntField(std::string_view name, std::int32_t defaultValue);
    bool ReadBoolField(std::string_view name, bool defaultValue);
    double ReadDoubleField(std::string_view name, double defaultValue);
    KString ReadStringField(std::string_view name, const KString& defaultValue = KString());
    char ReadCharField(std::string_view name, char defaultValue);
    std::int64_t ReadInt64Field(std::string_view name, std::int64_t defaultValue);
    float ReadFloatField(std::string_view name, float defaultValue);
    KTime ReadTimeField(std::string_view name, KTime defaultValue);

    bool HasBlock() const;
    bool EnterBlock();
    void LeaveBlock();
    void RewindLevel();
    // Number of blocks entered below the section's top level.
    int LevelDepth() const;

    // Settings, kept across Close.
    void SetArraysEnabled(bool enabled);
    bool IsArraysEnabled() const;
    void SetCompressArrays(bool compress);
    bool IsCompressingArrays() const;
    void SetCompressMinimum(int elements);
    int GetCompressMinimum() const;
    void SetCompressLevel(int level);
    int GetCompressLevel() const;
    void SetProgressHook(KMoxProgressHook* hook);
    KMoxProgressHook* GetProgressHook() const;
    int AsciiLineWidth() const;

    // Identification of the open binary section.
    const KMoxTimeStamp& CreationTimeStamp() const;
    const KString& NodeIdentifier() const;
    bool HasNodeIdentifier() const;

private:
    bool OpenWith(KMoxStream* stream, bool strict, bool checkPassword, bool openFirstSection,
                  KMoxHeaderInfo* headerInfo);
    template <typename T> bool NextArrayOf(std::span<const T>& elements);

    std::unique_ptr<KMoxFileImpl> impl_;
};

} // namespace moxsdk_2012_0
