#pragma once
// The scene-file container: opens a binary or ASCII scene file, reads its header and header
// extension, lists its file sections and offers a cursor over the field tree of one section.

#include "container/KMoxFileError.h"
#include "container/KMoxProgressHook.h"
#include "container/KMoxStream.h"
#include "core/KMoxTimeStamp.h"
#include "core/KString.h"
#include "core/KTime.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace moxsdk_2012_0
{

class KMoxFileImpl;
class KMoxHeaderInfo;
class KMoxWriterIdentity;

// Access modes of a caller-supplied stream (OpenReadStream).
namespace KMoxStreamAccess
{
inline constexpr int ReadOnly = 0;
inline constexpr int Write = 1;
inline constexpr int Update = 2;
inline constexpr int WriteAlso = 3;
} // namespace KMoxStreamAccess

// How a password-protected file is written: the cost of the key derivation (Argon2id passes,
// memory, lanes) and the size of its enciphered chunks. The defaults suit files handed to
// others; readers refuse files beyond 8 passes, 128 MiB or four passes' work over 64 MiB.
struct KMoxEncryptionSettings
{
    std::uint32_t passes = 3;
    std::uint32_t memoryKiB = 64 * 1024;
    std::uint32_t lanes = 1;
    std::uint32_t chunkSize = 64 * 1024;
};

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
    // the other three refuse it. A password-protected file is always checked against the
    // password set with SetPassword (checkPassword is kept for callers that pass it): none or
    // another one fails with code 13 (WrongPassword), damage with code 0.
    [[nodiscard]] bool OpenRead(const KString& path, bool checkPassword = false,
                                bool openFirstSection = true, KMoxHeaderInfo* headerInfo = nullptr,
                                bool addIdentificationOnClose = false);
    // The memory stays the caller's and must outlive the opened file.
    [[nodiscard]] bool OpenReadMemory(const void* buffer, std::size_t length,
                                      bool checkPassword = false, bool openFirstSection = true,
                                      KMoxHeaderInfo* headerInfo = nullptr);
    // The stream stays the caller's and must outlive the opened file. accessMode is one of
    // KMoxStreamAccess; any other value fails.
    [[nodiscard]] bool OpenReadStream(KMoxStream* stream, int accessMode,
                                      bool checkPassword = false, bool openFirstSection = true,
                                      KMoxHeaderInfo* headerInfo = nullptr,
                                      bool addIdentificationOnClose = false);
    // OpenRead over a file the caller already holds open, without opening it again: the same
    // lenient rule and path facts as OpenRead. The stream stays the caller's; updateAccess
    // tells whether it was opened for update.
    [[nodiscard]] bool OpenReadOpened(KMoxStream* stream, const KString& path, bool updateAccess,
                                      bool checkPassword = false, bool openFirstSection = true,
                                      KMoxHeaderInfo* headerInfo = nullptr);
    // Opens "Project.txt", or else "Project.bin", in the given folder.
    [[nodiscard]] bool OpenReadProject(const KString& folder, bool checkPassword = false,
                                       bool openFirstSection = true,
                                       KMoxHeaderInfo* headerInfo = nullptr,
                                       bool addIdentificationOnClose = false);
    void Close();
    bool IsOpen() const;

    // File sections.
    [[nodiscard]] bool OpenSection(int index);
    void CloseSection();
    int SectionCount() const;
    int LastSectionIndex() const;
    int SectionVersion(int index) const;
    int CurrentSectionVersion() const;
    int CurrentSectionIndex() const;

    // The version the first bytes of a scene file state, before any open: 0 when they state
    // none. Its header extension may still restate it.
    static int StatedVersion(KMoxStream& stream);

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
    KMoxFileError LastError() const;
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
    // NextString as a view, for reading without a copy: of the file's bytes (valid until the
    // level is left) or, where the text must be rebuilt, of scratch.
    std::string_view NextStringView(std::string& scratch);
    bool NextBool();
    std::int16_t NextShort();
    std::int32_t NextInt();
    std::uint32_t NextUInt();
    std::int64_t NextInt64();
    float NextFloat();
    double NextDouble();
    KTime NextTime();
    // The bytes stay owned by the file until the level is left.
    std::span<const std::uint8_t> NextRaw();
    // False when there is no array value at the cursor. A damaged array gives true and no
    // elements. Elements stay owned by the file until the same value is read again or its level
    // is left; they are converted when stored as another kind.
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
    // ASCII: the element texts of the array at the cursor, as written. False, moving on, when
    // the value there is not an ASCII array; a damaged array gives true and no elements.
    bool NextArrayTexts(std::vector<std::string>& elements);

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
    // Read-only: OpenRead and OpenReadProject never open the file for update, so nothing is
    // ever written to it (no identification on close, no appended section).
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const;
    void SetArraysEnabled(bool enabled);
    bool IsArraysEnabled() const;
    void SetCompressArrays(bool compress);
    bool IsCompressingArrays() const;
    void SetCompressMinimum(int elements);
    int GetCompressMinimum() const;
    void SetCompressLevel(int level);
    int GetCompressLevel() const;
    void SetProgressHook(KMoxProgressHook* hook);
    // The password that opens and writes password-protected files; held in memory only and
    // wiped when replaced or when the file object goes.
    void SetPassword(std::string_view password);
    // False, changing nothing, for settings that readers would refuse.
    [[nodiscard]] bool SetEncryptionSettings(const KMoxEncryptionSettings& settings);
    // Plain bytes of a password-protected file deciphered since it was opened.
    std::uint64_t BytesDeciphered() const;
    KMoxProgressHook* GetProgressHook() const;
    int AsciiLineWidth() const;

    // Identification of the open binary section.
    const KMoxTimeStamp& CreationTimeStamp() const;
    const KString& NodeIdentifier() const;
    bool HasNodeIdentifier() const;

    // Writing. Create and CreateWithHeader close what is open first and take the creation time
    // from the clock; writer (may be none) decides the header extension's custom-writer flag.
    // A path whose extension is neither "mox" nor "tmp" gets ".mox" appended. An encrypted
    // file must be binary and needs a password (SetPassword); its first section and all after
    // it are enciphered. The version is mapped through SupportedWriteVersion; arrays are enabled
    // for 7.0 and later. Every write operation returns false once an error is pending.
    [[nodiscard]] bool Create(const KString& path, const KMoxWriterIdentity* writer, int version,
                              bool binary, bool encrypted = false);
    // Create, the "MOXHeaderExtension" field (moreHeaderFields, when given, adds fields at the
    // end of its block), then BeginSection.
    [[nodiscard]] bool
    CreateWithHeader(const KString& path, const KMoxWriterIdentity* writer, bool binary,
                     bool encrypted, const KMoxHeaderInfo* headerInfo,
                     const std::function<bool(KMoxFile&)>& moreHeaderFields = {});
    // Binary: starts a file section (ending the one open, if any) with its identification fields.
    bool BeginSection();
    static int SupportedWriteVersion(int version);
    bool IsWriting() const;

    bool BeginFieldWrite(std::string_view name);
    bool EndFieldWrite();
    bool BeginBlockWrite();
    bool EndBlockWrite();
    // ASCII only; binary files have no comments.
    bool WriteComment(std::string_view text);

    bool WriteChar(char value);
    bool WriteByte(std::int8_t value);
    bool WriteUByte(std::uint8_t value);
    bool WriteShort(std::int16_t value);
    bool WriteUShort(std::uint16_t value);
    bool WriteInt(std::int32_t value);
    bool WriteUInt(std::uint32_t value);
    bool WriteBool(bool value);
    bool WriteInt64(std::int64_t value);
    bool WriteUInt64(std::uint64_t value);
    bool WriteFloat(float value);
    bool WriteDouble(double value);
    // "Class::Name" is stored as the binary layout's object name.
    bool WriteString(const char* text);
    bool WriteString(std::string_view text);
    bool WriteString(const KString& text);
    bool WriteRaw(const void* bytes, std::int64_t length);
    bool WriteTime(KTime time);
    // count tuples of tupleSize elements, stride bytes apart (0: packed), as one array of
    // count * tupleSize elements. code, when not 0, replaces the kind's type code and must name
    // elements of the same size.
    bool WriteArray(int count, const bool* data, int tupleSize = 1, int stride = 0, char code = 0);
    bool WriteArray(int count, const std::int8_t* data, int tupleSize = 1, int stride = 0,
                    char code = 0);
    bool WriteArray(int count, const std::uint8_t* data, int tupleSize = 1, int stride = 0,
                    char code = 0);
    bool WriteArray(int count, const std::int16_t* data, int tupleSize = 1, int stride = 0,
                    char code = 0);
    bool WriteArray(int count, const std::uint16_t* data, int tupleSize = 1, int stride = 0,
                    char code = 0);
    bool WriteArray(int count, const std::int32_t* data, int tupleSize = 1, int stride = 0,
                    char code = 0);
    bool WriteArray(int count, const std::uint32_t* data, int tupleSize = 1, int stride = 0,
                    char code = 0);
    bool WriteArray(int count, const std::int64_t* data, int tupleSize = 1, int stride = 0,
                    char code = 0);
    bool WriteArray(int count, const std::uint64_t* data, int tupleSize = 1, int stride = 0,
                    char code = 0);
    bool WriteArray(int count, const float* data, int tupleSize = 1, int stride = 0, char code = 0);
    bool WriteArray(int count, const double* data, int tupleSize = 1, int stride = 0,
                    char code = 0);

    // A whole field with one value, or with the given floats or doubles.
    bool WriteCharField(std::string_view name, char value);
    bool WriteByteField(std::string_view name, std::int8_t value);
    bool WriteShortField(std::string_view name, std::int16_t value);
    bool WriteIntField(std::string_view name, std::int32_t value);
    bool WriteUIntField(std::string_view name, std::uint32_t value);
    bool WriteBoolField(std::string_view name, bool value);
    bool WriteInt64Field(std::string_view name, std::int64_t value);
    bool WriteFloatField(std::string_view name, float value);
    bool WriteDoubleField(std::string_view name, double value);
    bool WriteStringField(std::string_view name, std::string_view value);
    bool WriteRawField(std::string_view name, const void* bytes, std::int64_t length);
    bool WriteTimeField(std::string_view name, KTime value);
    bool WriteFloatsField(std::string_view name, std::span<const float> values);
    bool WriteDoublesField(std::string_view name, std::span<const double> values);
    bool WriteVectorField(std::string_view name, const std::array<float, 3>& value);
    bool WriteVectorField(std::string_view name, const std::array<float, 4>& value);
    bool WriteVectorField(std::string_view name, const std::array<double, 3>& value);
    bool WriteVectorField(std::string_view name, const std::array<double, 4>& value);

    // Adds a file section at the end of a binary, unencrypted file opened for update, with no
    // section open: its identification fields, whatever writeFields writes at its top level,
    // then its null record and footer. When anything fails (writeFields returning false or
    // storing an error, a write error, a full disk) the file is cut back to its original
    // length, the error is stored and false returned. On success the new section is the last
    // of SectionCount() and the error state is as it was before.
    [[nodiscard]] bool AppendSection(const std::function<bool(KMoxFile&)>& writeFields);

    // Replaces path (".mox" appended unless that is its extension) by the temporary file beside
    // it (same name, extension ".tmp") and removes the old companion folder (".mxd").
    [[nodiscard]] static bool CommitTemporaryFile(const KString& path,
                                                  KString* errorText = nullptr);

private:
    bool OpenWith(KMoxStream* stream, bool strict, bool checkPassword, bool openFirstSection,
                  KMoxHeaderInfo* headerInfo);
    template <typename T> bool NextArrayOf(std::span<const T>& elements);
    // Ends a file being written, or adds identification to an older one (Close).
    void FinishWrite();
    template <typename T>
    bool WriteArrayOf(int count, const T* data, int tupleSize, int stride, char code);
    template <typename Write> bool WriteFieldWith(std::string_view name, Write&& write);

    std::unique_ptr<KMoxFileImpl> impl_;
};

} // namespace moxsdk_2012_0
