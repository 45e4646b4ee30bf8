// Writes the seed corpora of the importer, ASCII tokenizer and time/property targets with the
// library's own writer: FuzzSeeds <corpus folder> (one sub-folder per target). The corpora are
// kept in the repository; run this again only when the writer's output should change them.

#include "container/internal/KMoxAsciiLevelCollector.h"
#include "container/KMoxFile.h"
#include "container/KMoxMemoryStream.h"
#include "core/KMoxHeaderInfo.h"
#include "core/KTime.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace moxsdk_2012_0;
namespace fs = std::filesystem;

namespace
{

using Bytes = std::vector<std::uint8_t>;
using Body = std::function<void(KMoxFile&)>;

// Reads the whole file into a vector. A file that cannot be opened yields an empty vector.
Bytes ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Truncates any existing file before writing. The temporary stream closes it at the end of the
// statement.
void WriteBytes(const fs::path& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Writes a field named name that holds only a nested block filled by body. The begin and end calls
// are nested in reverse order so that the block closes before its field.
void Block(KMoxFile& f, const char* name, const Body& body)
{
    f.BeginFieldWrite(name);
    f.BeginBlockWrite();
    body(f);
    f.EndBlockWrite();
    f.EndFieldWrite();
}

// Stores the value little-endian over four bytes. For example, 7000 (0x1B58) becomes 58 1B 00 00.
// bytes.at throws std::out_of_range when any of the four offsets lies past the end.
void PutU32(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + static_cast<std::size_t>(i)) =
            static_cast<std::uint8_t>(value >> (8 * i));
}

// The writer knows 5.8, 6.1 and 7.1; other versions are stamped into the header, the header
// extension's "MOXVersion" and the footer afterwards.
void StampBinaryVersion(Bytes& bytes, int version)
{
    // A string copy of the bytes lets std::string::find locate the first "MOXVersion" name.
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t at = text.find("MOXVersion");
    PutU32(bytes, 23, static_cast<std::uint32_t>(version));
    // The extension's version is written 11 bytes past the start of the first "MOXVersion" found.
    PutU32(bytes, at + 11, static_cast<std::uint32_t>(version));
    // The footer offset is taken from the file size rounded down to a multiple of 16. For example,
    // a 1000-byte file gives 992 - 144 + 4 = 852.
    PutU32(bytes, bytes.size() / 16 * 16 - 144 + 4, static_cast<std::uint32_t>(version));
}

// Writes one scene to the scratch path through KMoxFile and returns the bytes read back from it.
// The requested version is mapped to one the writer knows: 7000 and above to 7100, 6000 and above
// to 6100, anything else to 5800.
Bytes WriteScene(const fs::path& scratch, int version, bool binary, const Body& header,
                 const Body& body)
{
    KMoxHeaderInfo info;
    info.fileVersionToWrite = version >= 7000 ? 7100 : version >= 6000 ? 6100 : 5800;
    info.cameraResolution.valid = 1;
    info.cameraResolution.cameraName = "Producer Perspective";
    info.cameraResolution.resolutionMode = "Custom";
    info.cameraResolution.width = 640;
    info.cameraResolution.height = 480;
    // More stays empty when no header body is given. Otherwise it runs header and reports success.
    std::function<bool(KMoxFile&)> more;
    if (header)
        more = [&](KMoxFile& f)
        {
            header(f);
            return true;
        };
    {
        KMoxFile file;
        file.SetCompressMinimum(4);
        // A failed create only prints a message. The body still runs and the scratch file is still
        // read.
        if (!file.CreateWithHeader(KString(scratch.string()), nullptr, binary, false, &info, more))
            std::fprintf(stderr, "cannot write %s\n", scratch.string().c_str());
        body(file);
    }
    Bytes bytes = ReadBytes(scratch);
    // Only binary output is restamped, and only when the requested version differs from the
    // written one. For example, 7000 is written as 7100 and then stamped back to 7000.
    if (binary && version != info.fileVersionToWrite)
        StampBinaryVersion(bytes, version);
    return bytes;
}

// Writes a "SceneInfo" field with two string values and a block. The block holds type and version
// fields, a "MetaData" block, and a "Properties70" block with a single "P" entry of five strings,
// the fourth one empty.
void SceneInfo(KMoxFile& f)
{
    f.BeginFieldWrite("SceneInfo");
    f.WriteString("SceneInfo::GlobalInfo");
    f.WriteString("UserData");
    f.BeginBlockWrite();
    f.WriteStringField("Type", "UserData");
    f.WriteIntField("Version", 100);
    Block(f, "MetaData",
          [](KMoxFile& m)
          {
              m.WriteIntField("Version", 100);
              m.WriteStringField("Title", "Seed");
              m.WriteStringField("Author", "Fuzz");
          });
    Block(f, "Properties70",
          [](KMoxFile& p)
          {
              p.BeginFieldWrite("P");
              p.WriteString("DocumentUrl");
              p.WriteString("KString");
              p.WriteString("Url");
              p.WriteString("");
              p.WriteString("seed.mox");
              p.EndFieldWrite();
          });
    f.EndBlockWrite();
    f.EndFieldWrite();
}

// One property-block entry.
struct Entry
{
    const char* name;
    const char* type;
    const char* label;
    const char* flags;
    // When values is null, the entry carries only its strings.
    std::function<void(KMoxFile&)> values;
};

// In the version-6 dialect, the block is named "Properties60", its entries are named "Property",
// and the label string is left out. Each entry is then name, type, flags and its values.
void Properties(KMoxFile& f, bool version6, const std::vector<Entry>& entries)
{
    Block(f, version6 ? "Properties60" : "Properties70",
          [&](KMoxFile& b)
          {
              for (const Entry& e : entries)
              {
                  b.BeginFieldWrite(version6 ? "Property" : "P");
                  b.WriteString(e.name);
                  b.WriteString(e.type);
                  if (!version6)
                      b.WriteString(e.label);
                  b.WriteString(e.flags);
                  if (e.values)
                      e.values(b);
                  b.EndFieldWrite();
              }
          });
}

void GlobalSettings(KMoxFile& f, bool version6)
{
    // Given v, the helper returns a writer that stores that one int as a value.
    const auto i = [](int v) { return [v](KMoxFile& b) { b.WriteInt(v); }; };
    Block(f, "GlobalSettings",
          [&](KMoxFile& g)
          {
              g.WriteIntField("Version", 1000);
              Properties(g, version6,
                         {{"UpAxis", "int", "Integer", "", i(2)},
                          {"UpAxisSign", "int", "Integer", "", i(1)},
                          {"FrontAxis", "int", "Integer", "", i(1)},
                          {"CoordAxis", "int", "Integer", "", i(0)},
                          {"UnitScaleFactor", "double", "Number", "",
                           [](KMoxFile& b) { b.WriteDouble(2.54); }},
                          {"TimeMode", "enum", "", "", i(11)},
                          {"TimeSpanStop", "KTime", "Time", "",
                           [](KMoxFile& b) { b.WriteInt64(46186158000); }}});
          });
}

// Writes a versioned "Definitions" block with three "ObjectType" fields, each holding a nested
// block with a count of 2.
void Definitions(KMoxFile& f)
{
    Block(f, "Definitions",
          [](KMoxFile& d)
          {
              d.WriteIntField("Version", 100);
              for (const char* name : {"Model", "Material", "Character"})
              {
                  d.BeginFieldWrite("ObjectType");
                  d.WriteString(name);
                  d.BeginBlockWrite();
                  d.WriteIntField("Count", 2);
                  d.EndBlockWrite();
                  d.EndFieldWrite();
              }
          });
}

// Writes two takes, "Walk" and "Run", each with a comment and a "LocalTime" field of two time
// values. "Current" naming "Walk" is written only when withCurrent is set.
void Takes(KMoxFile& f, bool withCurrent)
{
    Block(f, "Takes",
          [&](KMoxFile& t)
          {
              t.WriteIntField("Version", 101);
              if (withCurrent)
                  t.WriteStringField("Current", "Walk");
              for (const char* name : {"Walk", "Run"})
              {
                  t.BeginFieldWrite("Take");
                  t.WriteString(name);
                  t.BeginBlockWrite();
                  t.WriteStringField("Comments", "seed take");
                  t.BeginFieldWrite("LocalTime");
                  t.WriteTime(KTime(0));
                  t.WriteTime(KTime(46186158000));
                  t.EndFieldWrite();
                  t.EndBlockWrite();
                  t.EndFieldWrite();
              }
          });
}

// Writes a "Summary" block that nests a content count, SceneInfo and the takes list with its
// current take.
void Summary(KMoxFile& f)
{
    Block(f, "Summary",
          [](KMoxFile& s)
          {
              s.WriteIntField("Version", 101);
              s.WriteBoolField("Template", false);
              Block(s, "ContentCount",
                    [](KMoxFile& c)
                    {
                        c.WriteIntField("Version", 100);
                        c.WriteIntField("Model", 3);
                        c.WriteIntField("Media", 1);
                    });
              SceneInfo(s);
              Takes(s, true);
          });
}

// Writes GlobalSettings either at the top level or inside an "Objects" block. The "Model" field
// carries one string and no block.
void Scene7(KMoxFile& f, bool globalSettingsInObjects)
{
    Definitions(f);
    if (globalSettingsInObjects)
        Block(f, "Objects", [](KMoxFile& o) { GlobalSettings(o, false); });
    else
        GlobalSettings(f, false);
    f.BeginFieldWrite("Model");
    f.WriteString("Model::~moxexport~Cube");
    f.EndFieldWrite();
    Takes(f, true);
}

// In this dialect, GlobalSettings always sits inside "Objects". The takes have no "Current", and
// the summary is optional.
void Scene6(KMoxFile& f, bool withSummary)
{
    Definitions(f);
    Block(f, "Objects", [](KMoxFile& o) { GlobalSettings(o, true); });
    Takes(f, false);
    if (withSummary)
        Summary(f);
}

// Every type name the property blocks know, with values as writers store them.
void PropertyObject(KMoxFile& f, bool version6)
{
    // Given a list of doubles, this helper returns a writer that stores every one of them in
    // order. The helper s does the same for a single string.
    const auto d = [](std::initializer_list<double> v)
    {
        return [v](KMoxFile& b)
        {
            for (double x : v)
                b.WriteDouble(x);
        };
    };
    const auto s = [](const char* text) { return [text](KMoxFile& b) { b.WriteString(text); }; };
    Block(f, "Object",
          [&](KMoxFile& o)
          {
              // "Link" and "Custom" have null values, so they are written with strings only.
              // "Custom|Inner" follows "Custom" in the same block.
              Properties(
                  o, version6,
                  {{"Flag", "bool", "", "A", [](KMoxFile& b) { b.WriteInt(1); }},
                   {"Count", "int", "Integer", "AU", [](KMoxFile& b) { b.WriteInt(-7); }},
                   {"Big", "ULongLong", "", "", [](KMoxFile& b) { b.WriteInt64(-1); }},
                   {"Half", "HalfFloat", "", "", [](KMoxFile& b) { b.WriteFloat(0.5f); }},
                   {"Scale", "Vector3D", "Vector", "A+", d({1, 2, 3})},
                   {"Tint", "ColorRGBA", "Color", "", d({0.1, 0.2, 0.3, 1})},
                   {"Offset", "Vector2D", "", "H", d({4, 5})},
                   {"M", "matrix4x4", "", "", d({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
                   {"When", "KTime", "Time", "", [](KMoxFile& b) { b.WriteInt64(1234567); }},
                   {"Mode", "enum", "", "", [](KMoxFile& b) { b.WriteInt(3); }},
                   {"Items", "stringlist", "", "", s("a~b~c")},
                   {"Name", "KString", "", "", s("text &quot;quoted&quot;")},
                   {"Link", "object", "", "", nullptr},
                   {"Far", "Distance", "", "",
                    [](KMoxFile& b)
                    {
                        b.WriteFloat(3.5f);
                        b.WriteString("cm");
                    }},
                   {"Stamp", "DateTime", "", "", s("01/02/2020 10:11:12.013")},
                   {"Data", "Blob", "", "", [](KMoxFile& b) { b.WriteInt(5); }},
                   {"Url", "KString", "Url", "", s("file.png")},
                   {"Custom", "Compound", "", "", nullptr},
                   {"Custom|Inner", "double", "Number", "", d({2})}});
          });
    (void)version6;
}

void WriteCorpus(const fs::path& folder, const char* name, const Bytes& bytes)
{
    WriteBytes(folder / name, bytes);
}

// The level texts of an ASCII scene file as the collector hands them to the tokenizer: the top
// level and every nested level it refers to.
std::vector<std::string> AsciiLevels(const Bytes& file)
{
    // Collects levels breadth-first. starts grows as nested offsets are found, and at most 12
    // level texts are kept. A start that fails to collect is skipped, so no offsets are read from
    // it.
    std::vector<std::string> levels;
    KMoxMemoryStream stream({file.data(), file.size()});
    std::vector<std::uint64_t> starts{0};
    for (std::size_t i = 0; i < starts.size() && levels.size() < 12; ++i)
    {
        std::string text;
        if (!CollectAsciiLevel(stream, starts[i], KMoxAsciiCollect::WholeLevel, text))
            continue;
        // Each '@' preceded by digits adds those digits as a new start offset; for example,
        // "...17@" adds 17. A bare '@' adds nothing. std::stoull throws when the digits exceed
        // unsigned long long.
        for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1))
        {
            std::size_t digits = at;
            while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9')
                --digits;
            if (digits < at)
                starts.push_back(std::stoull(text.substr(digits, at - digits)));
        }
        levels.push_back(std::move(text));
    }
    return levels;
}

Bytes Prefixed(std::uint8_t first, const Bytes& rest)
{
    Bytes bytes{first};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// The seed starts with a zero byte, where the property seeds start with an odd one. It continues
// with the mode/format byte, the rate byte, and the text.
Bytes TimeSeed(std::uint8_t modeAndFormat, std::uint8_t rate, const std::string& text)
{
    Bytes bytes{0, modeAndFormat, rate};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    // Each target gets its own sub-folder under the given root, created when missing.
    const fs::path root = argv[1];
    const fs::path importer = root / "importer";
    const fs::path tokenizer = root / "ascii_tokenizer";
    const fs::path property = root / "time_property";
    for (const fs::path& p : {importer, tokenizer, property})
        fs::create_directories(p);
    // A single scratch path is reused by every WriteScene call and removed at the end.
    const fs::path scratch = fs::temp_directory_path() / "mox-fuzz-seed.mox";

    const Body sceneInfoHeader = [](KMoxFile& f) { SceneInfo(f); };
    // The 7.1 binary and ASCII seeds share the SceneInfo header and the same body, so they differ
    // only in encoding.
    const Bytes v71 =
        WriteScene(scratch, 7100, true, sceneInfoHeader, [](KMoxFile& f) { Scene7(f, false); });
    const Bytes v71Ascii =
        WriteScene(scratch, 7100, false, sceneInfoHeader, [](KMoxFile& f) { Scene7(f, false); });
    WriteCorpus(importer, "v71-binary.mox", v71);
    WriteCorpus(importer, "v71-ascii.mox", v71Ascii);
    // 7000 is written as 7100 and then restamped, giving a 7.0 binary seed.
    WriteCorpus(importer, "v70-binary.mox",
                WriteScene(scratch, 7000, true, nullptr, [](KMoxFile& f) { Scene7(f, true); }));
    WriteCorpus(importer, "v61-binary.mox",
                WriteScene(scratch, 6100, true, nullptr, [](KMoxFile& f) { Scene6(f, false); }));
    WriteCorpus(importer, "v61-summary.mox",
                WriteScene(scratch, 6100, true, nullptr, [](KMoxFile& f) { Scene6(f, true); }));
    WriteCorpus(importer, "v58-binary.mox",
                WriteScene(scratch, 5800, true, nullptr, [](KMoxFile& f) { Scene6(f, false); }));
    WriteCorpus(importer, "v61-ascii.mox",
                WriteScene(scratch, 6100, false, nullptr, [](KMoxFile& f) { Scene6(f, true); }));

    int n = 0;
    // Every level of the 7.1 ASCII seed becomes its own file, numbered from level-0.txt onwards.
    for (const Bytes* file : {&v71Ascii})
    {
        for (const std::string& level : AsciiLevels(*file))
            WriteCorpus(tokenizer, ("level-" + std::to_string(n++) + ".txt").c_str(),
                        Bytes(level.begin(), level.end()));
    }
    // The text gathers tokens the writer never emits: a quoted name with a colon, an array marker,
    // an offset with '@', entities, and extreme, hexadecimal, signed, nan and inf numbers.
    const std::string odd = "\"Odd: Name\": \"a;b\", \"AAEC\", -1,*3 17@ a: 0.5,1,&quot;x&lf;\n"
                            "Key: 1e308, -0x10, +.5e-3, nan, inf, 18446744073709551616 99@\n";
    WriteCorpus(tokenizer, "odd.txt", Bytes(odd.begin(), odd.end()));

    // The property object is written once as a 7.1 ASCII file and once as a 6.1 binary file in the
    // version-6 dialect.
    const Bytes v7Block =
        WriteScene(scratch, 7100, false, nullptr, [](KMoxFile& f) { PropertyObject(f, false); });
    const Bytes v6Block =
        WriteScene(scratch, 6100, true, nullptr, [](KMoxFile& f) { PropertyObject(f, true); });
    // First byte: 1 | choice << 1, where choice bit 0 is the version-6 dialect, bit 1 keeps
    // skippable entries and bits 2-3 pick the object.
    WriteCorpus(property, "block-v7-object.bin", Prefixed(1 | 0 << 1, v7Block));
    // 1 | 6 << 1 = 13. Choice 6 keeps skippable entries (bit 1) and picks object 1 (bits 2-3).
    WriteCorpus(property, "block-v7-settings.bin", Prefixed(1 | 6 << 1, v7Block));
    // 1 | 9 << 1 = 19. Choice 9 selects the version-6 dialect (bit 0) and picks object 2 (bits
    // 2-3).
    WriteCorpus(property, "block-v6-info.bin", Prefixed(1 | 9 << 1, v6Block));
    WriteCorpus(property, "time-timecode.bin", TimeSeed(6, 0, "01:02:03:04"));
    WriteCorpus(property, "time-frames.bin", TimeSeed(0x1B, 0, "-0 (70)"));
    WriteCorpus(property, "time-custom.bin", TimeSeed(14, 57, "0:0:1:7.5"));
    WriteCorpus(property, "time-drop.bin", TimeSeed(8, 0, "10:59:59;29(3)"));
    // Only the scratch file is removed. The corpus folders and their seeds remain.
    fs::remove(scratch);
    return 0;
}
