/*
 * Turns the container's next value into a FieldValue by its type code. An ASCII file gives element
 * texts for 'a' and a string for every other kind, relabelled S. Binary values are read by kind.
 * Arrays become spans over the container's buffer, viewed as bytes together with their element
 * count. Keep copies such bytes into shared storage, so the value outlives the next read.
 */
#include "tree/FieldValue.h"

#include <bit>
#include <cstring>

namespace moxsdk_2012_0
{

namespace
{
template <typename T> void ReadArray(KMoxFile& file, FieldValue& value)
{
    std::span<const T> elements;
    file.NextArray(elements);
    // Four int32 elements, for example, give 16 bytes and a count of 4.
    value.bytes = {reinterpret_cast<const std::uint8_t*>(elements.data()), elements.size_bytes()};
    value.count = elements.size();
}
} // namespace

bool FieldValue::IsArray() const
{
    // strchr also matches the terminating NUL, so a code of 0 is ruled out on its own.
    return std::strchr("bchilfd", code) != nullptr && code != 0;
}

void FieldValue::Keep()
{
    auto owned = std::make_shared<std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
    // The span is repointed before the pointer moves. Moving a shared_ptr leaves the vector in
    // place, so the span stays valid, and copies of the value share one buffer.
    bytes = std::span<const std::uint8_t>(*owned);
    storage = std::move(owned);
}

FieldValue ReadFieldValue(KMoxFile& file)
{
    FieldValue value;
    value.code = file.ValueType();
    if (!file.IsBinary())
    {
        if (value.code == 'a')
            file.NextArrayTexts(value.texts);
        else
        {
            value.code = 'S';
            value.text = file.NextString().Str();
        }
        return value;
    }
    switch (value.code)
    {
    case 'C':
        // Kept unsigned, so a byte of 200 stays 200 rather than -56.
        value.integer = static_cast<unsigned char>(file.NextInt64());
        value.text = std::string(1, static_cast<char>(value.integer));
        break;
    case 'Z':
        // Sign-extended from the low byte, so 0xFF becomes -1.
        value.integer = static_cast<std::int8_t>(file.NextInt64());
        break;
    case 'Y':
    case 'I':
    case 'L':
        value.integer = file.NextInt64();
        break;
    // The stored bits, so that no conversion alters the value.
    case 'F':
        // The float's bits sit in the low 32 bits of the value read.
        value.real = std::bit_cast<float>(static_cast<std::uint32_t>(file.NextInt64()));
        break;
    case 'D':
        value.real = std::bit_cast<double>(file.NextInt64());
        break;
    case 'S':
        value.text = file.NextString().Str();
        break;
    case 'R':
        value.bytes = file.NextRaw();
        break;
    case 'b':
        ReadArray<bool>(file, value);
        break;
    case 'c':
        ReadArray<std::int8_t>(file, value);
        break;
    case 'h':
        ReadArray<std::int16_t>(file, value);
        break;
    case 'i':
        ReadArray<std::int32_t>(file, value);
        break;
    case 'l':
        ReadArray<std::int64_t>(file, value);
        break;
    case 'f':
        ReadArray<float>(file, value);
        break;
    case 'd':
        ReadArray<double>(file, value);
        break;
    // An unknown kind is marked '?' and is still read once through NextInt64.
    default:
        value.code = '?';
        file.NextInt64();
        break;
    }
    return value;
}

} // namespace moxsdk_2012_0
