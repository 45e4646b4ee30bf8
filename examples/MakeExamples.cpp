// mox_make_examples: writes the sample scene files of examples/ through the library's own
// writer, so that every run gives the same bytes.
//
// The writer stamps each file with the clock (header extension, identification fields and the
// footer code that binds them), so this program is linked with the clock call replaced by a
// fixed instant (see CMakeLists.txt) and reads every file back to prove the stamp held.

#include "container/KMoxFile.h"
#include "container/KMoxWriterIdentity.h"
#include "core/KMoxHeaderInfo.h"
#include "core/KMoxTimeStamp.h"
#include "core/KTime.h"
#include "platform/Platform.h"

#include <sys/time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

using namespace moxsdk_2012_0;

// 2024-05-17 10:30:00.250 UTC.
constexpr std::time_t kFixedSeconds = 1715941800;
// 250,000 microseconds reappear as the 250 in kFixedStamp; CheckWritten compares every file
// against kFixedStamp, so these three values must change together.
constexpr suseconds_t kFixedMicroseconds = 250000;
constexpr KMoxTimeStamp kFixedStamp{2024, 5, 17, 10, 30, 0, 250};

// Hands every caller the same instant and reports success; the second argument is ignored.
extern "C" int __wrap_gettimeofday(struct timeval* tv, void*)
{
    tv->tv_sec = kFixedSeconds;
    tv->tv_usec = kFixedMicroseconds;
    return 0;
}

namespace
{

// Lets sample lengths read as seconds, for example 4 * kSecond for a four-second span in KTime
// ticks.
constexpr std::int64_t kSecond = KTime::TicksPerSecond;

using Body = std::function<void(KMoxFile&)>;

// Opens a named field with a block, lets body fill it, then closes both in reverse order, so
// nested calls keep the writer's begin/end pairs balanced.
void Block(KMoxFile& f, const char* name, const Body& body)
{
    f.BeginFieldWrite(name);
    f.BeginBlockWrite();
    body(f);
    f.EndBlockWrite();
    f.EndFieldWrite();
}

// A plug-in writer: its files carry the custom-writer flag.
class PluginWriter final : public KMoxWriterIdentity
{
public:
    bool IsNativeWriter() const override { return false; }
};

using PropertyValue = std::variant<std::int32_t, double, std::string, KTime>;
// The values are written in order, each with the write call that matches its variant alternative.
struct Property
{
    const char* name;
    const char* type;
    const char* label;
    std::vector<PropertyValue> values;
};

// Version 7 keeps "P" entries with a label in "Properties70"; versions 5 and 6 keep "Property"
// entries without one in "Properties60".
void WriteProperties(KMoxFile& f, bool version7, const std::vector<Property>& properties)
{
    Block(f, version7 ? "Properties70" : "Properties60",
          [&](KMoxFile& b)
          {
              for (const Property& p : properties)
              {
                  b.BeginFieldWrite(version7 ? "P" : "Property");
                  b.WriteString(p.name);
                  b.WriteString(p.type);
                  if (version7)
                      b.WriteString(p.label);
                  // Every entry gets one empty string after its type, or after its label in
                  // version 7, before the values.
                  b.WriteString("");
                  for (const PropertyValue& v : p.values)
                  {
                      // KTime is the only alternative left once the other three tests fail, so
                      // std::get cannot throw here.
                      if (const auto* i = std::get_if<std::int32_t>(&v))
                          b.WriteInt(*i);
                      else if (const auto* d = std::get_if<double>(&v))
                          b.WriteDouble(*d);
                      else if (const auto* s = std::get_if<std::string>(&v))
                          b.WriteString(*s);
                      else
                          b.WriteTime(std::get<KTime>(v));
                  }
                  b.EndFieldWrite();
              }
          });
}

// One settings struct serves both property layouts; timeMode is written as an "enum" property.
struct SceneSettings
{
    std::int32_t upAxis; // 0 X, 1 Y, 2 Z
    double unitScaleFactor;
    std::int32_t timeMode;
    std::int64_t length; // ticks
};

void WriteGlobalSettings(KMoxFile& f, bool version7, const SceneSettings& s)
{
    Block(f, "GlobalSettings",
          [&](KMoxFile& g)
          {
              g.WriteIntField("Version", 1000);
              // Front is Y (1) when Z is up, otherwise Z (2); for upAxis 1 this gives 2.
              const std::int32_t frontAxis = s.upAxis == 2 ? 1 : 2;
              WriteProperties(g, version7,
                              {
                                  {"UpAxis", "int", "Integer", {s.upAxis}},
                                  {"UpAxisSign", "int", "Integer", {1}},
                                  {"FrontAxis", "int", "Integer", {frontAxis}},
                                  {"FrontAxisSign", "int", "Integer", {1}},
                                  {"CoordAxis", "int", "Integer", {0}},
                                  {"CoordAxisSign", "int", "Integer", {1}},
                                  {"UnitScaleFactor", "double", "Number", {s.unitScaleFactor}},
                                  {"AmbientColor", "ColorRGB", "Color", {0.0, 0.0, 0.0}},
                                  {"DefaultCamera", "KString", "", {std::string("Camera01")}},
                                  {"TimeMode", "enum", "", {s.timeMode}},
                                  {"TimeSpanStart", "KTime", "Time", {KTime(0)}},
                                  {"TimeSpanStop", "KTime", "Time", {KTime(s.length)}},
                              });
          });
}

struct ObjectCount
{
    const char* type;
    std::int32_t count;
};

void WriteDefinitions(KMoxFile& f, const std::vector<ObjectCount>& items)
{
    Block(f, "Definitions",
          [&](KMoxFile& d)
          {
              // Count sums every type's count first; for the binary version-7 sample this is
              // 1+3+3+2+1+1+1+3 = 15.
              std::int32_t total = 0;
              for (const ObjectCount& item : items)
                  total += item.count;
              d.WriteIntField("Version", 100);
              d.WriteIntField("Count", total);
              for (const ObjectCount& item : items)
              {
                  d.BeginFieldWrite("ObjectType");
                  d.WriteString(item.type);
                  d.BeginBlockWrite();
                  d.WriteIntField("Count", item.count);
                  d.EndBlockWrite();
                  d.EndFieldWrite();
              }
          });
}

// One small mesh, enough to show how objects and their arrays are stored.
void WriteObjects(KMoxFile& f, bool arrays)
{
    Block(f, "Objects",
          [&](KMoxFile& o)
          {
              o.BeginFieldWrite("Model");
              o.WriteInt64(1001);
              o.WriteString("Model::Crate");
              o.WriteString("Mesh");
              o.BeginBlockWrite();
              o.WriteIntField("Version", 232);
              const double vertices[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
              const std::int32_t polygon[] = {0, 1, 2, -4};
              // With arrays the mesh data go out as array fields; without them, as plain value
              // lists for the version-5 sample.
              if (arrays)
              {
                  o.BeginFieldWrite("Vertices");
                  o.WriteArray(4, vertices, 3);
                  o.EndFieldWrite();
                  o.BeginFieldWrite("PolygonVertexIndex");
                  o.WriteArray(4, polygon);
                  o.EndFieldWrite();
              }
              else
              {
                  o.WriteDoublesField("Vertices", vertices);
                  o.BeginFieldWrite("PolygonVertexIndex");
                  for (const std::int32_t index : polygon)
                      o.WriteInt(index);
                  o.EndFieldWrite();
              }
              o.EndBlockWrite();
              o.EndFieldWrite();
          });
}

struct Take
{
    const char* name;
    const char* comments;
    std::int64_t start;
    std::int64_t stop;
};

void WriteTakes(KMoxFile& f, const char* current, const std::vector<Take>& takes)
{
    Block(f, "Takes",
          [&](KMoxFile& t)
          {
              t.WriteIntField("Version", 101);
              t.WriteStringField("Current", current);
              for (const Take& take : takes)
              {
                  t.BeginFieldWrite("Take");
                  t.WriteString(take.name);
                  t.BeginBlockWrite();
                  // Both spans receive the same start and stop ticks.
                  for (const char* span : {"LocalTime", "ReferenceTime"})
                  {
                      t.BeginFieldWrite(span);
                      t.WriteTime(KTime(take.start));
                      t.WriteTime(KTime(take.stop));
                      t.EndFieldWrite();
                  }
                  // An empty comment string leaves out the Comments field, as with the "Idle"
                  // take.
                  if (*take.comments)
                      t.WriteStringField("Comments", take.comments);
                  t.EndBlockWrite();
                  t.EndFieldWrite();
              }
          });
}

// The picture a scene carries of itself: rows top to bottom, each pixel R, G, B (and A).
struct Picture
{
    std::int32_t sizeCode; // 64, 128, or -1 for a custom width x height
    int width;
    int height;
    bool alpha;
    std::vector<std::uint8_t> pixels;
};

// Clamps to 0..255, then adds 0.5 before truncating, so 254.6 becomes 255 and -3 becomes 0.
std::uint8_t Byte(double value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0) + 0.5);
}

Picture MakePicture(std::int32_t sizeCode, int width, int height, bool alpha,
                    const std::function<std::array<double, 4>(double, double)>& colourAt)
{
    // Pixels are appended row after row, three or four bytes each; the crate picture holds 64 × 64
    // × 3 = 12,288 bytes and the hook 128 × 128 × 4 = 65,536.
    Picture picture{sizeCode, width, height, alpha, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Pixel centres in 0..1 across the picture.
            const std::array<double, 4> c = colourAt((x + 0.5) / width, (y + 0.5) / height);
            for (int i = 0; i < (alpha ? 4 : 3); ++i)
                picture.pixels.push_back(Byte(c[static_cast<std::size_t>(i)]));
        }
    return picture;
}

// A wooden crate in front of a sky that fades from blue to white.
Picture CratePicture()
{
    return MakePicture(64, 64, 64, false,
                       [](double x, double y) -> std::array<double, 4>
                       {
                           const bool crate = x > 0.2 && x < 0.8 && y > 0.3 && y < 0.9;
                           if (!crate)
                               return {90 + 150 * y, 150 + 90 * y, 235, 255};
                           // The frame is the crate's border bands plus a diagonal strip running
                           // from its top-left corner; grain varies with height only.
                           const bool frame = x < 0.27 || x > 0.73 || y < 0.37 || y > 0.83 ||
                                              std::abs((x - 0.2) - (y - 0.3)) < 0.05;
                           const double grain = 12 * std::sin(y * 90);
                           return frame ? std::array<double, 4>{120 + grain, 72, 30, 255}
                                        : std::array<double, 4>{190 + grain, 135, 70, 255};
                       });
}

// A crane's hook block on a clear background: a disc with a soft edge, transparent around it.
Picture HookPicture()
{
    return MakePicture(128, 128, 128, true,
                       [](double x, double y) -> std::array<double, 4>
                       {
                           const double d = std::hypot(x - 0.5, y - 0.55);
                           // Alpha is 1 inside the disc and falls to 0 over 1/128 just inside
                           // radius 0.38; at d = 0.375 it is 0.005 × 128 = 0.64.
                           const double edge = std::clamp((0.38 - d) * 128, 0.0, 1.0);
                           const bool cable = std::abs(x - 0.5) < 0.02 && y < 0.2;
                           if (cable)
                               return {60, 60, 60, 255};
                           const double shade = 1.0 - 0.9 * d;
                           return {250 * shade, 190 * shade, 20, 255 * edge};
                       });
}

// A harbour lamp glowing at night, in a custom size small enough for an ASCII file's raw
// value.
Picture LampPicture()
{
    return MakePicture(-1, 32, 24, false,
                       [](double x, double y) -> std::array<double, 4>
                       {
                           // The glow is 1 at the lamp centre and decays exponentially with
                           // distance; at 0.1 away it is about 0.17.
                           const double glow = std::exp(-18 * std::hypot(x - 0.5, y - 0.35));
                           const bool post = std::abs(x - 0.5) < 0.04 && y > 0.45;
                           if (post)
                               return {50, 50, 60, 255};
                           return {20 + 235 * glow, 30 + 200 * glow, 70 + 60 * glow, 255};
                       });
}

void WriteThumbnail(KMoxFile& f, const Picture& picture)
{
    Block(f, "Thumbnail",
          [&](KMoxFile& t)
          {
              t.WriteIntField("Version", 100);
              // Format 1 marks four bytes per pixel, 0 three.
              t.WriteIntField("Format", picture.alpha ? 1 : 0);
              t.WriteIntField("Size", picture.sizeCode);
              t.WriteIntField("ImageEncoding", 0);
              t.WriteRawField("ImageData", picture.pixels.data(),
                              static_cast<std::int64_t>(picture.pixels.size()));
              // Only custom-size pictures state their width and height, always in the version-7
              // property layout.
              if (picture.sizeCode == -1)
                  WriteProperties(t, true,
                                  {{"CustomWidth", "int", "Integer", {picture.width}},
                                   {"CustomHeight", "int", "Integer", {picture.height}}});
          });
}

struct SceneInfo
{
    const char* title;
    const char* subject;
    const char* author;
    const char* keywords;
    const char* revision;
    const char* comment;
    std::optional<Picture> picture;
};

// The thumbnail, when present, precedes MetaData inside the SceneInfo block.
void WriteSceneInfo(KMoxFile& f, const SceneInfo& info)
{
    f.BeginFieldWrite("SceneInfo");
    f.WriteString("SceneInfo::GlobalInfo");
    f.WriteString("UserData");
    f.BeginBlockWrite();
    f.WriteStringField("Type", "UserData");
    f.WriteIntField("Version", 100);
    if (info.picture)
        WriteThumbnail(f, *info.picture);
    Block(f, "MetaData",
          [&](KMoxFile& m)
          {
              m.WriteIntField("Version", 100);
              m.WriteStringField("Title", info.title);
              m.WriteStringField("Subject", info.subject);
              m.WriteStringField("Author", info.author);
              m.WriteStringField("Keywords", info.keywords);
              m.WriteStringField("Revision", info.revision);
              m.WriteStringField("Comment", info.comment);
          });
    f.EndBlockWrite();
    f.EndFieldWrite();
}

struct SummaryCounts
{
    std::int32_t model, device, character, actor, constraint, media;
};

// The "Summary" that version-5 and 6 readers look for in the last section holding one. With it
// in place they read the takes from it and leave the file alone.
void WriteSummary(KMoxFile& f, const SummaryCounts& counts, const SceneInfo* info,
                  const char* current, const std::vector<Take>& takes)
{
    Block(f, "Summary",
          [&](KMoxFile& s)
          {
              // Version 101 marks a summary that carries SceneInfo, 100 one without it.
              s.WriteIntField("Version", info ? 101 : 100);
              s.WriteBoolField("Template", false);
              s.WriteBoolField("PasswordProtection", false);
              Block(s, "ContentCount",
                    [&](KMoxFile& c)
                    {
                        c.WriteIntField("Version", 100);
                        c.WriteIntField("Model", counts.model);
                        c.WriteIntField("Device", counts.device);
                        c.WriteIntField("Character", counts.character);
                        c.WriteIntField("Actor", counts.actor);
                        c.WriteIntField("Constraint", counts.constraint);
                        c.WriteIntField("Media", counts.media);
                    });
              if (info)
                  WriteSceneInfo(s, *info);
              WriteTakes(s, current, takes);
          });
}

struct Failure
{
    std::string text;
    // Returns false so that a caller can record the text and fail in one statement.
    bool Set(const std::string& what)
    {
        text = what;
        return false;
    }
};

// Creates path with a header extension (plus whatever moreHeader adds to it), runs body in the
// first section and closes the file.
bool WriteFile(const std::string& path, int version, bool binary, const KMoxWriterIdentity* writer,
               const Body& moreHeader, const Body& body, Failure& failure)
{
    KMoxHeaderInfo header;
    header.fileVersionToWrite = version;
    KMoxFile file;
    // An empty moreHeader leaves more empty, so CreateWithHeader gets no header callback at all.
    std::function<bool(KMoxFile&)> more;
    if (moreHeader)
        more = [&](KMoxFile& f)
        {
            moreHeader(f);
            return true;
        };
    // The third argument chooses binary or ASCII, and writer may be null.
    if (!file.CreateWithHeader(KString(path), writer, binary, false, &header, more))
        return failure.Set(path + ": " + file.LastErrorText().Str());
    // Body runs only after the header was written; errors it causes are found through LastError
    // after Close.
    body(file);
    file.Close();
    if (file.LastError() != KMoxFileError::None)
        return failure.Set(path + ": " + file.LastErrorText().Str());
    return true;
}

// Reads the file back: the version and the creation time must be the ones meant.
bool CheckWritten(const std::string& path, int version, Failure& failure)
{
    KMoxHeaderInfo header;
    KMoxFile file;
    // Arrays are enabled because three samples store array fields.
    file.SetArraysEnabled(true);
    if (!file.OpenRead(KString(path), false, true, &header))
        return failure.Set(path + ": cannot be read back: " + file.LastErrorText().Str());
    // Binary files must carry the fixed instant both in the header and in CreationTimeStamp; ASCII
    // files are checked on the header alone.
    const bool stamped = header.timeStampValid && header.creationTime == kFixedStamp &&
                         (!file.IsBinary() || file.CreationTimeStamp() == kFixedStamp);
    const int written = file.FileVersion();
    file.Close();
    // The version is checked before the stamp, so a file written as the wrong version reports that
    // first.
    if (written != version)
        return failure.Set(path + ": written as version " + std::to_string(written));
    if (!stamped)
        return failure.Set(path + ": the creation time is not the fixed one; the writer no "
                                  "longer takes its time from gettimeofday");
    return true;
}

bool MakeV7Binary(const std::string& path, Failure& failure)
{
    const SceneInfo info{"Warehouse crate",
                         "Example scene",
                         "MOX tools team",
                         "crate warehouse example",
                         "3",
                         "binary version 7 sample",
                         CratePicture()};
    // The version-7 samples put SceneInfo in the header extension through moreHeader.
    return WriteFile(
        path, 7100, true, nullptr, [&](KMoxFile& h) { WriteSceneInfo(h, info); },
        [&](KMoxFile& f)
        {
            // Y up, unit scale 1.0, time mode 11, four seconds long.
            WriteGlobalSettings(f, true, {1, 1.0, 11, 4 * kSecond});
            WriteDefinitions(f, {{"GlobalSettings", 1},
                                 {"Model", 3},
                                 {"Geometry", 3},
                                 {"Material", 2},
                                 {"Texture", 1},
                                 {"LayeredTexture", 1},
                                 {"Character", 1},
                                 {"Constraint", 3}});
            WriteObjects(f, true);
            WriteTakes(f, "Walk",
                       {{"Walk", "walk cycle", 0, 2 * kSecond},
                        {"Run", "run cycle", 0, kSecond},
                        {"Idle", "", 0, 4 * kSecond}});
        },
        failure);
}

bool MakeV7Ascii(const std::string& path, Failure& failure)
{
    const SceneInfo info{
        "Harbour lamp",           "Example scene", "MOX tools team", "lamp harbour example", "1",
        "ASCII version 7 sample", LampPicture()};
    // Lives until WriteFile returns, which covers every use of the pointer passed to it.
    const PluginWriter plugin;
    return WriteFile(
        path, 7100, false, &plugin, [&](KMoxFile& h) { WriteSceneInfo(h, info); },
        [&](KMoxFile& f)
        {
            WriteGlobalSettings(f, true, {2, 100.0, 10, 5 * kSecond});
            WriteDefinitions(f, {{"GlobalSettings", 1},
                                 {"Model", 1},
                                 {"Material", 3},
                                 {"Texture", 2},
                                 {"Cache", 1},
                                 {"ControlSetPlug", 2}});
            WriteObjects(f, true);
            WriteTakes(f, "Night",
                       {{"Day", "lamp off", 0, 5 * kSecond}, {"Night", "lamp on", 0, 5 * kSecond}});
        },
        failure);
}

bool MakeV6Summary(const std::string& path, Failure& failure)
{
    const SceneInfo info{"Crane yard",
                         "Example scene",
                         "MOX tools team",
                         "crane yard example",
                         "7",
                         "version 6 sample with summary",
                         HookPicture()};
    const std::vector<Take> takes{{"Lift", "crane lifts the load", 0, 3 * kSecond},
                                  {"Drop", "", 0, 2 * kSecond}};
    // No header extension here; this sample carries its SceneInfo inside the Summary instead.
    return WriteFile(
        path, 6100, true, nullptr, {},
        [&](KMoxFile& f)
        {
            WriteDefinitions(
                f, {{"GlobalSettings", 1}, {"Model", 2}, {"Material", 1}, {"Texture", 3}});
            Block(f, "Objects",
                  [&](KMoxFile& o) {
                      // In the version-6 layout the settings are written inside Objects and use
                      // Properties60.
                      WriteGlobalSettings(o, false, {2, 2.54, 9, 3 * kSecond});
                  });
            WriteTakes(f, "Lift", takes);
            // Written the way a reader appends it: a section of its own at the end.
            f.BeginSection();
            WriteSummary(f, {2, 0, 0, 0, 1, 0}, &info, "Lift", takes);
        },
        failure);
}

bool MakeV5(const std::string& path, Failure& failure)
{
    const std::vector<Take> takes{{"Stroll", "slow walk", 0, 2 * kSecond},
                                  {"Sprint", "", 0, kSecond}};
    return WriteFile(
        path, 5800, true, nullptr, {},
        [&](KMoxFile& f)
        {
            WriteObjects(f, false);
            WriteTakes(f, "Stroll", takes);
            // No SceneInfo is given, so this summary is written as version 100.
            f.BeginSection();
            WriteSummary(f, {1, 0, 0, 0, 0, 0}, nullptr, "Stroll", takes);
        },
        failure);
}

// The version-7 binary sample cut short: its footer and most of its fields are gone.
bool MakeDamaged(const std::string& source, const std::string& path, Failure& failure)
{
    // The whole source file is read into memory before any of it is written out.
    std::vector<char> bytes;
    {
        const platform::FilePtr in = platform::OpenFile(source, "rb");
        if (!in)
            return failure.Set(source + ": cannot be read");
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + n);
    }
    // Keeps the first half of the bytes: a 10,000-byte file leaves 5,000.
    bytes.resize(bytes.size() / 2);
    const platform::FilePtr out = platform::OpenFile(path, "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size())
        return failure.Set(path + ": cannot be written");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fputs("Usage: mox_make_examples FOLDER\n"
                   "Writes the sample scene files into FOLDER (which must exist).\n",
                   stderr);
        return 2;
    }
    // The clock is fixed in UTC; local time must not move it.
    setenv("TZ", "UTC0", 1);
    // Makes the TZ setting take effect for the C library's time conversions in this process.
    tzset();

    const std::string folder = argv[1];
    const auto at = [&](const char* name) { return folder + "/" + name; };
    struct Sample
    {
        const char* name;
        int version;
        bool (*make)(const std::string&, Failure&);
    };
    // Each version must equal the one its make function passes to WriteFile, since CheckWritten
    // compares the two.
    const Sample samples[] = {
        {"scene-v7-binary.mox", 7100, MakeV7Binary},
        {"scene-v7-ascii.mox", 7100, MakeV7Ascii},
        {"scene-v6-summary.mox", 6100, MakeV6Summary},
        {"scene-v5.mox", 5800, MakeV5},
    };
    Failure failure;
    for (const Sample& sample : samples)
    {
        // Each file is read back right after it is written; the first failure stops the run with
        // its message.
        if (!sample.make(at(sample.name), failure) ||
            !CheckWritten(at(sample.name), sample.version, failure))
        {
            std::fprintf(stderr, "mox_make_examples: %s\n", failure.text.c_str());
            return 1;
        }
    }
    // Runs only after the binary version-7 sample has been written and checked, since it is cut
    // from that file.
    if (!MakeDamaged(at("scene-v7-binary.mox"), at("damaged.mox"), failure))
    {
        std::fprintf(stderr, "mox_make_examples: %s\n", failure.text.c_str());
        return 1;
    }
    return 0;
}
