/*
 * Writes small scene files for tests through KMoxFile, then patches their bytes so a test can hold
 * versions the writer does not emit. WriteScene and WriteBareScene write 7100 for any asked
 * version from 7000 up, 6100 from 6000 up and 5800 below that. Any other asked version goes to
 * StampVersion, which rewrites the header, the "MOXVersion" value and the footer of a binary file,
 * or the first line and the "MOXVersion" value of an ASCII file. The remaining Write helpers run
 * inside a Body and nest their field and block calls through Block. A gtest ASSERT that fails
 * inside any of these helpers returns only from that helper, so the calling test carries on unless
 * it checks for a fatal failure.
 */
#pragma once
// Small scene files for the reader and importer tests, written through the container's writing
// side. Versions that the writer does not produce are stamped into the written file
// afterwards (header and footer of a binary file, the first line of an ASCII file).

#include "MoxWriterTestSupport.h"

#include "container/KMoxFile.h"
#include "container/KMoxWriterIdentity.h"
#include "core/KMoxCameraResolution.h"
#include "core/KMoxHeaderInfo.h"
#include "core/KTime.h"
#include "io/KMoxImporter.h"
#include "io/KMoxObjectManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace moxtest
{

enum class Encoding
{
    Binary,
    Ascii,
};

inline const char* EncodingName(Encoding encoding)
{
    return encoding == Encoding::Binary ? "binary" : "ASCII";
}

// Lists both encodings, binary first, so a test can loop over each one.
constexpr Encoding kEncodings[] = {Encoding::Binary, Encoding::Ascii};

using Body = std::function<void(moxsdk_2012_0::KMoxFile&)>;

using ManagerPtr = moxsdk_2012_0::KMoxObjectManagerPtr;

// No null check is needed here, because std::unique_ptr only calls its deleter for a non-null
// pointer.
struct ImporterDeleter
{
    void operator()(moxsdk_2012_0::KMoxImporter* importer) const
    {
        importer->Destroy(false, false);
    }
};
using ImporterPtr = std::unique_ptr<moxsdk_2012_0::KMoxImporter, ImporterDeleter>;

// Writes the value least significant byte first, whatever the host's order; for example 7000
// (0x1B58) at offset 23 fills bytes 23 to 26 with 58 1B 00 00. bytes.at throws std::out_of_range
// if any of the four bytes lies past the end.
inline void PutU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + static_cast<std::size_t>(i)) =
            static_cast<std::uint8_t>(value >> (8 * i));
}

// Splits a version number into thousands, hundreds and the last two digits: 7100 gives "7.1.0",
// 5800 gives "5.8.0", and 7510 gives "7.5.10", because the last part is version % 100.
inline std::string VersionText(int version)
{
    return std::to_string(version / 1000) + "." + std::to_string(version % 1000 / 100) + "." +
           std::to_string(version % 100);
}

// Makes `version` the file's version and the version of its only section: the file header,
// the header extension's "MOXVersion" (which restates it) and, in binary files, the footer.
inline void StampVersion(const std::string& path, int version, Encoding encoding)
{
    std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    // A text copy of the same bytes, used only to search for the field in a binary file and
    // rewritten in place in an ASCII file.
    std::string text(bytes.begin(), bytes.end());
    const std::string field = "MOXVersion";
    // Only the first occurrence counts; when the name is absent, only the header and footer
    // (binary) or the first line (ASCII) change.
    const std::size_t at = text.find(field);
    if (encoding == Encoding::Binary)
    {
        // Offset 23 follows the 21-byte magic, the 0x1A byte and the byte-order byte, as
        // BinaryBuilder::Header lays them out. Versions below 6000 put 3000 here, while the
        // extension and the footer get the asked version, so asking for 5000 writes 3000 here and
        // 5000 in the footer.
        PutU32(bytes, 23, static_cast<std::uint32_t>(version >= 6000 ? version : 3000));
        if (at != std::string::npos)
        {
            // The name is followed directly by its first value's type code, so checking for 'I'
            // confirms that the next four bytes hold the int. Those bytes are then written least
            // significant first, which expects a little-endian file.
            ASSERT_EQ(bytes.at(at + field.size()), 'I');
            PutU32(bytes, at + field.size() + 1, static_cast<std::uint32_t>(version));
        }
        // Rounds the size down to a multiple of 16 and steps back 144 bytes to reach the footer
        // block. As BinaryBuilder::Footer writes that block, its first four bytes are the section
        // distance and the next four the version.
        const std::size_t footerBlock = bytes.size() / 16 * 16 - 144;
        PutU32(bytes, footerBlock + 4, static_cast<std::uint32_t>(version));
    }
    else
    {
        if (at != std::string::npos)
        {
            // Takes the first run of digits after the name. For example "MOXVersion: 7100" becomes
            // "MOXVersion: 7000"; in an ASCII file the digit count may change.
            const std::size_t valueStart = text.find_first_of("0123456789", at);
            const std::size_t valueEnd = text.find_first_not_of("0123456789", valueStart);
            text.replace(valueStart, valueEnd - valueStart, std::to_string(version));
        }
        const std::string line = "; MOX " + VersionText(version) + " project file";
        // Replaces everything before the first line break and keeps the break itself; for version
        // 7000 the new line reads "; MOX 7.0.0 project file".
        text = line + text.substr(text.find_first_of("\r\n"));
        bytes.assign(text.begin(), text.end());
    }
    WriteFileBytes(path, bytes);
}

// Answers IsNativeWriter with the flag it was built with; WriteScene passes !customWriter, so the
// default is a native writer.
class WriterIdentity final : public moxsdk_2012_0::KMoxWriterIdentity
{
public:
    explicit WriterIdentity(bool native) : native_(native) {}
    bool IsNativeWriter() const override { return native_; }

private:
    bool native_;
};

struct SceneOptions
{
    // With no arguments, this is a binary 7100 file from a native writer, with no extra header
    // fields and a default-constructed camera resolution.
    SceneOptions(int v = 7100, Encoding e = Encoding::Binary, bool custom = false, Body fields = {})
        : version(v), encoding(e), customWriter(custom), headerFields(std::move(fields))
    {
    }

    int version;
    Encoding encoding;
    bool customWriter;
    // Fields added at the end of the header extension's block.
    Body headerFields;
    // Written into the header extension when valid.
    moxsdk_2012_0::KMoxCameraResolution camera;
};

// A scene file with header extension and one section holding what body writes.
inline void WriteScene(const std::string& path, const SceneOptions& options, const Body& body)
{
    using namespace moxsdk_2012_0;
    // The version the writer actually produces: 7000 writes 7100, 6000 writes 6100, and 5000
    // writes 5800, each later stamped back to the asked version.
    const int written = options.version >= 7000 ? 7100 : options.version >= 6000 ? 6100 : 5800;
    KMoxHeaderInfo header;
    header.fileVersionToWrite = written;
    header.cameraResolution = options.camera;
    const WriterIdentity writer(!options.customWriter);
    const bool binary = options.encoding == Encoding::Binary;
    KMoxFile file;
    // Stays empty when there are no header fields; otherwise it wraps them and reports success. It
    // captures options by reference, so it may only be used during this call.
    std::function<bool(KMoxFile&)> more;
    if (options.headerFields)
        more = [&](KMoxFile& f)
        {
            options.headerFields(f);
            return true;
        };
    ASSERT_TRUE(file.CreateWithHeader(KString(path), &writer, binary, false, &header, more))
        << file.LastErrorText();
    // An empty body leaves a file with the header extension and an empty section.
    if (body)
        body(file);
    file.Close();
    ASSERT_EQ(file.LastError(), KMoxFileError::None) << file.LastErrorText();
    // Only versions the writer cannot produce itself are patched afterwards; 7100, 6100 and 5800
    // are left as written.
    if (written != options.version)
        StampVersion(path, options.version, options.encoding);
}

// A scene file without header extension: no creator, no creation time, no writer flags.
inline void WriteBareScene(const std::string& path, int version, Encoding encoding,
                           const Body& body)
{
    using namespace moxsdk_2012_0;
    const int written = version >= 7000 ? 7100 : version >= 6000 ? 6100 : 5800;
    const bool binary = encoding == Encoding::Binary;
    KMoxFile file;
    // Passing no writer identity and no header info is what keeps the header extension out of the
    // file.
    ASSERT_TRUE(file.Create(KString(path), nullptr, written, binary)) << file.LastErrorText();
    if (binary)
    {
        // Only the binary encoding opens the section explicitly here; an ASCII file goes straight
        // to the body.
        ASSERT_TRUE(file.BeginSection());
    }
    if (body)
        body(file);
    file.Close();
    ASSERT_EQ(file.LastError(), KMoxFileError::None) << file.LastErrorText();
    if (written != version)
        StampVersion(path, version, encoding);
}

// A field holding a block with what body writes.
inline void Block(moxsdk_2012_0::KMoxFile& f, const char* name, const Body& body)
{
    // The block is opened inside the field and closed before it, so the body's fields become
    // children of the field named name.
    f.BeginFieldWrite(name);
    f.BeginBlockWrite();
    body(f);
    f.EndBlockWrite();
    f.EndFieldWrite();
}

// One property-block entry: name, type name, label (left out of "Properties60" entries), flag
// letters, then the values; binaryData, when given, becomes the entry's block of "BinaryData"
// fields.
using EntryValue = std::variant<std::int32_t, float, double, std::string>;
struct Entry
{
    std::string name;
    std::string type;
    std::string label;
    std::string flags;
    std::vector<EntryValue> values;
    std::vector<std::string> binaryData;
};

enum class BlockKind
{
    Properties70,    // "P" entries with labels
    Properties70Old, // "Property" entries with labels, as version-6 writers kept them
    Properties60,    // "Property" entries without labels
};

inline void WritePropertyBlock(moxsdk_2012_0::KMoxFile& f, BlockKind kind,
                               const std::vector<Entry>& entries)
{
    const bool labels = kind != BlockKind::Properties60;
    // Properties70Old writes "Property" entries, with labels, inside a block still named
    // "Properties70"; only Properties60 changes the block name.
    const char* entryName = kind == BlockKind::Properties70 ? "P" : "Property";
    Block(f, kind == BlockKind::Properties60 ? "Properties60" : "Properties70",
          [&](moxsdk_2012_0::KMoxFile& b)
          {
              for (const Entry& e : entries)
              {
                  b.BeginFieldWrite(entryName);
                  b.WriteString(e.name);
                  b.WriteString(e.type);
                  if (labels)
                      b.WriteString(e.label);
                  b.WriteString(e.flags);
                  for (const EntryValue& v : e.values)
                  {
                      // Each value goes through the writer call for its alternative: int32_t to
                      // WriteInt, float to WriteFloat, double to WriteDouble, and std::string to
                      // WriteString.
                      std::visit(
                          [&](const auto& x)
                          {
                              using T = std::decay_t<decltype(x)>;
                              if constexpr (std::is_same_v<T, std::int32_t>)
                                  b.WriteInt(x);
                              else if constexpr (std::is_same_v<T, float>)
                                  b.WriteFloat(x);
                              else if constexpr (std::is_same_v<T, double>)
                                  b.WriteDouble(x);
                              else
                                  b.WriteString(x);
                          },
                          v);
                  }
                  // The nested block comes after all the values and inside the entry's field, with
                  // one raw "BinaryData" field per chunk in the given order.
                  if (!e.binaryData.empty())
                  {
                      b.BeginBlockWrite();
                      for (const std::string& chunk : e.binaryData)
                          b.WriteRawField("BinaryData", chunk.data(),
                                          static_cast<std::int64_t>(chunk.size()));
                      b.EndBlockWrite();
                  }
                  b.EndFieldWrite();
              }
          });
}

// Defaults for the written "GlobalSettings" entries; a test changes only the fields it checks.
struct GlobalSettingsValues
{
    int upAxis = 1;
    int upAxisSign = 1;
    int frontAxis = 2;
    int frontAxisSign = 1;
    int coordAxis = 0;
    int coordAxisSign = 1;
    double unitScaleFactor = 1.0;
    int timeMode = 0;
};

// The "GlobalSettings" object as version-7 ("P" in "Properties70") or version-6 ("Property"
// in "Properties60") writers store it.
inline void WriteGlobalSettings(moxsdk_2012_0::KMoxFile& f, const GlobalSettingsValues& v,
                                bool version6 = false)
{
    // Every entry has empty flags, exactly one value and no binary data; in version-6 form its
    // label is blanked as well, although Properties60 leaves labels out anyway.
    const auto entry = [&](const char* name, const char* type, const char* label, EntryValue value)
    { return Entry{name, type, version6 ? "" : label, "", {std::move(value)}, {}}; };
    Block(f, "GlobalSettings",
          [&](moxsdk_2012_0::KMoxFile& b)
          {
              b.WriteIntField("Version", 1000);
              WritePropertyBlock(
                  b, version6 ? BlockKind::Properties60 : BlockKind::Properties70,
                  {
                      entry("UpAxis", "int", "Integer", v.upAxis),
                      entry("UpAxisSign", "int", "Integer", v.upAxisSign),
                      entry("FrontAxis", "int", "Integer", v.frontAxis),
                      entry("FrontAxisSign", "int", "Integer", v.frontAxisSign),
                      entry("CoordAxis", "int", "Integer", v.coordAxis),
                      entry("CoordAxisSign", "int", "Integer", v.coordAxisSign),
                      entry("UnitScaleFactor", "double", "Number", v.unitScaleFactor),
                      entry("TimeMode", "enum", "", v.timeMode),
                  });
          });
}

// Writes Version 100, then one "ObjectType" field per pair, holding the name and a block with its
// "Count". Pairs are written in the given order, and duplicates are written as given.
inline void WriteDefinitions(moxsdk_2012_0::KMoxFile& f,
                             const std::vector<std::pair<std::string, int>>& items)
{
    Block(f, "Definitions",
          [&](moxsdk_2012_0::KMoxFile& d)
          {
              d.WriteIntField("Version", 100);
              for (const auto& [name, count] : items)
              {
                  d.BeginFieldWrite("ObjectType");
                  d.WriteString(name);
                  d.BeginBlockWrite();
                  d.WriteIntField("Count", count);
                  d.EndBlockWrite();
                  d.EndFieldWrite();
              }
          });
}

struct TakeData
{
    std::string name;
    std::string comments;
    std::optional<std::string> fileName;
    // Both times default to zero, so a take without explicit times has an empty local range.
    moxsdk_2012_0::KTime localStart = moxsdk_2012_0::KTime(0);
    moxsdk_2012_0::KTime localStop = moxsdk_2012_0::KTime(0);
};

inline void WriteTakeDetails(moxsdk_2012_0::KMoxFile& f, const TakeData& take)
{
    // "Comments" is left out when empty; "ReferenceTime" below repeats the local start and stop
    // times.
    if (!take.comments.empty())
        f.WriteStringField("Comments", take.comments);
    f.BeginFieldWrite("LocalTime");
    f.WriteTime(take.localStart);
    f.WriteTime(take.localStop);
    f.EndFieldWrite();
    f.BeginFieldWrite("ReferenceTime");
    f.WriteTime(take.localStart);
    f.WriteTime(take.localStop);
    f.EndFieldWrite();
}

// "Takes" with "Current" (when given) and one "Take" per TakeData entry.
inline void WriteTakes(moxsdk_2012_0::KMoxFile& f, const std::optional<std::string>& current,
                       const std::vector<TakeData>& takes)
{
    Block(f, "Takes",
          [&](moxsdk_2012_0::KMoxFile& t)
          {
              t.WriteIntField("Version", 101);
              // "Current" is written as given and is not checked against the names of the takes
              // that follow.
              if (current)
                  t.WriteStringField("Current", *current);
              for (const TakeData& take : takes)
              {
                  t.BeginFieldWrite("Take");
                  t.WriteString(take.name);
                  t.BeginBlockWrite();
                  if (take.fileName)
                      t.WriteStringField("FileName", *take.fileName);
                  WriteTakeDetails(t, take);
                  t.EndBlockWrite();
                  t.EndFieldWrite();
              }
          });
}

struct SummaryCounts
{
    int model = 0;
    int device = 0;
    int character = 0;
    int actor = 0;
    int constraint = 0;
    int media = 0;
};

// A "Summary" field as version-5/6 files carry it.
inline void WriteSummary(moxsdk_2012_0::KMoxFile& f, const SummaryCounts& counts,
                         const std::vector<TakeData>& takes)
{
    // Nests "ContentCount", with one count per kind, and then a "Takes" block that has no
    // "Current" field.
    Block(f, "Summary",
          [&](moxsdk_2012_0::KMoxFile& s)
          {
              s.WriteIntField("Version", 100);
              Block(s, "ContentCount",
                    [&](moxsdk_2012_0::KMoxFile& c)
                    {
                        c.WriteIntField("Version", 100);
                        c.WriteIntField("Model", counts.model);
                        c.WriteIntField("Device", counts.device);
                        c.WriteIntField("Character", counts.character);
                        c.WriteIntField("Actor", counts.actor);
                        c.WriteIntField("Constraint", counts.constraint);
                        c.WriteIntField("Media", counts.media);
                    });
              WriteTakes(s, std::nullopt, takes);
          });
}

} // namespace moxtest
