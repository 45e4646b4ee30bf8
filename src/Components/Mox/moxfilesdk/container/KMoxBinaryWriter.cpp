/*
 * Writes the binary scene format. A record is written as 12 zero bytes, a name length and the
 * name, followed by its values and any nested block. The Add functions tally the value count and
 * value-list length in the pending slot for the current level. CloseRecord, which runs from the
 * next BeginRecord or from EndBlock, patches the end offset and both tallies back into those 12
 * bytes. BeginBlock moves to a deeper level with an empty slot, and EndBlock ends it with a null
 * record. Arrays go through Gather, and the compressor when one is used, and WriteFooter closes a
 * section.
 */
#include "container/internal/KMoxBinaryWriter.h"

#include "container/internal/KMoxBinaryFormat.h"
#include "container/internal/KMoxBinaryValue.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace moxsdk_2012_0::binarywriter
{

namespace bf = binaryformat;

namespace
{

// Versions below this are written in the header as kOldHeaderVersion.
constexpr std::int32_t kFirstHeaderVersion = 6000;
constexpr std::uint32_t kOldHeaderVersion = 3000;
// Offsets, counts and lengths in a record header are 32-bit.
constexpr std::uint64_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();
// The name length is stored in a single byte.
constexpr std::size_t kMaxNameLength = 255;
constexpr std::uint8_t kEndOfFileMark = 0x1A;
// Tuples are gathered into slices of about this size when they cannot be written as they lie.
constexpr std::size_t kGatherSize = std::size_t{1} << 16;

// The current level indexes pending, so an entry for it must already exist. BeginBlock grows the
// vector for deeper levels.
KMoxPendingRecord& Slot(KMoxWriteState& state)
{
    return state.pending[static_cast<std::size_t>(state.level)];
}

void CountValue(KMoxWriteState& state, std::uint64_t size)
{
    KMoxPendingRecord& slot = Slot(state);
    // With no record open at this level, as right after BeginBlock, the value is not counted.
    if (!slot.active)
        return;
    ++slot.valueCount;
    slot.valueListLength += size;
}

// Calls sink with the array's bytes in the output's byte order, in slices.
template <typename Sink> bool Gather(const ArrayInput& in, bool bigEndian, Sink&& sink)
{
    const std::size_t tupleBytes = in.elementSize * in.tupleSize;
    // Bytes are swapped only when elements are wider than one byte and the output's byte order
    // differs from the machine's.
    const bool swap = in.elementSize > 1 && bigEndian != (std::endian::native == std::endian::big);
    // Tightly packed data in the right byte order goes to sink in a single call.
    if (!swap && in.stride == tupleBytes)
        return sink(std::span(in.data, static_cast<std::size_t>(in.tuples * tupleBytes)));
    std::vector<std::uint8_t> slice;
    slice.reserve(std::max(kGatherSize, tupleBytes));
    for (std::uint64_t t = 0; t < in.tuples; ++t)
    {
        const std::uint8_t* tuple = in.data + t * in.stride;
        const std::size_t at = slice.size();
        slice.insert(slice.end(), tuple, tuple + tupleBytes);
        if (swap)
        {
            for (std::size_t e = at; e < slice.size(); e += in.elementSize)
                std::reverse(slice.begin() + static_cast<std::ptrdiff_t>(e),
                             slice.begin() + static_cast<std::ptrdiff_t>(e + in.elementSize));
        }
        // Flushes when the next tuple would not fit. Slices therefore stay near kGatherSize, but
        // are never smaller than one tuple.
        if (slice.size() + tupleBytes > slice.capacity())
        {
            if (!sink(std::span<const std::uint8_t>(slice)))
                return false;
            slice.clear();
        }
    }
    // Sends the last partial slice. When there are no tuples and the gathering path is taken, sink
    // is never called.
    return slice.empty() || sink(std::span<const std::uint8_t>(slice));
}

} // namespace

std::uint32_t HeaderVersion(std::int32_t version)
{
    return version >= kFirstHeaderVersion ? static_cast<std::uint32_t>(version) : kOldHeaderVersion;
}

// The magic is followed by the 0x1A byte, a byte-order flag (1 for big-endian) and the 32-bit
// header version.
void WriteFileHeader(KMoxOutputBuffer& out, std::int32_t version)
{
    out.Put(bf::kMagic);
    out.PutU8(kEndOfFileMark);
    out.PutU8(out.BigEndian() ? 1 : 0);
    out.PutU32(HeaderVersion(version));
}

bool BeginRecord(KMoxWriteState& state, std::string_view name)
{
    // A quoted name is stored without its quotes.
    if (name.starts_with('"'))
        name = name.size() >= 2 ? name.substr(1, name.size() - 2) : std::string_view();
    if (name.size() > kMaxNameLength)
        return false;
    // The previous record at this level is closed first, so its end offset is where this record
    // begins.
    CloseRecord(state);
    KMoxPendingRecord& slot = Slot(state);
    slot = KMoxPendingRecord{true, state.out.Position(), 0, 0};
    // Room for the end offset, the value count and the list length, which CloseRecord patches in.
    state.out.PutZeros(12);
    state.out.PutU8(static_cast<std::uint8_t>(name.size()));
    state.out.Put(name);
    return true;
}

void CloseRecord(KMoxWriteState& state)
{
    KMoxPendingRecord& slot = Slot(state);
    if (!slot.active)
        return;
    slot.active = false;
    // The end comes after all values and any nested block. If it or a tally needs more than 32
    // bits, tooLarge is set and the header stays zero.
    const std::uint64_t end = state.out.Position();
    if (end > kMaxOffset || slot.valueCount > kMaxOffset || slot.valueListLength > kMaxOffset)
    {
        state.tooLarge = true;
        return;
    }
    std::uint8_t header[12];
    state.out.Encode(static_cast<std::uint32_t>(end), header);
    state.out.Encode(static_cast<std::uint32_t>(slot.valueCount), header + 4);
    state.out.Encode(static_cast<std::uint32_t>(slot.valueListLength), header + 8);
    state.out.PatchAt(slot.start, header);
}

void BeginBlock(KMoxWriteState& state)
{
    // The new level starts with an inactive slot. pending grows but never shrinks, so its slots
    // are reused.
    ++state.level;
    if (state.pending.size() <= static_cast<std::size_t>(state.level))
        state.pending.resize(static_cast<std::size_t>(state.level) + 1);
    Slot(state) = KMoxPendingRecord{};
}

void EndBlock(KMoxWriteState& state)
{
    // Closes the block's last record before writing the null record that ends the block.
    CloseRecord(state);
    WriteNullRecord(state.out);
    if (state.level > 0)
        --state.level;
}

void WriteNullRecord(KMoxOutputBuffer& out)
{
    out.PutZeros(bf::kNullRecordSize);
}

void AddValue(KMoxWriteState& state, char code, std::span<const std::uint8_t> payload)
{
    // A fixed-size value is the code byte and its payload, counted as 1 + size.
    state.out.PutChar(code);
    state.out.Put(payload.data(), payload.size());
    CountValue(state, 1 + payload.size());
}

void AddBytes(KMoxWriteState& state, char code, std::span<const std::uint8_t> bytes)
{
    // A length-prefixed value is the code, a 32-bit length and the bytes, counted as 5 + size.
    state.out.PutChar(code);
    state.out.PutU32(static_cast<std::uint32_t>(bytes.size()));
    state.out.Put(bytes.data(), bytes.size());
    CountValue(state, 5 + bytes.size());
}

void AddString(KMoxWriteState& state, std::string_view text)
{
    const auto bytes = [](std::string_view t)
    { return std::span(reinterpret_cast<const std::uint8_t*>(t.data()), t.size()); };
    // Text containing "::" is written in the form given by StoredStringForm.
    if (text.find("::") == std::string_view::npos)
        AddBytes(state, 'S', bytes(text));
    else
        AddBytes(state, 'S', bytes(StoredStringForm(text)));
}

bool AddArray(KMoxWriteState& state, const ArrayInput& input, int compressLevel,
              std::string& errorText)
{
    KMoxOutputBuffer& out = state.out;
    // For example, 100 tuples of 3 four-byte elements give 300 elements and a raw length of 1200.
    const std::uint64_t elements = input.tuples * input.tupleSize;
    const std::uint64_t rawLength = elements * input.elementSize;
    const bool compress = compressLevel >= 0;
    if (compress && !state.compressor.Begin(compressLevel, rawLength))
    {
        errorText = "Unable to initialize array compressor";
        return false;
    }
    out.PutChar(input.code);
    // Offset of the three 32-bit header fields: element count, encoding and length.
    const std::uint64_t header = out.Position();
    out.PutU32(static_cast<std::uint32_t>(elements));
    out.PutU32(compress ? bf::kArrayZlib : bf::kArrayRaw);
    // Uncompressed, the length is known now; compressed, it is patched once known.
    out.PutU32(static_cast<std::uint32_t>(compress ? elements : rawLength));
    // written becomes the byte length that is counted, which is the raw length or the compressor's
    // output.
    std::uint64_t written = rawLength;
    if (compress)
    {
        bool last = false;
        std::uint64_t fed = 0;
        bool ok = Gather(input, out.BigEndian(),
                         [&](std::span<const std::uint8_t> bytes)
                         {
                             fed += bytes.size();
                             last = fed == rawLength;
                             return state.compressor.Feed(bytes, last, out);
                         });
        // If the sink was never told it had the last slice, as with no tuples, an empty final Feed
        // flushes the compressor.
        if (ok && !last)
            ok = state.compressor.Feed({}, true, out);
        written = state.compressor.Produced();
        if (!ok || written > kMaxOffset)
        {
            errorText = "Error writing compressed array data";
            return false;
        }
        // The length field was first set to the element count, so it is patched only when the
        // output size differs from that.
        if (written != elements)
            out.PatchU32At(header + 8, static_cast<std::uint32_t>(written));
    }
    else
    {
        // The result is not checked, since this sink always returns true.
        Gather(input, out.BigEndian(),
               [&](std::span<const std::uint8_t> bytes)
               {
                   out.Put(bytes.data(), bytes.size());
                   return true;
               });
    }
    CountValue(state, 1 + bf::kArrayHeaderSize + written);
    return true;
}

bool WriteFooter(KMoxOutputBuffer& out, const footercode::Block& code, bool firstSection,
                 std::uint64_t sectionStart, std::uint32_t version)
{
    out.Put(code.data(), code.size());
    // Pads to the next multiple of 16, and writes a full 16 zeros when already aligned. Position
    // 35 gets 13 zeros up to 48, and position 48 gets 16 zeros up to 64.
    out.PutZeros(16 - out.Position() % 16);
    // The first section stores 0. Later sections store the distance from sectionStart to the end
    // of the padding.
    const std::uint64_t distance = firstSection ? 0 : out.Position() - sectionStart;
    if (distance > kMaxOffset)
        return false;
    out.PutU32(static_cast<std::uint32_t>(distance));
    out.PutU32(version);
    out.PutZeros(bf::kFooterBlockSize - 8);
    out.Put(footercode::kSignature.data(), footercode::kSignature.size());
    return true;
}

} // namespace moxsdk_2012_0::binarywriter
