/*
 * Converts KMoxValue contents between base types and gives each base type its zero value.
 * ConvertTo picks the target type and routes the stored variant through helpers. ToScalar reduces
 * numeric-like alternatives to a Scalar (signed, unsigned or floating). ToInteger and ToFloat
 * narrow that scalar with saturation. ToVector and ParseDoubles build fixed-size component arrays,
 * and ToText formats with std::to_chars. Number texts are read with std::from_chars, so they are
 * locale-independent and must be consumed whole; ConvertTo writes out only when it returns true.
 */
#include "core/KMoxValue.h"

#include "core/KString.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

// Conversion rules between base types:
// - Scalars (the integers, bool, the floats, the enum index, time ticks, a distance's value)
//   convert to one another; integers saturate at their limits, NaN converts to no integer,
//   anything non-zero is true, true is 1.
// - A vector converts to another vector component by component (missing ones 0), to a
//   scalar as its first component; a scalar fills every component of a vector.
// - Text converts to and from scalars, vectors and matrices ("1.5", "1,2,3"), times (ticks),
//   date-times ("DD/MM/YYYY hh:mm:ss.mmm") and blobs (the bytes); bools read as "true",
//   "false", "yes", "no", "on", "off" or a number. Text that does not parse converts to
//   nothing.
// - Matrices, references, blobs and date-times convert to nothing else except text; nothing
//   converts to or from "no value" except "no value" itself.

namespace moxsdk_2012_0
{

namespace
{

// Merges several lambdas into one visitor, so std::visit picks the lambda that matches the stored
// alternative.
template <class... F> struct Overloaded : F...
{
    using F::operator()...;
};
template <class... F> Overloaded(F...) -> Overloaded<F...>;

// A numeric value reduced to one of three kinds; only the field named by kind carries the number,
// and the other two stay 0.
struct Scalar
{
    enum class Kind
    {
        Signed,
        Unsigned,
        Floating
    };
    Kind kind = Kind::Signed;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0.0;

    static Scalar OfSigned(std::int64_t v) { return {Kind::Signed, v, 0, 0.0}; }
    static Scalar OfUnsigned(std::uint64_t v) { return {Kind::Unsigned, 0, v, 0.0}; }
    static Scalar OfFloating(double v) { return {Kind::Floating, 0, 0, v}; }

    // -0.0 counts as zero and NaN does not, so ParseBool and the Bool conversion reject NaN before
    // asking.
    bool IsZero() const
    {
        switch (kind)
        {
        case Kind::Signed:
            return i == 0;
        case Kind::Unsigned:
            return u == 0;
        case Kind::Floating:
            return d == 0.0;
        }
        return true;
    }
    // Large 64-bit integers may round: 9007199254740993 becomes 9007199254740992.
    double AsDouble() const
    {
        switch (kind)
        {
        case Kind::Signed:
            return static_cast<double>(i);
        case Kind::Unsigned:
            return static_cast<double>(u);
        case Kind::Floating:
            return d;
        }
        return 0.0;
    }
};

template <class I> bool ToInteger(const Scalar& s, I& out)
{
    using Limits = std::numeric_limits<I>;
    switch (s.kind)
    {
    case Scalar::Kind::Signed:
        // Signed targets clamp within the int64 range; unsigned targets map negatives to 0 and
        // clamp the rest from above.
        if constexpr (Limits::is_signed)
            out = static_cast<I>(std::clamp<std::int64_t>(s.i, Limits::min(), Limits::max()));
        else
            out = s.i < 0 ? I{0}
                          : static_cast<I>(std::min<std::uint64_t>(static_cast<std::uint64_t>(s.i),
                                                                   Limits::max()));
        return true;
    case Scalar::Kind::Unsigned:
        out =
            static_cast<I>(std::min<std::uint64_t>(s.u, static_cast<std::uint64_t>(Limits::max())));
        return true;
    case Scalar::Kind::Floating:
    {
        if (std::isnan(s.d))
            return false;
        // Compare in double against bounds that are exactly representable.
        const double low = static_cast<double>(Limits::min());
        // max is not always exact in double (int64 max rounds up to 2^63). Comparing against max +
        // 1 = 2^digits keeps the static_cast below in range; for int32 that bound is 2147483648.0.
        // Infinities saturate too.
        const double high = std::ldexp(1.0, Limits::digits); // max + 1
        if (s.d <= low)
            out = Limits::min();
        else if (s.d >= high)
            out = Limits::max();
        else
            out = static_cast<I>(s.d);
        return true;
    }
    }
    return false;
}

float ToFloat(double d)
{
    // A double beyond float's range has undefined behavior when cast to float, so it is mapped to
    // signed infinity by hand. NaN fails both tests and passes through.
    constexpr double maxFloat = std::numeric_limits<float>::max();
    if (d > maxFloat)
        return std::numeric_limits<float>::infinity();
    if (d < -maxFloat)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

std::string_view Trim(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    // Empty or all-blank text yields an empty view, which the parsers reject.
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool ParseScalar(std::string_view text, Scalar& out)
{
    text = Trim(text);
    // std::from_chars accepts no leading '+', so one is dropped here; empty or all-blank text
    // fails.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    std::int64_t i = 0;
    // Tried in order, each needing the whole text: int64 first, then uint64 for values above int64
    // max such as 18446744073709551615, then double for "1.5", "1e3", "inf" or "nan". "12abc"
    // fails all three.
    if (auto [p, ec] = std::from_chars(begin, end, i); ec == std::errc() && p == end)
    {
        out = Scalar::OfSigned(i);
        return true;
    }
    std::uint64_t u = 0;
    if (auto [p, ec] = std::from_chars(begin, end, u); ec == std::errc() && p == end)
    {
        out = Scalar::OfUnsigned(u);
        return true;
    }
    double d = 0.0;
    if (auto [p, ec] = std::from_chars(begin, end, d); ec == std::errc() && p == end)
    {
        out = Scalar::OfFloating(d);
        return true;
    }
    return false;
}

// Words are checked before numbers, so "on" is true and "off" false. A number is true unless zero:
// "2" is true, "-0.0" is false and "nan" fails.
bool ParseBool(std::string_view text, bool& out)
{
    text = Trim(text);
    for (std::string_view yes : {"true", "yes", "on"})
        if (EqualsNoCase(text, yes))
        {
            out = true;
            return true;
        }
    for (std::string_view no : {"false", "no", "off"})
        if (EqualsNoCase(text, no))
        {
            out = false;
            return true;
        }
    Scalar s;
    if (!ParseScalar(text, s) || (s.kind == Scalar::Kind::Floating && std::isnan(s.d)))
        return false;
    out = !s.IsZero();
    return true;
}

// n comma-separated numbers.
template <std::size_t N> bool ParseDoubles(std::string_view text, std::array<double, N>& out)
{
    // Needs exactly N pieces, each trimmed by ParseScalar. For N = 3, "1, 2, 3" parses; "1,2"
    // fails at the second piece for lack of a comma, and "1,2,3,4" fails at the third for having
    // one. Results gather in a local array, so out is untouched on failure.
    std::array<double, N> values{};
    for (std::size_t k = 0; k < N; ++k)
    {
        const auto comma = text.find(',');
        const std::string_view piece =
            comma == std::string_view::npos ? text : text.substr(0, comma);
        Scalar s;
        if (!ParseScalar(piece, s))
            return false;
        values[k] = s.AsDouble();
        if (k + 1 < N)
        {
            if (comma == std::string_view::npos)
                return false;
            text.remove_prefix(comma + 1);
        }
        else if (comma != std::string_view::npos)
            return false;
    }
    out = values;
    return true;
}

void AppendDouble(KString& text, double d)
{
    // std::to_chars without a format gives the shortest text that reads back to the same double,
    // so 1.0 becomes "1"; a failed conversion appends nothing.
    char buffer[32];
    const auto [p, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    text += std::string_view(buffer, ec == std::errc() ? static_cast<std::size_t>(p - buffer) : 0);
}

template <class I> KString IntegerText(I value)
{
    // 24 characters hold any 64-bit integer, sign included.
    char buffer[24];
    const auto [p, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return KString(
        std::string_view(buffer, ec == std::errc() ? static_cast<std::size_t>(p - buffer) : 0));
}

// {1, 2.5, 0} becomes "1,2.5,0", the form ParseDoubles reads back.
template <std::size_t N> KString DoublesText(const std::array<double, N>& values)
{
    KString text;
    for (std::size_t k = 0; k < N; ++k)
    {
        if (k > 0)
            text += ',';
        AppendDouble(text, values[k]);
    }
    return text;
}

// The scalar a value stands for; false for values that are not scalars.
bool ToScalar(const KMoxValue::Storage& storage, Scalar& out)
{
    // bool gives 1 or 0, a vector its first component, an enumeration its index and a time its
    // ticks. Text gives whatever ParseScalar makes of it.
    return std::visit(
        Overloaded{
            [&](std::monostate) { return false; },
            [&](std::int8_t v) { return out = Scalar::OfSigned(v), true; },
            [&](std::uint8_t v) { return out = Scalar::OfUnsigned(v), true; },
            [&](std::int16_t v) { return out = Scalar::OfSigned(v), true; },
            [&](std::uint16_t v) { return out = Scalar::OfUnsigned(v), true; },
            [&](std::uint32_t v) { return out = Scalar::OfUnsigned(v), true; },
            [&](std::int64_t v) { return out = Scalar::OfSigned(v), true; },
            [&](std::uint64_t v) { return out = Scalar::OfUnsigned(v), true; },
            [&](KMoxHalfFloat v) { return out = Scalar::OfFloating(v.ToFloat()), true; },
            [&](bool v) { return out = Scalar::OfSigned(v ? 1 : 0), true; },
            [&](std::int32_t v) { return out = Scalar::OfSigned(v), true; },
            [&](float v) { return out = Scalar::OfFloating(v), true; },
            [&](double v) { return out = Scalar::OfFloating(v), true; },
            [&](const KMoxVector2& v) { return out = Scalar::OfFloating(v[0]), true; },
            [&](const KMoxVector3& v) { return out = Scalar::OfFloating(v[0]), true; },
            [&](const KMoxVector4& v) { return out = Scalar::OfFloating(v[0]), true; },
            [&](const KMoxMatrix&) { return false; },
            [&](KMoxEnumValue v) { return out = Scalar::OfSigned(v.index), true; },
            [&](const KString& v) { return ParseScalar(v.View(), out); },
            [&](KTime v) { return out = Scalar::OfSigned(v.Get()), true; },
            [&](const KMoxObjectRef&) { return false; },
            [&](const KMoxBlob&) { return false; },
            [&](const Distance& v) { return out = Scalar::OfFloating(v.GetValue()), true; },
            [&](const KMoxDateTime&) { return false; },
        },
        storage);
}

template <std::size_t N>
bool ToVector(const KMoxValue::Storage& storage, std::array<double, N>& out)
{
    // Copies as many components as both sides have and zeroes the rest: Vector2 (1,2) to four
    // components is (1,2,0,0), and Vector4 to two drops the last pair.
    auto copy = [&](const auto& v)
    {
        std::array<double, N> result{};
        for (std::size_t k = 0; k < N && k < v.size(); ++k)
            result[k] = v[k];
        out = result;
        return true;
    };
    if (const auto* v = std::get_if<KMoxVector2>(&storage))
        return copy(*v);
    if (const auto* v = std::get_if<KMoxVector3>(&storage))
        return copy(*v);
    if (const auto* v = std::get_if<KMoxVector4>(&storage))
        return copy(*v);
    // Text is tried first as exactly N numbers. If that fails it falls through to a single scalar,
    // so "5" gives (5,5,5) for N = 3 while "1,2" gives nothing.
    if (const auto* v = std::get_if<KString>(&storage))
    {
        if (ParseDoubles(v->View(), out))
            return true;
    }
    Scalar s;
    if (!ToScalar(storage, s))
        return false;
    // A scalar fills every component; a matrix, reference, blob or date-time fails in ToScalar.
    out.fill(s.AsDouble());
    return true;
}

bool ToText(const KMoxValue::Storage& storage, KString& out)
{
    // The generic lambda last catches the remaining integer types, which print as numbers, 8-bit
    // ones included; monostate and references give no text.
    return std::visit(
        Overloaded{
            [&](std::monostate) { return false; },
            [&](bool v) { return out = v ? "true" : "false", true; },
            [&](KMoxHalfFloat v) { return out.Clear(), AppendDouble(out, v.ToFloat()), true; },
            [&](float v)
            {
                // A float is formatted as a float, so 0.1f gives "0.1" rather than the longer text
                // of its double widening.
                char buffer[32];
                const auto [p, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
                out = std::string_view(
                    buffer, ec == std::errc() ? static_cast<std::size_t>(p - buffer) : 0);
                return true;
            },
            [&](double v) { return out.Clear(), AppendDouble(out, v), true; },
            [&](const KMoxVector2& v) { return out = DoublesText(v), true; },
            [&](const KMoxVector3& v) { return out = DoublesText(v), true; },
            [&](const KMoxVector4& v) { return out = DoublesText(v), true; },
            [&](const KMoxMatrix& v) { return out = DoublesText(v.Get()), true; },
            [&](KMoxEnumValue v) { return out = IntegerText(v.index), true; },
            [&](const KString& v) { return out = v, true; },
            [&](KTime v) { return out = IntegerText(v.Get()), true; },
            [&](const KMoxObjectRef&) { return false; },
            [&](const KMoxBlob& v)
            {
                // The blob's bytes become the text's bytes unchanged, the reverse of the Blob case
                // in ConvertTo.
                out = KString(reinterpret_cast<const char*>(v.Data()), v.Size());
                return true;
            },
            [&](const Distance& v)
            {
                out.Clear();
                AppendDouble(out, v.GetValue());
                return true;
            },
            [&](const KMoxDateTime& v) { return out = v.Format(), true; },
            [&](auto v) { return out = IntegerText(v), true; },
        },
        storage);
}

// Any scalar source saturates into I: text "300" into int8 gives 127, and out is replaced only on
// success.
template <class I> bool SetInteger(const KMoxValue::Storage& from, KMoxValue& out)
{
    Scalar s;
    I value{};
    if (!ToScalar(from, s) || !ToInteger(s, value))
        return false;
    out = KMoxValue(value);
    return true;
}

} // namespace

// NoValue, and any id not listed, gives the empty value.
KMoxValue KMoxValue::DefaultOf(KMoxBaseTypeId type)
{
    switch (type)
    {
    case KMoxBaseTypeId::Byte:
        return KMoxValue(std::int8_t{0});
    case KMoxBaseTypeId::UByte:
        return KMoxValue(std::uint8_t{0});
    case KMoxBaseTypeId::Short:
        return KMoxValue(std::int16_t{0});
    case KMoxBaseTypeId::UShort:
        return KMoxValue(std::uint16_t{0});
    case KMoxBaseTypeId::UInteger:
        return KMoxValue(std::uint32_t{0});
    case KMoxBaseTypeId::LongLong:
        return KMoxValue(std::int64_t{0});
    case KMoxBaseTypeId::ULongLong:
        return KMoxValue(std::uint64_t{0});
    case KMoxBaseTypeId::HalfFloat:
        return KMoxValue(KMoxHalfFloat{});
    case KMoxBaseTypeId::Bool:
        return KMoxValue(false);
    case KMoxBaseTypeId::Integer:
        return KMoxValue(std::int32_t{0});
    case KMoxBaseTypeId::Float:
        return KMoxValue(0.0f);
    case KMoxBaseTypeId::Number:
        return KMoxValue(0.0);
    case KMoxBaseTypeId::Vector2:
        return KMoxValue(KMoxVector2{});
    case KMoxBaseTypeId::Vector3:
        return KMoxValue(KMoxVector3{});
    case KMoxBaseTypeId::Vector4:
        return KMoxValue(KMoxVector4{});
    case KMoxBaseTypeId::Matrix:
        return KMoxValue(KMoxMatrix{});
    case KMoxBaseTypeId::Enum:
        return KMoxValue(KMoxEnumValue{});
    case KMoxBaseTypeId::String:
        return KMoxValue(KString{});
    case KMoxBaseTypeId::Time:
        return KMoxValue(KTime{});
    case KMoxBaseTypeId::Reference:
        return KMoxValue(KMoxObjectRef{});
    case KMoxBaseTypeId::Blob:
        return KMoxValue(KMoxBlob{});
    case KMoxBaseTypeId::Distance:
        return KMoxValue(Distance{});
    case KMoxBaseTypeId::DateTime:
        return KMoxValue(KMoxDateTime{});
    case KMoxBaseTypeId::NoValue:
        break;
    }
    return KMoxValue();
}

bool KMoxValue::ConvertTo(KMoxBaseTypeId type, KMoxValue& out) const
{
    // The same type is copied as it is, so matrices, references and date-times convert to
    // themselves, and a NaN Number stays NaN.
    if (GetType() == type)
    {
        out = *this;
        return true;
    }
    Scalar s;
    switch (type)
    {
    case KMoxBaseTypeId::NoValue:
        return false;
    case KMoxBaseTypeId::Byte:
        return SetInteger<std::int8_t>(storage_, out);
    case KMoxBaseTypeId::UByte:
        return SetInteger<std::uint8_t>(storage_, out);
    case KMoxBaseTypeId::Short:
        return SetInteger<std::int16_t>(storage_, out);
    case KMoxBaseTypeId::UShort:
        return SetInteger<std::uint16_t>(storage_, out);
    case KMoxBaseTypeId::UInteger:
        return SetInteger<std::uint32_t>(storage_, out);
    case KMoxBaseTypeId::LongLong:
        return SetInteger<std::int64_t>(storage_, out);
    case KMoxBaseTypeId::ULongLong:
        return SetInteger<std::uint64_t>(storage_, out);
    case KMoxBaseTypeId::Integer:
        return SetInteger<std::int32_t>(storage_, out);
    // The index saturates to int32 and truncates, so 3.7 selects index 3; this path never looks at
    // item texts.
    case KMoxBaseTypeId::Enum:
    {
        std::int32_t index = 0;
        if (!ToScalar(storage_, s) || !ToInteger(s, index))
            return false;
        out = KMoxValue(KMoxEnumValue{index});
        return true;
    }
    // Ticks take the same int64 path: text "1.5" gives 1 tick.
    case KMoxBaseTypeId::Time:
    {
        std::int64_t ticks = 0;
        if (!ToScalar(storage_, s) || !ToInteger(s, ticks))
            return false;
        out = KMoxValue(KTime(ticks));
        return true;
    }
    case KMoxBaseTypeId::Bool:
    {
        bool value = false;
        // Text goes through ParseBool so words count. Any other source must be a non-NaN scalar,
        // and a vector is tested by its first component.
        if (const KString* text = std::get_if<KString>(&storage_))
        {
            if (!ParseBool(text->View(), value))
                return false;
        }
        else if (!ToScalar(storage_, s) || (s.kind == Scalar::Kind::Floating && std::isnan(s.d)))
            return false;
        else
            value = !s.IsZero();
        out = KMoxValue(value);
        return true;
    }
    // Narrowed through ToFloat first, so FromFloat only sees a float, infinite for values beyond
    // float range.
    case KMoxBaseTypeId::HalfFloat:
        if (!ToScalar(storage_, s))
            return false;
        out = KMoxValue(KMoxHalfFloat::FromFloat(ToFloat(s.AsDouble())));
        return true;
    case KMoxBaseTypeId::Float:
        if (!ToScalar(storage_, s))
            return false;
        out = KMoxValue(ToFloat(s.AsDouble()));
        return true;
    // Integers are widened with AsDouble's rounding above 2^53.
    case KMoxBaseTypeId::Number:
        if (!ToScalar(storage_, s))
            return false;
        out = KMoxValue(s.AsDouble());
        return true;
    case KMoxBaseTypeId::Vector2:
    {
        KMoxVector2 v{};
        return ToVector(storage_, v) ? (out = KMoxValue(v), true) : false;
    }
    case KMoxBaseTypeId::Vector3:
    {
        KMoxVector3 v{};
        return ToVector(storage_, v) ? (out = KMoxValue(v), true) : false;
    }
    case KMoxBaseTypeId::Vector4:
    {
        KMoxVector4 v{};
        return ToVector(storage_, v) ? (out = KMoxValue(v), true) : false;
    }
    // Only text with exactly as many comma-separated numbers as the matrix has elements converts;
    // a scalar never fills a matrix.
    case KMoxBaseTypeId::Matrix:
    {
        KMoxMatrix::Elements elements{};
        const KString* text = std::get_if<KString>(&storage_);
        if (!text || !ParseDoubles(text->View(), elements))
            return false;
        out = KMoxValue(KMoxMatrix(elements));
        return true;
    }
    case KMoxBaseTypeId::String:
    {
        KString text;
        if (!ToText(storage_, text))
            return false;
        out = KMoxValue(std::move(text));
        return true;
    }
    case KMoxBaseTypeId::Reference:
        return false;
    // Takes the text's bytes as they are; fails when the source is not text or Assign fails.
    case KMoxBaseTypeId::Blob:
    {
        const KString* text = std::get_if<KString>(&storage_);
        KMoxBlob blob;
        if (!text || !blob.Assign(text->Data(), text->Length()))
            return false;
        out = KMoxValue(std::move(blob));
        return true;
    }
    // The value passes through float and gets a default-constructed KMoxLengthUnit, so a Number of
    // 0.1 is stored at float precision.
    case KMoxBaseTypeId::Distance:
        if (!ToScalar(storage_, s))
            return false;
        out = KMoxValue(Distance(ToFloat(s.AsDouble()), KMoxLengthUnit()));
        return true;
    // Only text converts, and only in the form KMoxDateTime::Parse accepts.
    case KMoxBaseTypeId::DateTime:
    {
        const KString* text = std::get_if<KString>(&storage_);
        KMoxDateTime dateTime;
        if (!text || !KMoxDateTime::Parse(text->View(), dateTime))
            return false;
        out = KMoxValue(dateTime);
        return true;
    }
    }
    // Reached only for an id outside the cases above.
    return false;
}

} // namespace moxsdk_2012_0
