#pragma once
// One value of a field instance as the container gives it, in the kind its type code names:
// the code moxdump shows beside it, and the integer, number, text, bytes or elements it holds.

#include "container/KMoxFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace moxsdk_2012_0
{

struct FieldValue
{
    // C Z Y I L (integers), F D (numbers), S (text), R (raw bytes), b c h i l f d (arrays of
    // bool, int8, int16, int32, int64, float, double), a (an ASCII array's element texts),
    // ? (a kind the container does not know). An ASCII file's other values are all S.
    char code = '?';
    std::int64_t integer = 0; // C (the byte), Z, Y, I, L
    double real = 0.0;        // F (the stored float, exactly), D
    std::string text;         // S, C (its one byte)
    // R's bytes, or an array's elements in the machine's own order (count of them). They
    // point into the container's buffer, valid until the next value is read, unless Keep()
    // gave them storage of their own.
    std::span<const std::uint8_t> bytes;
    std::size_t count = 0;
    std::vector<std::string> texts; // a
    std::shared_ptr<const std::vector<std::uint8_t>> storage;

    bool IsArray() const;
    // The elements as what they are; T must match the code.
    template <typename T> std::span<const T> Elements() const
    {
        return {reinterpret_cast<const T*>(bytes.data()), count};
    }
    // Copies the bytes the value views into storage it owns, so that it outlives the read.
    void Keep();
};

// Reads the next value of the current field instance (arrays need SetArraysEnabled).
FieldValue ReadFieldValue(KMoxFile& file);

} // namespace moxsdk_2012_0
