/*
 * Builds binary scene files byte by byte in little- or big-endian order, without a writer. Begin
 * opens a record by writing three zeroed 32-bit slots and the name. Each value call appends a type
 * code and its data and counts the value in the innermost open record. BeginBlock fixes the
 * value-list length before any nested records, and End patches the three slots. Records nest
 * through the open_ stack, so each Begin needs a matching End, a nested list ends with EndBlock's
 * null record before the parent's End, and value calls are valid only while a record is open.
 */
#pragma once
// Test-only builders of small scene files in memory: binary records in either byte order, the
// header extension, identification fields and footers. No writer is involved, so the tests
// state every byte they rely on.

#include "container/internal/KMoxBinaryValue.h"
#include "container/internal/KMoxFooterCode.h"
#include "core/KMoxTimeStamp.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include <zlib.h>

namespace moxtest
{

using Bytes = std::vector<std::uint8_t>;

class BinaryBuilder
{
public:
    explicit BinaryBuilder(bool bigEndian = false) : big_(bigEndian) {}

    // Writes 27 bytes: the 21-byte magic, 0x1A, the byte-order flag (1 for big-endian) and the
    // version at offset 23, in the builder's order.
    BinaryBuilder& Header(std::uint32_t version,
                          std::string_view magic = {"Velmora MOX Binary  \0", 21})
    {
        Raw(magic);
        bytes_.push_back(0x1A);
        bytes_.push_back(big_ ? 1 : 0);
        U32(version);
        return *this;
    }

    BinaryBuilder& Begin(std::string_view name)
    {
        // The three slots hold the end offset, the value count and the value-list length, each 0
        // until End patches it.
        open_.push_back({bytes_.size(), 0, 0, false});
        U32(0);
        U32(0);
        U32(0);
        bytes_.push_back(static_cast<std::uint8_t>(name.size()));
        Raw(name);
        // Values start right after the name: 12 bytes of slots, one length byte and the name's
        // bytes.
        open_.back().listStart = bytes_.size();
        return *this;
    }
    BinaryBuilder& I(std::int32_t v)
    {
        return Code('I').U32(static_cast<std::uint32_t>(v)).Count();
    }
    BinaryBuilder& L(std::int64_t v)
    {
        return Code('L').U64(static_cast<std::uint64_t>(v)).Count();
    }
    BinaryBuilder& Y(std::int16_t v)
    {
        return Code('Y').U16(static_cast<std::uint16_t>(v)).Count();
    }
    BinaryBuilder& C(char v)
    {
        Code('C');
        bytes_.push_back(static_cast<std::uint8_t>(v));
        return Count();
    }
    BinaryBuilder& Z(std::uint8_t v)
    {
        Code('Z');
        bytes_.push_back(v);
        return Count();
    }
    // F and D store the IEEE bit pattern, byte-swapped like any integer.
    BinaryBuilder& F(float v) { return Code('F').U32(std::bit_cast<std::uint32_t>(v)).Count(); }
    BinaryBuilder& D(double v) { return Code('D').U64(std::bit_cast<std::uint64_t>(v)).Count(); }
    // Strings as the writer stores them (Class::Name reordered).
    BinaryBuilder& S(std::string_view v) { return StoredS(moxsdk_2012_0::StoredStringForm(v)); }
    // Writes the given bytes verbatim after a 32-bit length, with no reordering, so a test can
    // store forms that S would change.
    BinaryBuilder& StoredS(std::string_view stored)
    {
        Code('S').U32(static_cast<std::uint32_t>(stored.size()));
        Raw(stored);
        return Count();
    }
    BinaryBuilder& R(std::span<const std::uint8_t> v)
    {
        Code('R').U32(static_cast<std::uint32_t>(v.size()));
        bytes_.insert(bytes_.end(), v.begin(), v.end());
        return Count();
    }
    // An array of numbers of the code's element size; compressed as one zlib stream when asked.
    template <typename T>
    BinaryBuilder& Array(char code, std::initializer_list<T> elements, bool compress = false)
    {
        Bytes data;
        for (const T e : elements)
            Append(data, e);
        return ArrayBytes(code, static_cast<std::uint32_t>(elements.size()), data, compress);
    }
    // Elements already in the file's byte order; encoding and length can be set to lie.
    BinaryBuilder& ArrayBytes(char code, std::uint32_t count, const Bytes& data, bool compress,
                              std::uint32_t encoding = 0xFFFFFFFF)
    {
        // Layout is code, element count, encoding, stored byte length, then the data. The encoding
        // defaults to 1 when compressed and 0 otherwise; 0xFFFFFFFF means "use the default", so
        // that exact value cannot be forced.
        Bytes stored = data;
        if (compress)
        {
            // Sizes the buffer to zlib's worst case, compresses at level 6, then shrinks it to the
            // size compress2 reports.
            uLongf size = compressBound(static_cast<uLong>(data.size()));
            stored.resize(size);
            compress2(stored.data(), &size, data.data(), static_cast<uLong>(data.size()), 6);
            stored.resize(size);
        }
        Code(code).U32(count).U32(encoding != 0xFFFFFFFF ? encoding : (compress ? 1 : 0));
        U32(static_cast<std::uint32_t>(stored.size()));
        bytes_.insert(bytes_.end(), stored.begin(), stored.end());
        return Count();
    }
    BinaryBuilder& BeginBlock()
    {
        // Freezes the value-list length here, so that records nested after this point are not
        // counted in it.
        CloseList();
        return *this;
    }
    // A null record is 13 zero bytes, the three slots plus an empty name's length byte, and it
    // ends the nested list.
    BinaryBuilder& EndBlock() { return Null(); }
    BinaryBuilder& End()
    {
        // When BeginBlock was never called, the list closes here. Example: Begin("A") at offset s,
        // then I(5), then End gives an end offset of s+19, a count of 1 and a list length of 5.
        CloseList();
        const Open o = open_.back();
        open_.pop_back();
        Patch(o.start, static_cast<std::uint32_t>(bytes_.size()));
        Patch(o.start + 4, o.count);
        Patch(o.start + 8, o.listLength);
        return *this;
    }
    BinaryBuilder& Null()
    {
        bytes_.insert(bytes_.end(), 13, 0);
        return *this;
    }

    // A field holding one value, in one call.
    BinaryBuilder& FieldI(std::string_view name, std::int32_t v) { return Begin(name).I(v).End(); }
    BinaryBuilder& FieldS(std::string_view name, std::string_view v)
    {
        return Begin(name).S(v).End();
    }

    // "MOXHeaderExtension" with the usual fields; extra fields can follow before EndBlock.
    BinaryBuilder& BeginHeaderExtension(std::int32_t headerVersion, std::int32_t version,
                                        std::int32_t encryption = 0)
    {
        Begin("MOXHeaderExtension").BeginBlock();
        FieldI("MOXHeaderVersion", headerVersion);
        FieldI("MOXVersion", version);
        return FieldI("EncryptionType", encryption);
    }
    BinaryBuilder& EndHeaderExtension() { return EndBlock().End(); }
    BinaryBuilder& TimeStampBlock(const moxsdk_2012_0::KMoxTimeStamp& t,
                                  std::int32_t version = 1000)
    {
        Begin("CreationTimeStamp").BeginBlock();
        FieldI("Version", version).FieldI("Year", t.year).FieldI("Month", t.month);
        FieldI("Day", t.day).FieldI("Hour", t.hour).FieldI("Minute", t.minute);
        FieldI("Second", t.second).FieldI("Millisecond", t.millisecond);
        return EndBlock().End();
    }

    // "FileId", "CreationTime" and "Creator" as a writer puts them at the top of section 0.
    BinaryBuilder& Identification(const moxsdk_2012_0::KMoxTimeStamp& t)
    {
        const auto id = moxsdk_2012_0::footercode::MakeFileId(t);
        Begin("FileId").R(id).End();
        FieldS("CreationTime", moxsdk_2012_0::footercode::FormatCreationTime(t));
        return FieldS("Creator", "MOX SDK/MOX Plugins version 2012.0 build=20100929");
    }

    // Footer after a section's null record: code, padding, block, signature. The block states
    // its distance from the section's start, 0 for the first section.
    BinaryBuilder& Footer(const moxsdk_2012_0::footercode::Block& code, std::size_t sectionStart,
                          bool firstSection, std::uint32_t version)
    {
        bytes_.insert(bytes_.end(), code.begin(), code.end());
        // Pads to the next multiple of 16; an already aligned size still gets 16 zero bytes, so
        // between 1 and 16 are always added.
        bytes_.insert(bytes_.end(), 16 - bytes_.size() % 16, 0);
        // The distance runs from sectionStart to the block's own start after padding.
        U32(firstSection ? 0 : static_cast<std::uint32_t>(bytes_.size() - sectionStart));
        U32(version);
        bytes_.insert(bytes_.end(), 120, 0);
        const auto& s = moxsdk_2012_0::footercode::kSignature;
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }

    std::size_t Size() const { return bytes_.size(); }
    Bytes& Data() { return bytes_; }
    Bytes Take() { return std::move(bytes_); }

    template <typename T> void Append(Bytes& out, T v) const
    {
        std::uint8_t b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        // Swaps the bytes when the requested order differs from the host's, so on a little-endian
        // host big_ stores 0x01020304 as 01 02 03 04.
        if (big_ == (std::endian::native == std::endian::little))
            for (std::size_t i = 0; i < sizeof(T) / 2; ++i)
                std::swap(b[i], b[sizeof(T) - 1 - i]);
        out.insert(out.end(), b, b + sizeof(T));
    }

private:
    struct Open
    {
        std::size_t start;
        std::uint32_t count;
        std::uint32_t listLength;
        bool listClosed;
        std::size_t listStart = 0;
    };

    BinaryBuilder& Code(char c)
    {
        bytes_.push_back(static_cast<std::uint8_t>(c));
        return *this;
    }
    BinaryBuilder& Count()
    {
        ++open_.back().count;
        return *this;
    }
    void CloseList()
    {
        Open& o = open_.back();
        if (!o.listClosed)
        {
            o.listLength = static_cast<std::uint32_t>(bytes_.size() - o.listStart);
            o.listClosed = true;
        }
    }
    BinaryBuilder& U16(std::uint16_t v)
    {
        Append(bytes_, v);
        return *this;
    }
    BinaryBuilder& U32(std::uint32_t v)
    {
        Append(bytes_, v);
        return *this;
    }
    BinaryBuilder& U64(std::uint64_t v)
    {
        Append(bytes_, v);
        return *this;
    }
    void Raw(std::string_view s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
    // Overwrites four bytes at an absolute offset in file order; End patches only slots that Begin
    // wrote, so they are always in range.
    void Patch(std::size_t at, std::uint32_t v)
    {
        Bytes b;
        Append(b, v);
        std::memcpy(bytes_.data() + at, b.data(), 4);
    }

    bool big_;
    Bytes bytes_;
    std::vector<Open> open_;
};

inline Bytes ToBytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

} // namespace moxtest
