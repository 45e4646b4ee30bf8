/*
 * Tests how KMoxValue converts between base type ids, which type id each held C++ type reports,
 * and the small value types it can hold. Most tests are tables of cases run in one loop, with each
 * case's name streamed into its failure messages. Every failing conversion or parse is also
 * checked to leave its output exactly as it was before the call, so callers can try a conversion
 * without losing the old value.
 */
#include "core/KMoxValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace moxsdk_2012_0
{
namespace
{

using B = KMoxBaseTypeId;

// Reads a value back through Get; when Get fails the result is "<no text>", which no case expects,
// so a value that cannot be read as text fails the comparison.
KString AsText(const KMoxValue& value)
{
    KString text;
    return value.Get(text) ? text : KString("<no text>");
}

TEST(KMoxValueTest, ConversionsBetweenBaseTypes)
{
    // One conversion: the source value, the target type id, whether ConvertTo should succeed and,
    // on success, the text the result reads back as.
    struct Case
    {
        const char* name;
        KMoxValue from;
        B to;
        bool converts;
        const char* text; // the converted value read back as text
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    KMoxMatrix matrix;
    KMoxBlob blob;
    // Assign copies exactly two bytes, so the blob-as-text case must take its length from the
    // blob's size.
    blob.Assign("ab", 2);
    // Integer targets truncate toward zero and clamp to the target's range, e.g. 300 to Byte gives
    // 127 and -5 to UByte gives 0. Text is trimmed before parsing, words such as Yes and off read
    // as bools, a scalar fills every vector component, and missing vector components become zero.
    const Case cases[] = {
        {"double truncates to int", 2.7, B::Integer, true, "2"},
        {"negative double truncates toward zero", -2.7, B::Integer, true, "-2"},
        {"int saturates to byte", std::int32_t{300}, B::Byte, true, "127"},
        {"negative saturates to unsigned", std::int32_t{-5}, B::UByte, true, "0"},
        {"large double saturates", 1e10, B::UInteger, true, "4294967295"},
        {"unsigned 64 saturates to signed 64", std::numeric_limits<std::uint64_t>::max(),
         B::LongLong, true, "9223372036854775807"},
        {"minus one to unsigned 64", std::int64_t{-1}, B::ULongLong, true, "0"},
        {"NaN is no integer", nan, B::Integer, false, ""},
        {"text to int", KString(" 12 "), B::Integer, true, "12"},
        {"text with a plus sign", KString("+7"), B::Integer, true, "7"},
        {"text that is no number", KString("x1"), B::Integer, false, ""},
        {"empty text is no number", KString(""), B::Number, false, ""},
        {"bool to number", true, B::Number, true, "1"},
        {"number to bool", 0.0, B::Bool, true, "false"},
        {"yes to bool", KString("Yes"), B::Bool, true, "true"},
        {"off to bool", KString("off"), B::Bool, true, "false"},
        {"word to bool", KString("maybe"), B::Bool, false, ""},
        {"scalar fills a vector", std::int32_t{3}, B::Vector3, true, "3,3,3"},
        {"short vector widens with zeros", KMoxVector2{1, 2}, B::Vector4, true, "1,2,0,0"},
        {"vector to scalar is its first component", KMoxVector3{4, 5, 6}, B::Number, true, "4"},
        {"text to vector", KString("1, 2.5 ,3"), B::Vector3, true, "1,2.5,3"},
        {"text with too few components", KString("1,2"), B::Vector3, false, ""},
        {"time to integer ticks", KTime(5), B::LongLong, true, "5"},
        {"integer to time", std::int32_t{9}, B::Time, true, "9"},
        {"enum index to int", KMoxEnumValue{2}, B::Integer, true, "2"},
        {"double to half float", 1.5, B::HalfFloat, true, "1.5"},
        {"huge double to float is infinite", 1e300, B::Float, true, "inf"},
        {"number to distance", 2.5, B::Distance, true, "2.5"},
        {"date-time text", KString("01/02/2003 04:05:06.007"), B::DateTime, true,
         "01/02/2003 04:05:06.007"},
        {"date-time with month 13", KString("01/13/2003 04:05:06.007"), B::DateTime, false, ""},
        {"matrix is no scalar", matrix, B::Number, false, ""},
        {"blob is no integer", blob, B::Integer, false, ""},
        {"blob as text", blob, B::String, true, "ab"},
        {"no value converts to nothing", KMoxValue(), B::Integer, false, ""},
        {"nothing converts to no value", std::int32_t{1}, B::NoValue, false, ""},
        {"reference is no text", KMoxObjectRef(), B::String, false, ""},
    };
    for (const Case& c : cases)
    {
        // The output starts as a String holding "untouched", so any write by a failed conversion
        // would change its text.
        KMoxValue out(KString("untouched"));
        EXPECT_EQ(c.from.ConvertTo(c.to, out), c.converts) << c.name;
        if (c.converts)
        {
            // On success the output takes the target type, not the source's.
            EXPECT_EQ(out.GetType(), c.to) << c.name;
            EXPECT_EQ(AsText(out), c.text) << c.name;
        }
        else
        {
            // A failed ConvertTo must leave the output as it was.
            EXPECT_EQ(AsText(out), "untouched") << c.name;
        }
    }
}

TEST(KMoxValueTest, HoldsEveryBaseTypeUnderItsId)
{
    // Every id below kMoxBaseTypeIdCount must have a default value that reports that same id.
    for (std::uint32_t id = 0; id < kMoxBaseTypeIdCount; ++id)
    {
        EXPECT_EQ(KMoxValue::DefaultOf(static_cast<B>(id)).GetType(), static_cast<B>(id)) << id;
    }
    EXPECT_EQ(KMoxValue::TypeOf<KMoxMatrix>(), B::Matrix);
    EXPECT_EQ(KMoxValue::TypeOf<std::int32_t>(), B::Integer);
    EXPECT_EQ(KMoxValue::TypeOf<KMoxEnumValue>(), B::Enum);
    // A string literal must become a String value rather than any other type the pointer could
    // convert to.
    EXPECT_EQ(KMoxValue("text").GetType(), B::String);
}

// A default matrix is the identity, with 1 on the diagonal and 0 elsewhere; after the copy is
// changed the original still holds 7, so copies do not share storage.
TEST(KMoxValueTest, MatrixDefaultsToIdentityAndCopiesDeeply)
{
    KMoxMatrix a;
    EXPECT_EQ(a.At(2, 2), 1.0);
    EXPECT_EQ(a.At(0, 3), 0.0);
    a.Set(0, 3, 7.0);
    KMoxMatrix b = a;
    b.Set(0, 3, 8.0);
    EXPECT_EQ(a.At(0, 3), 7.0);
    EXPECT_EQ(b.At(0, 3), 8.0);
}

TEST(KMoxValueTest, HalfFloatRoundTrips)
{
    struct Case
    {
        float value;
        std::uint16_t bits;
    };
    // IEEE half-precision bit patterns: 65504 is the largest finite half, 1e6 overflows to the
    // infinity pattern 0x7C00, and 5.96e-8 is the smallest subnormal, bits 0x0001.
    const Case cases[] = {{0.0f, 0x0000},     {1.0f, 0x3C00}, {-2.0f, 0xC000},
                          {65504.0f, 0x7BFF}, {1e6f, 0x7C00}, {5.960464477539063e-8f, 0x0001}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(KMoxHalfFloat::FromFloat(c.value).bits, c.bits) << c.value;
        // The infinity pattern reads back as infinity rather than 1e6, so only its forward
        // conversion is checked.
        if (c.bits != 0x7C00)
        {
            EXPECT_EQ(KMoxHalfFloat{c.bits}.ToFloat(), c.value) << c.value;
        }
    }
}

TEST(KMoxValueTest, DateTimeParseChecksEveryRange)
{
    struct Case
    {
        const char* text;
        bool parses;
    };
    // The layout is day/month/year hour:minute:second.millisecond; each failing case puts one
    // field just out of range, drops the milliseconds or gives a negative year.
    const Case cases[] = {
        {"31/12/1999 23:59:59.999", true},  {"00/12/1999 23:59:59.999", false},
        {"01/00/1999 23:59:59.999", false}, {"01/01/1999 24:00:00.000", false},
        {"01/01/1999 00:60:00.000", false}, {"01/01/1999 00:00:60.000", false},
        {"01/01/1999 00:00:00", false},     {"", false},
        {"01/01/-001 00:00:00.000", false},
    };
    for (const Case& c : cases)
    {
        KMoxDateTime out;
        // A sentinel year shows that a failed Parse leaves the output untouched.
        out.year = 77;
        EXPECT_EQ(KMoxDateTime::Parse(c.text, out), c.parses) << c.text;
        if (!c.parses)
        {
            EXPECT_EQ(out.year, 77) << c.text;
        }
    }
    KMoxDateTime parsed;
    ASSERT_TRUE(KMoxDateTime::Parse("05/06/2011 07:08:09.010", parsed));
    EXPECT_EQ(parsed.day, 5);
    EXPECT_EQ(parsed.month, 6);
    EXPECT_EQ(parsed.year, 2011);
    // The three-digit millisecond field "010" reads as 10.
    EXPECT_EQ(parsed.millisecond, 10);
}

TEST(KMoxValueTest, BlobGrowsAndRefusesWhatItCannotHold)
{
    KMoxBlob blob;
    EXPECT_TRUE(blob.Append("abc", 3));
    EXPECT_TRUE(blob.Append("de", 2));
    EXPECT_EQ(blob.Size(), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.Data()), blob.Size()), "abcde");
    // A size of SIZE_MAX cannot fit, so Append fails and the size stays 5 instead of wrapping.
    EXPECT_FALSE(blob.Append("x", std::numeric_limits<std::size_t>::max()));
    EXPECT_EQ(blob.Size(), 5u);
    KMoxBlob copy = blob;
    EXPECT_EQ(copy, blob);
}

} // namespace
} // namespace moxsdk_2012_0
