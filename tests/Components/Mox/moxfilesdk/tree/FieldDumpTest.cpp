// The field tree as moxdump shows it: escaping, numbers, arrays and blocks in both styles.

#include "tree/FieldDump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

using namespace moxsdk_2012_0;

namespace
{

// Code 'S' marks a string value; only text is set.
FieldValue Text(std::string text)
{
    FieldValue value;
    value.code = 'S';
    value.text = std::move(text);
    return value;
}

// The code picks the rendering: with 'F', 0.1f prints as 0.1, not as the longer double it widens
// to.
FieldValue Real(char code, double real)
{
    FieldValue value;
    value.code = code;
    value.real = real;
    return value;
}

// Bytes views the caller's elements as raw bytes, while count is the element count; for counted
// that is 10 elements in 40 bytes.
template <typename T> FieldValue Array(char code, std::span<const T> elements)
{
    FieldValue value;
    value.code = code;
    value.bytes = {reinterpret_cast<const std::uint8_t*>(elements.data()), elements.size_bytes()};
    value.count = elements.size();
    value.Keep();
    return value;
}

// One field named N with a single value at index 0 and indent 0, in the visitor's call order:
// BeginField, Value, EndValues, EndField.
std::string Dump(const FieldValue& value, bool json)
{
    std::string out;
    FieldDump dump(out, json, 0);
    dump.BeginField("N");
    dump.Value(0, value);
    dump.EndValues();
    dump.EndField();
    return out;
}

struct DumpCase
{
    const char* what;
    FieldValue value;
    const char* json;
    const char* text;
};

TEST(FieldDump, RendersEachKindOfValueAsMoxdumpShowsIt)
{
    const std::int32_t counted[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const bool flags[] = {true, false};
    const std::vector<DumpCase> cases = {
        {"escaped text", Text("a\"b\xff\n\t"), R"({"name":"N","values":[["S","a\"b\u00ff\n\t"]]})",
         "N: S \"a\\\"b\\xff\\n\\x09\"\n"},
        {"UTF-8 kept", Text("sc\xc3\xa8ne"),
         "{\"name\":\"N\",\"values\":[[\"S\",\"sc\xc3\xa8ne\"]]}", "N: S \"sc\xc3\xa8ne\"\n"},
        {"float short", Real('F', 0.1f), R"({"name":"N","values":[["F",0.1]]})", "N: F 0.1\n"},
        {"nan", Real('D', std::nan("")), R"({"name":"N","values":[["D","nan"]]})", "N: D nan\n"},
        {"minus infinity", Real('D', -std::numeric_limits<double>::infinity()),
         R"({"name":"N","values":[["D","-inf"]]})", "N: D -inf\n"},
        {"long array", Array<std::int32_t>('i', counted),
         R"({"name":"N","values":[["i",[0,1,2,3,4,5,6,7,8,9]]]})",
         "N: i[10] {0, 1, 2, 3, 4, 5, 6, 7, ...}\n"},
        {"bool array", Array<bool>('b', flags), R"({"name":"N","values":[["b",[true,false]]]})",
         "N: b[2] {true, false}\n"},
    };
    for (const DumpCase& c : cases)
    {
        EXPECT_EQ(Dump(c.value, true), c.json) << c.what;
        EXPECT_EQ(Dump(c.value, false), c.text) << c.what;
    }
}

TEST(FieldDump, NestsBlocksAndSeparatesInstances)
{
    for (const bool json : {true, false})
    {
        std::string out;
        // Indent 1 starts top-level text lines with two spaces, and the nested block adds two
        // more; JSON joins the top-level fields with commas and no indent.
        FieldDump dump(out, json, 1);
        dump.BeginField("A");
        // A field with no values still gets EndValues before its block opens, giving "values":[]
        // in JSON and "A: {" in text.
        dump.EndValues();
        dump.BeginBlock();
        dump.BeginField("B");
        dump.Value(0, Text("x"));
        dump.Value(1, Text("y"));
        dump.EndValues();
        dump.EndField();
        dump.EndBlock();
        dump.EndField();
        dump.BeginField("C");
        dump.EndValues();
        dump.EndField();
        EXPECT_EQ(out, json ? R"({"name":"A","values":[],"block":[{"name":"B","values":[["S","x"],)"
                              R"(["S","y"]]}]},{"name":"C","values":[]})"
                            : "  A: {\n    B: S \"x\", S \"y\"\n  }\n  C:\n");
    }
}

TEST(FieldDump, SpillsLargeRenderingsInPieces)
{
    // 200000 doubles make a rendering large enough that the spill callback runs at least once.
    std::vector<double> elements(200000, 0.125);
    const FieldValue value = Array<double>('d', std::span<const double>(elements));
    std::string out, spilled;
    int spills = 0;
    // The callback takes the pending text and clears it, so out keeps only what has not been
    // spilled yet.
    FieldDump dump(out, true, 0,
                   [&](std::string& text)
                   {
                       ++spills;
                       spilled += text;
                       text.clear();
                   });
    dump.BeginField("N");
    dump.Value(0, value);
    dump.EndValues();
    dump.EndField();
    // The tail left in out after the last spill completes the text, which must equal an unspilled
    // dump.
    spilled += out;
    EXPECT_GT(spills, 0);
    EXPECT_EQ(spilled, Dump(value, true));
}

} // namespace
