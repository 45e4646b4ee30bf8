#pragma once
// Damaged scene files for the page's road, made from the samples and by hand so that the
// library's tests and the extension's tests under Wine open the very same bytes: each sample
// cut at every sixteenth of its length, random bytes, counts and sizes far beyond the file, and
// very deep nesting. Only bytes are made here; nothing of the library is needed.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace moxdamaged
{

struct DamagedFile
{
    std::string name;
    std::string bytes;
    // An ASCII level that ends with the file ends there and what was read stays readable, so
    // a cut ASCII file may still show its report. Every other file here must show nothing.
    bool mayShowReport = false;
};

namespace detail
{

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void PutU32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline std::string BinaryHeader(std::uint32_t version)
{
    std::string out("Velmora MOX Binary  \0\x1a\0", 23);
    PutU32(out, version);
    return out;
}

// One record at offset `at`: a name, a value list given as bytes, and nested records (already
// laid out for the offset just after this record's header and values) closed by a null record.
inline std::string Record(std::size_t at, const std::string& name, std::uint32_t valueCount,
                          const std::string& values, const std::string& nested = {})
{
    const std::size_t headerEnd = at + 13 + name.size() + values.size();
    const std::size_t end = headerEnd + (nested.empty() ? 0 : nested.size() + 13);
    std::string out;
    PutU32(out, static_cast<std::uint32_t>(end));
    PutU32(out, valueCount);
    PutU32(out, static_cast<std::uint32_t>(values.size()));
    out.push_back(static_cast<char>(name.size()));
    out += name + values;
    if (!nested.empty())
        out += nested + std::string(13, '\0');
    return out;
}

inline std::string NullRecord()
{
    return std::string(13, '\0');
}

// A binary file of one top-level record whose values the caller lays out.
inline std::string OneRecordFile(std::uint32_t valueCount, const std::string& values,
                                 std::uint32_t declaredListLength = 0)
{
    std::string file = BinaryHeader(7100);
    std::string record = Record(file.size(), "Model", valueCount, values);
    if (declaredListLength != 0)
    {
        std::string length;
        PutU32(length, declaredListLength);
        record.replace(8, 4, length);
    }
    return file + record + NullRecord();
}

inline std::string ArrayValue(char code, std::uint32_t count, std::uint32_t encoding,
                              std::uint32_t byteLength, const std::string& data)
{
    std::string out(1, code);
    PutU32(out, count);
    PutU32(out, encoding);
    PutU32(out, byteLength);
    return out + data;
}

// Records nested `depth` deep, each holding the next, with offsets that add up.
inline std::string DeepBinary(int depth)
{
    const std::string header = BinaryHeader(7100);
    // Laid out from the inside: every level adds a record header before and a null record
    // after what it holds.
    const std::size_t recordHeader = 13 + 1;
    std::string inner;
    for (int level = depth - 1; level >= 0; --level)
    {
        const std::size_t at = header.size() + static_cast<std::size_t>(level) * recordHeader;
        inner = Record(at, "N", 0, {}, inner);
    }
    return header + inner + NullRecord();
}

} // namespace detail

inline std::vector<DamagedFile> DamagedFiles(const std::string& fixtureDir)
{
    using namespace detail;
    std::vector<DamagedFile> files;
    const char* samples[] = {"scene-v71",         "scene-v71-be", "scene-v70",
                             "scene-v61-summary", "scene-v58",    "scene-v71-ascii"};
    for (const char* sample : samples)
    {
        const std::string bytes = ReadBytes(fixtureDir + "/" + sample + ".mox");
        const bool ascii = bytes.rfind("; MOX", 0) == 0;
        for (std::size_t sixteenths = 0; sixteenths < 16; ++sixteenths)
        {
            files.push_back({std::string(sample) + " cut at " + std::to_string(sixteenths) + "/16",
                             bytes.substr(0, bytes.size() * sixteenths / 16), ascii});
        }
    }

    // Random bytes: a fixed seed, and the engine's raw output, so that every platform makes
    // the same files.
    std::mt19937 random(20121212);
    for (const std::size_t size : {1u, 30u, 700u, 4096u, 65536u})
    {
        std::string bytes;
        for (std::size_t i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>(random() & 0xFF));
        // Content without a header that reads as text opens as the oldest ASCII version.
        bool text = true;
        for (const char c : bytes)
            text = text && ((c >= ' ' && c <= '~') || c == '\n' || c == '\r' || c == '\t');
        files.push_back({"random " + std::to_string(size) + " bytes", bytes, text});
        files.push_back({"binary header and random " + std::to_string(size) + " bytes",
                         BinaryHeader(7100) + bytes});
    }

    // Counts and sizes far beyond the file.
    std::string hugeString("S", 1);
    PutU32(hugeString, 0xFFFFFFF0u);
    files.push_back({"string longer than the file", OneRecordFile(1, hugeString + "abc")});
    files.push_back({"value count beyond the list", OneRecordFile(0xFFFFFFFFu, "I\x01\0\0\0")});
    files.push_back({"value list beyond the file", OneRecordFile(1, "I\x01\0\0\0", 0xFFFFFFF0u)});
    files.push_back({"raw array of 2^31 doubles",
                     OneRecordFile(1, ArrayValue('d', 0x7FFFFFFFu, 0, 0xFFFFFFF8u, "12345678"))});
    files.push_back(
        {"compressed array claiming 2^30 elements",
         OneRecordFile(1, ArrayValue('i', 0x40000000u, 1, 8, "\x78\x9c\x03\0\0\0\0\x01"))});
    {
        std::string endBeyond = BinaryHeader(7100) + Record(27, "Objects", 0, {});
        endBeyond.replace(27, 4, std::string("\xF0\xFF\xFF\xFF", 4));
        files.push_back({"record ending beyond the file", endBeyond + NullRecord()});
    }
    {
        std::string version = BinaryHeader(0xFFFFFFFFu) + NullRecord();
        files.push_back({"version 4294967295", version});
    }
    const std::string asciiHead = "; MOX 7.1.0 project file\n";
    files.push_back({"ASCII array of 2^31 elements",
                     asciiHead + "Model: *2147483647 {\n    a: 1,2\n} \n", true});
    files.push_back({"ASCII counts beyond 32 bits",
                     asciiHead + "Definitions:  {\n    ObjectType: \"Model\" {\n        Count: "
                                 "99999999999999999999999\n    }\n}\n",
                     true});

    // Deep nesting.
    // A well-formed deep file may show its report: the header road never goes down there.
    const std::string deepBinary = DeepBinary(3000);
    files.push_back({"binary nested 3000 deep", deepBinary, true});
    files.push_back({"binary nested 3000 deep without its last null record",
                     deepBinary.substr(0, deepBinary.size() - 13)});
    std::string deepAscii = asciiHead;
    for (int i = 0; i < 100000; ++i)
        deepAscii += "A: {\n";
    files.push_back({"ASCII nested 100000 deep, never closed", deepAscii, true});
    std::string deepQuotes = asciiHead + "Takes: {\n";
    for (int i = 0; i < 20000; ++i)
        deepQuotes += "Take: \"{\" {\n";
    files.push_back({"ASCII takes nested 20000 deep", deepQuotes, true});
    return files;
}

} // namespace moxdamaged
