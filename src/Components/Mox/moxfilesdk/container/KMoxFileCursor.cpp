/*
 * Reads the values of an open section through a cursor over its field tree. Each level holds
 * fields in first-seen order, each field holds instances, and each instance holds a run of entries
 * in the level's value tables. BeginField or BeginFieldAt picks an instance and resets its value
 * cursor. Each Next* call takes the value at that cursor and moves it on, and EndField moves the
 * field to its next instance. Binary values are decoded from the level's bytes in the file's byte
 * order, while ASCII values are slices of the level's text parsed on demand. EnterBlock reads a
 * child level onto the nested stack and LeaveBlock hands it back through SpareLevel, so views and
 * spans taken from a level stop being valid once it is left.
 */
#include "container/KMoxBase64.h"
#include "container/KMoxFile.h"
#include "container/internal/KMoxArrayDecoder.h"
#include "container/internal/KMoxAsciiLevelCollector.h"
#include "container/internal/KMoxAsciiTokenizer.h"
#include "container/internal/KMoxBinaryFormat.h"
#include "container/internal/KMoxBinaryValue.h"
#include "container/internal/KMoxFileImpl.h"
#include "container/internal/KMoxTextNumber.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace moxsdk_2012_0
{

namespace bf = binaryformat;

namespace
{

// In ASCII, a section (or, with none open, the file) of this version or later stores times as
// integer ticks; older ones store seconds as a floating-point number.
constexpr std::int32_t kTicksInAsciiVersion = 2001;

// The value a Next* operation reads: the one at the cursor of the current instance, after which
// the cursor moves on whether or not there was a value.
struct ValueRef
{
    KMoxLevel* level = nullptr;
    KMoxFieldInstance* instance = nullptr;
    std::uint32_t index = 0; // index into the level's value tables
};

// Consumes one position even when it holds no value. For an instance with valueCount 2, three
// calls give firstValue+0, then firstValue+1, then nullopt with the cursor left at 3.
std::optional<ValueRef> TakeValue(KMoxFileImpl& d)
{
    KMoxLevel* level = d.Current();
    KMoxFieldInstance* instance = level ? level->CurrentInstance() : nullptr;
    if (!instance)
        return std::nullopt;
    const std::uint32_t at = instance->cursor;
    // Saturates instead of wrapping, so a cursor at the maximum never returns to 0 and reads the
    // first value again.
    if (instance->cursor < std::numeric_limits<std::uint32_t>::max())
        ++instance->cursor;
    if (at >= instance->valueCount)
        return std::nullopt;
    return ValueRef{level, instance, instance->firstValue + at};
}

// The same lookup without moving the cursor, so ValueType, IsValueQuoted and NextTime can inspect
// a value that a later Take call still reads.
std::optional<ValueRef> PeekValue(const KMoxFileImpl& d)
{
    KMoxLevel* level = d.Current();
    KMoxFieldInstance* instance = level ? level->CurrentInstance() : nullptr;
    if (!instance || instance->cursor >= instance->valueCount)
        return std::nullopt;
    return ValueRef{level, instance, instance->firstValue + instance->cursor};
}

KMoxBinaryValue BinaryOf(const KMoxFileImpl& d, const ValueRef& v)
{
    KMoxBinaryValue value;
    // The value lies at its recorded offset inside the list of the instance it belongs to and is
    // decoded with the file's byte order.
    BinaryValueAt(v.level->ValueListOf(*v.instance), v.level->valueOffsets[v.index], d.bigEndian,
                  value);
    return value;
}

std::string_view TextOf(const ValueRef& v)
{
    // The view points into the level's own text, so it is valid only while that level is kept.
    const KMoxTextSlice slice = v.level->valueTexts[v.index];
    return std::string_view(v.level->text).substr(slice.offset, slice.length);
}

// The integer at the cursor: binary with the value's own width, ASCII as unsigned C conversion.
std::int64_t TakeInteger(KMoxFileImpl& d)
{
    const auto v = TakeValue(d);
    // A missing value reads as 0. Callers narrow the 64-bit result with static_cast, so 70000 read
    // by NextShort gives 4464.
    if (!v)
        return 0;
    if (d.binary)
        return BinaryInteger(BinaryOf(d, *v));
    return static_cast<std::int64_t>(ParseUnsignedText(TextOf(*v)));
}

double TakeDouble(KMoxFileImpl& d)
{
    const auto v = TakeValue(d);
    if (!v)
        return 0.0;
    const double value = d.binary ? BinaryDouble(BinaryOf(d, *v)) : ParseDoubleText(TextOf(*v));
    // Binary and ASCII results both go through the same FlushDenormal step.
    return FlushDenormal(value);
}

// Converting array elements between kinds never leaves the target's range.
template <typename T, typename S> T ConvertElement(S value)
{
    // Any nonzero source becomes true, including 0.5 and NaN.
    if constexpr (std::is_same_v<T, bool>)
    {
        return value != S{};
    }
    else if constexpr (std::is_floating_point_v<S> && std::is_integral_v<T>)
    {
        // From floating point to integer, NaN gives 0 and out-of-range values clamp: 300.7 read as
        // int8 gives 127. Comparing against the limit cast to S avoids an undefined cast, because
        // int64 max as a double rounds up to 2^63 and is caught by the >= test.
        if (std::isnan(value))
            return T{};
        if (value <= static_cast<S>(std::numeric_limits<T>::min()))
            return std::numeric_limits<T>::min();
        if (value >= static_cast<S>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        return static_cast<T>(value);
    }
    else if constexpr (std::is_same_v<T, float> && std::is_same_v<S, double>)
    {
        return NarrowToFloat(value);
    }
    else
    {
        // Integer to integer uses static_cast, which wraps: a stored int32 of 300 read as int8
        // gives 44.
        return static_cast<T>(value);
    }
}

template <typename T> T ElementFromText(std::string_view text)
{
    if constexpr (std::is_floating_point_v<T>)
        return ConvertElement<T>(FlushDenormal(ParseDoubleText(text)));
    else
        return ConvertElement<T>(ParseUnsignedText(text));
}

// Elements stored in the kind of the array code that T can use as they are.
template <typename T> bool SameKind(char code)
{
    // Bool never matches a stored kind, so bool arrays always go through ConvertElement. Integers
    // match any integer code of equal element size regardless of signedness, so an 'i' element of
    // -1 read as uint32 gives 4294967295.
    if constexpr (std::is_same_v<T, bool>)
        return false;
    else if constexpr (std::is_floating_point_v<T>)
        return (code == 'f' && sizeof(T) == 4) || (code == 'd' && sizeof(T) == 8);
    else
        return code != 'b' && code != 'f' && code != 'd' && bf::ArrayElementSize(code) == sizeof(T);
}

template <typename T, typename S>
void ConvertStored(const std::uint8_t* from, std::size_t count, std::uint8_t* to)
{
    // Copies through memcpy so no element is accessed at an unaligned or type-punned address.
    for (std::size_t i = 0; i < count; ++i)
    {
        S s;
        std::memcpy(&s, from + i * sizeof(S), sizeof(S));
        const T t = ConvertElement<T>(s);
        std::memcpy(to + i * sizeof(T), &t, sizeof(T));
    }
}

// Brings count decoded elements of the code's kind in storage into elements of kind T.
template <typename T>
bool ToKind(char code, std::size_t count, KMoxArrayStorage& storage, std::span<const T>& out)
{
    // Conversion goes into fresh storage, which is then swapped in, so afterwards storage holds
    // elements of T and the span below points at them.
    if (!SameKind<T>(code))
    {
        KMoxArrayStorage converted;
        const std::span<std::uint8_t> room = converted.Prepare(count * sizeof(T));
        // An empty room for a nonzero count means the allocation failed; out stays as the caller
        // set it.
        if (room.empty() && count != 0)
            return false;
        const std::uint8_t* from = storage.Data();
        switch (code)
        {
        // 'b' and 'c' are both read as one unsigned byte per element.
        case 'b':
        case 'c':
            ConvertStored<T, std::uint8_t>(from, count, room.data());
            break;
        case 'h':
            ConvertStored<T, std::int16_t>(from, count, room.data());
            break;
        case 'i':
            ConvertStored<T, std::int32_t>(from, count, room.data());
            break;
        case 'l':
            ConvertStored<T, std::int64_t>(from, count, room.data());
            break;
        case 'f':
            ConvertStored<T, float>(from, count, room.data());
            break;
        case 'd':
            ConvertStored<T, double>(from, count, room.data());
            break;
        // An unknown code gives false and leaves out unchanged.
        default:
            return false;
        }
        storage.Swap(converted);
    }
    out = std::span<const T>(reinterpret_cast<const T*>(storage.Data()), count);
    return true;
}

} // namespace

bool KMoxFile::BeginField(std::string_view name)
{
    KMoxLevel* level = impl_->Current();
    if (!level)
        return false;
    // Takes the field's nextInstance, which only EndField and BeginFieldAt move. Calling
    // BeginField twice without EndField therefore returns the same instance, and once every
    // instance has been passed it fails.
    const int index = level->IndexOf(name);
    if (index < 0)
        return false;
    KMoxField& field = level->Fields()[static_cast<std::size_t>(index)];
    if (field.nextInstance >= field.instances.size())
        return false;
    level->SetCurrent(index, static_cast<int>(field.nextInstance));
    // Resets the value cursor so that entering an instance again starts at its first value.
    field.instances[field.nextInstance].cursor = 0;
    return true;
}

bool KMoxFile::BeginFieldAt(int fieldIndex, int instanceIndex)
{
    KMoxLevel* level = impl_->Current();
    if (!level || fieldIndex < 0 || fieldIndex >= static_cast<int>(level->Fields().size()))
        return false;
    KMoxField& field = level->Fields()[static_cast<std::size_t>(fieldIndex)];
    if (instanceIndex < 0 || instanceIndex >= static_cast<int>(field.instances.size()))
        return false;
    level->SetCurrent(fieldIndex, instanceIndex);
    // Setting nextInstance means a following EndField and BeginField continue from
    // instanceIndex+1.
    field.nextInstance = static_cast<std::uint32_t>(instanceIndex);
    field.instances[static_cast<std::size_t>(instanceIndex)].cursor = 0;
    return true;
}

void KMoxFile::EndField()
{
    KMoxLevel* level = impl_->Current();
    if (!level || !level->CurrentInstance())
        return;
    KMoxField& field = level->Fields()[static_cast<std::size_t>(level->CurrentField())];
    // Capped at the instance count. With 3 instances, three BeginField/EndField pairs visit 0, 1
    // and 2, and a fourth BeginField fails.
    if (field.nextInstance < field.instances.size())
        ++field.nextInstance;
    // With no current instance, every Next* call returns its empty or zero result until the next
    // BeginField.
    level->ClearCurrentInstance();
}

int KMoxFile::FieldInstanceCount(std::string_view name) const
{
    const KMoxLevel* level = impl_->Current();
    const KMoxField* field = level ? level->Find(name) : nullptr;
    return field ? static_cast<int>(field->instances.size()) : 0;
}

int KMoxFile::FieldCount() const
{
    const KMoxLevel* level = impl_->Current();
    return level ? static_cast<int>(level->Fields().size()) : 0;
}

KString KMoxFile::FieldName(int fieldIndex) const
{
    const KMoxLevel* level = impl_->Current();
    if (!level || fieldIndex < 0 || fieldIndex >= static_cast<int>(level->Fields().size()))
        return KString();
    return KString(level->Fields()[static_cast<std::size_t>(fieldIndex)].name);
}

int KMoxFile::FieldInstanceCountAt(int fieldIndex) const
{
    const KMoxLevel* level = impl_->Current();
    if (!level || fieldIndex < 0 || fieldIndex >= static_cast<int>(level->Fields().size()))
        return 0;
    return static_cast<int>(level->Fields()[static_cast<std::size_t>(fieldIndex)].instances.size());
}

int KMoxFile::ValueCount() const
{
    KMoxLevel* level = impl_->Current();
    const KMoxFieldInstance* instance = level ? level->CurrentInstance() : nullptr;
    if (!instance)
        return 0;
    // Clamped so a count above the int32 range does not turn negative.
    return static_cast<int>(
        std::min<std::uint32_t>(instance->valueCount, std::numeric_limits<std::int32_t>::max()));
}

char KMoxFile::ValueType() const
{
    const auto v = PeekValue(*impl_);
    // With no value at the cursor the answer is 'S'. For ASCII, only an unquoted text starting
    // with '*' counts as an array ('a'), so a quoted "*x" stays a string.
    if (!v)
        return 'S';
    if (impl_->binary)
        return BinaryOf(*impl_, *v).code;
    const std::string_view text = TextOf(*v);
    return (!v->level->quoted[v->index] && !text.empty() && text.front() == '*') ? 'a' : 'S';
}

bool KMoxFile::IsValueQuoted() const
{
    const auto v = PeekValue(*impl_);
    return v && !impl_->binary && v->level->quoted[v->index];
}

char KMoxFile::NextChar()
{
    const auto v = TakeValue(*impl_);
    if (!v)
        return 0;
    if (impl_->binary)
    {
        const KMoxBinaryValue value = BinaryOf(*impl_, *v);
        // Only values of code 'C' or 'Z' give a character; any other binary type gives 0.
        return (value.code == 'C' || value.code == 'Z') ? static_cast<char>(BinaryInteger(value))
                                                        : 0;
    }
    const std::string_view text = TextOf(*v);
    return text.empty() ? 0 : text.front();
}

std::string_view KMoxFile::NextStringView(std::string& scratch)
{
    const auto v = TakeValue(*impl_);
    if (!v)
        return {};
    // Binary text that has to be rebuilt lands in scratch, so the view is then valid only while
    // scratch is untouched.
    if (impl_->binary)
        return BinaryStringView(BinaryOf(*impl_, *v), scratch);
    return TextOf(*v);
}

KString KMoxFile::NextString()
{
    const auto v = TakeValue(*impl_);
    if (!v)
        return KString();
    if (impl_->binary)
        return BinaryString(BinaryOf(*impl_, *v));
    return KString(TextOf(*v));
}

bool KMoxFile::NextBool()
{
    return TakeInteger(*impl_) != 0;
}

std::int16_t KMoxFile::NextShort()
{
    return static_cast<std::int16_t>(TakeInteger(*impl_));
}

std::int32_t KMoxFile::NextInt()
{
    return static_cast<std::int32_t>(TakeInteger(*impl_));
}

std::uint32_t KMoxFile::NextUInt()
{
    return static_cast<std::uint32_t>(TakeInteger(*impl_));
}

std::int64_t KMoxFile::NextInt64()
{
    return TakeInteger(*impl_);
}

float KMoxFile::NextFloat()
{
    return NarrowToFloat(TakeDouble(*impl_));
}

double KMoxFile::NextDouble()
{
    return TakeDouble(*impl_);
}

KTime KMoxFile::NextTime()
{
    KMoxFileImpl& d = *impl_;
    KTime time;
    if (d.binary)
    {
        // The value is decoded once and read as ticks or as seconds by its type.
        const auto v = TakeValue(d);
        if (!v)
            return time;
        const KMoxBinaryValue value = BinaryOf(d, *v);
        if (value.code == 'L')
            return KTime(BinaryInteger(value));
        time.FromSecondsDouble(FlushDenormal(BinaryDouble(value)));
        return time;
    }
    // Peeks rather than takes, because TakeInteger or TakeDouble below consumes the value.
    const auto v = PeekValue(d);
    bool ticks = false;
    if (v)
    {
        // Example: the text "12345" gives 12345 ticks in a version-2001 section and 12345 seconds
        // in a version-2000 one. With no value, ticks stays false and TakeDouble still moves the
        // cursor and returns 0.
        const std::int32_t version = d.openSection >= 0 ? CurrentSectionVersion() : d.fileVersion;
        ticks = version >= kTicksInAsciiVersion;
    }
    if (ticks)
        return KTime(TakeInteger(d));
    time.FromSecondsDouble(TakeDouble(d));
    return time;
}

std::span<const std::uint8_t> KMoxFile::NextRaw()
{
    const auto v = TakeValue(*impl_);
    if (!v)
        return {};
    if (impl_->binary)
        return BinaryBytes(BinaryOf(*impl_, *v));
    // ASCII stores raw bytes as base64. A failed or empty decode gives an empty span, and the
    // decoded bytes are copied into the value's own storage so that the span outlives the
    // temporary.
    const auto decoded = DecodeBase64(TextOf(*v));
    if (!decoded || decoded->empty())
        return {};
    const std::span<std::uint8_t> room =
        v->level->DecodedStorage(v->index).Prepare(decoded->size());
    if (room.empty())
        return {};
    std::memcpy(room.data(), decoded->data(), decoded->size());
    return room;
}

template <typename T> bool KMoxFile::NextArrayOf(std::span<const T>& elements)
{
    KMoxFileImpl& d = *impl_;
    // Cleared first so that every early return, true or false, leaves no elements.
    elements = {};
    const auto v = TakeValue(d);
    if (!v)
        return false;
    // Each value has its own storage, so reading the same value again replaces what an earlier
    // span showed.
    KMoxArrayStorage& storage = v->level->DecodedStorage(v->index);
    if (d.binary)
    {
        const KMoxBinaryValue value = BinaryOf(d, *v);
        // The cursor has already moved on, so a false here still consumes the value.
        if (!bf::IsArrayCode(value.code))
            return false;
        std::size_t count = 0;
        // A decode or conversion failure still returns true with elements empty, which is how a
        // damaged array is reported.
        if (DecodeBinaryArray(value.payload, value.code, storage, count))
            ToKind<T>(value.code, count, storage, elements);
        return true;
    }

    const std::string_view text = TextOf(*v);
    if (v->level->quoted[v->index] || text.empty() || text.front() != '*')
        return false;
    // The element count follows the '*'. An array with no block offset of its own reads as true
    // with no elements.
    const std::uint64_t count = ParseUnsignedText(text.substr(1));
    const std::uint64_t block = v->level->ArrayBlockOf(v->index);
    if (block == 0)
        return true;
    // The elements are the values of the single field of the array's own block.
    KMoxLevel level;
    std::string blockText;
    // The block is read again from the stream into a temporary level. It must hold exactly one
    // field with one instance of exactly count values, so a header of "*3" needs three values; any
    // other shape counts as damage and gives true with no elements.
    if (!CollectAsciiLevel(*d.stream, block, KMoxAsciiCollect::WholeLevel, blockText) ||
        !TokenizeAsciiLevel(std::move(blockText), level) || level.Fields().size() != 1 ||
        level.Fields().front().instances.size() != 1 ||
        level.Fields().front().instances.front().valueCount != count)
        return true;
    const std::span<std::uint8_t> room =
        storage.Prepare(static_cast<std::size_t>(count) * sizeof(T));
    // An allocation failure for a nonzero count also gives true with no elements.
    if (room.empty() && count != 0)
        return true;
    const KMoxFieldInstance& instance = level.Fields().front().instances.front();
    // i fits in uint32 because count was checked to equal the instance's uint32 valueCount.
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const KMoxTextSlice slice = level.valueTexts[instance.firstValue + i];
        const T element =
            ElementFromText<T>(std::string_view(level.text).substr(slice.offset, slice.length));
        std::memcpy(room.data() + i * sizeof(T), &element, sizeof(T));
    }
    elements = std::span<const T>(reinterpret_cast<const T*>(room.data()), count);
    return true;
}

bool KMoxFile::NextArray(std::span<const bool>& e)
{
    return NextArrayOf(e);
}
bool KMoxFile::NextArray(std::span<const std::int8_t>& e)
{
    return NextArrayOf(e);
}
bool KMoxFile::NextArray(std::span<const std::uint8_t>& e)
{
    return NextArrayOf(e);
}
bool KMoxFile::NextArray(std::span<const std::int16_t>& e)
{
    return NextArrayOf(e);
}
bool KMoxFile::NextArray(std::span<const std::uint16_t>& e)
{
    return NextArrayOf(e);
}
bool KMoxFile::NextArray(std::span<const std::int32_t>& e)
{
    return NextArrayOf(e);
}
bool KMoxFile::NextArray(std::span<const std::uint32_t>& e)
{
    return NextArrayOf(e);
}
bool KMoxFile::NextArray(std::span<const std::int64_t>& e)
{
    return NextArrayOf(e);
}
bool KMoxFile::NextArray(std::span<const std::uint64_t>& e)
{
    return NextArrayOf(e);
}
bool KMoxFile::NextArray(std::span<const float>& e)
{
    return NextArrayOf(e);
}
bool KMoxFile::NextArray(std::span<const double>& e)
{
    return NextArrayOf(e);
}

// Consumes one instance, so repeated calls with the same name read successive instances. The
// default applies only when BeginField fails; a present instance with no value gives NextInt's 0
// instead.
std::int32_t KMoxFile::ReadIntField(std::string_view name, std::int32_t defaultValue)
{
    if (!BeginField(name))
        return defaultValue;
    const std::int32_t value = NextInt();
    EndField();
    return value;
}

bool KMoxFile::ReadBoolField(std::string_view name, bool defaultValue)
{
    if (!BeginField(name))
        return defaultValue;
    const bool value = NextBool();
    EndField();
    return value;
}

double KMoxFile::ReadDoubleField(std::string_view name, double defaultValue)
{
    if (!BeginField(name))
        return defaultValue;
    const double value = NextDouble();
    EndField();
    return value;
}

KString KMoxFile::ReadStringField(std::string_view name, const KString& defaultValue)
{
    if (!BeginField(name))
        return defaultValue;
    KString value = NextString();
    EndField();
    return value;
}

char KMoxFile::ReadCharField(std::string_view name, char defaultValue)
{
    if (!BeginField(name))
        return defaultValue;
    const char value = NextChar();
    EndField();
    return value;
}

std::int64_t KMoxFile::ReadInt64Field(std::string_view name, std::int64_t defaultValue)
{
    if (!BeginField(name))
        return defaultValue;
    const std::int64_t value = NextInt64();
    EndField();
    return value;
}

float KMoxFile::ReadFloatField(std::string_view name, float defaultValue)
{
    if (!BeginField(name))
        return defaultValue;
    const float value = NextFloat();
    EndField();
    return value;
}

KTime KMoxFile::ReadTimeField(std::string_view name, KTime defaultValue)
{
    if (!BeginField(name))
        return defaultValue;
    const KTime value = NextTime();
    EndField();
    return value;
}

bool KMoxFile::HasBlock() const
{
    KMoxLevel* level = impl_->Current();
    const KMoxFieldInstance* instance = level ? level->CurrentInstance() : nullptr;
    // A block offset of 0 means the instance has no block.
    return instance && instance->blockOffset != 0;
}

bool KMoxFile::EnterBlock()
{
    KMoxFileImpl& d = *impl_;
    KMoxLevel* parent = d.Current();
    const KMoxFieldInstance* instance = parent ? parent->CurrentInstance() : nullptr;
    if (!instance || instance->blockOffset == 0)
        return false;
    // The depth limit stops unbounded nesting in a damaged file; reaching it stores Corrupted.
    if (d.nested.size() >= KMoxFileImpl::kMaxLevelDepth)
    {
        d.SetError(KMoxFileError::Corrupted);
        return false;
    }
    std::unique_ptr<KMoxLevel> child = d.NewLevel();
    std::uint64_t after = 0;
    // The child is read from the instance's block offset up to the end of its block in the parent,
    // using the parent buffer's tail. On failure the child is handed back through SpareLevel and
    // nothing is pushed.
    if (!d.ReadLevel(instance->blockOffset, parent->BlockEndOf(*instance), parent->buffer.Tail(),
                     *child, after))
    {
        d.SpareLevel(std::move(child));
        return false;
    }
    d.nested.push_back(std::move(child));
    return true;
}

void KMoxFile::LeaveBlock()
{
    // At the section's top level this does nothing. The parent keeps its current instance and
    // cursors, so reading resumes where it was before EnterBlock.
    if (!impl_->nested.empty())
    {
        impl_->SpareLevel(std::move(impl_->nested.back()));
        impl_->nested.pop_back();
    }
}

void KMoxFile::RewindLevel()
{
    // Affects only the current level; parent levels keep their state.
    if (KMoxLevel* level = impl_->Current())
        level->Rewind();
}

int KMoxFile::LevelDepth() const
{
    return static_cast<int>(impl_->nested.size());
}

} // namespace moxsdk_2012_0
