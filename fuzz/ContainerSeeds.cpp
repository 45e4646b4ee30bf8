// Writes a few small scene files, binary in both byte orders and ASCII, as seeds for the
// container fuzz target: ContainerSeeds <folder>.

#include "MoxTestFileBuilder.h"

#include <cstdio>
#include <fstream>
#include <string>

using moxtest::BinaryBuilder;
using moxtest::Bytes;

namespace
{

// Writes the bytes to folder/name in binary mode. The stream is a temporary, so the file is closed
// at the end of the statement.
void Save(const std::string& folder, const char* name, const Bytes& bytes)
{
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Builds one binary scene in the given byte order: header, header extension with a time stamp and
// creator, identification, an "Objects" block, a raw record, a null record, and the footer.
Bytes Binary(bool bigEndian)
{
    const moxsdk_2012_0::KMoxTimeStamp stamp{2020, 7, 14, 21, 5, 9, 120};
    BinaryBuilder b(bigEndian);
    b.Header(7100).BeginHeaderExtension(1003, 7100).TimeStampBlock(stamp);
    b.FieldS("Creator", "seed").EndHeaderExtension();
    // Records the size once the header extension is complete. The same offset is handed to Footer.
    const std::size_t start = b.Size();
    b.Identification(stamp);
    b.Begin("Objects").BeginBlock();
    b.Begin("Model").L(1001).S("Model::Cube").S("Mesh").BeginBlock();
    // The arrays cover double, int32, byte and int16 element kinds. Two arrays are stored in one
    // "Flags" record.
    b.Begin("Vertices").Array<double>('d', {0, 1, 2, 3, 4, 5}, true).End();
    b.Begin("Index").Array<std::int32_t>('i', {0, 1, -3}).End();
    b.Begin("Flags").Array<std::uint8_t>('b', {1, 0}).Array<std::int16_t>('h', {7}).End();
    // One "P" record carries a value of each scalar kind the builder writes.
    b.Begin("P").S("Name").C('x').Y(-2).Z(3).F(0.5f).D(2.5).End();
    b.EndBlock().End();
    b.EndBlock().End();
    const Bytes raw{0, 1, 2, 3};
    b.Begin("Raw").R(raw).End();
    b.Null();
    // The footer code is made from the same stamp used for the time stamp block and the
    // identification.
    b.Footer(moxsdk_2012_0::footercode::MakeFooterCode(stamp), start, true, 7100);
    return b.Take();
}

// The hand-written ASCII text holds a quoted field name with a colon, a semicolon inside a string,
// "&quot;" escapes, and an array marked *3 whose values span lines.
constexpr const char* kAscii = "; MOX 7.1.0 project file\n"
                               "; seed\n"
                               "MOXHeaderExtension:  {\n"
                               "    MOXHeaderVersion: 1003\n"
                               "    MOXVersion: 7100\n"
                               "    Creator: \"seed &quot;1&quot;\"\n"
                               "}\n"
                               "Objects:  {\n"
                               "    Model: 1001, \"Model::Cube\", \"Mesh\" {\n"
                               "        Vertices: *3 {\n"
                               "            a: 0.5,1,\n"
                               "            2\n"
                               "        } \n"
                               "        \"Odd: Name\": \"a;b\", \"AAEC\", -1\n"
                               "    }\n"
                               "}\n";

} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the folder, is required. Otherwise usage is printed and the exit code
    // is 2.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    Save(argv[1], "binary-le.mox", Binary(false));
    Save(argv[1], "binary-be.mox", Binary(true));
    const std::string ascii = kAscii;
    Save(argv[1], "ascii.mox", Bytes(ascii.begin(), ascii.end()));
    return 0;
}
