/*
 * Checks that the footer code after a section's null record agrees with the section's file id and
 * creation time, and copies a section's creation time and node id into the file. Both functions
 * read only the first value of a top-level field's first instance through FirstValue. That helper
 * gives nothing when the field or instance is absent, and an empty value when the instance has no
 * value or its value cannot be read. CheckSectionFooter reads from impl's stream, so it moves the
 * stream's position.
 */
#include "container/internal/KMoxSectionIdentification.h"

#include "container/internal/KMoxBinaryValue.h"
#include "container/internal/KMoxFileImpl.h"
#include "container/internal/KMoxFooterCode.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace moxsdk_2012_0
{

namespace
{

// The first value of the first instance of a top-level field, when the field exists.
std::optional<KMoxBinaryValue> FirstValue(const KMoxFileImpl& impl, const KMoxLevel& top,
                                          std::string_view name)
{
    const KMoxField* field = top.Find(name);
    if (!field || field->instances.empty())
        return std::nullopt;
    const KMoxFieldInstance& instance = field->instances.front();
    KMoxBinaryValue value;
    // An instance that exists but has no readable value still counts as present; its empty value
    // then fails the size check in CheckSectionFooter.
    if (instance.valueCount == 0 ||
        !BinaryValueAt(top.ValueListOf(instance), top.valueOffsets[instance.firstValue], impl.bigEndian,
                       value))
        return KMoxBinaryValue{};
    return value;
}

} // namespace

bool CheckSectionFooter(KMoxFileImpl& impl, const KMoxLevel& top, std::uint64_t afterNullRecord,
                        bool lastSection)
{
    // FileId wins; Source is looked up only when FileId is absent.
    std::optional<KMoxBinaryValue> id = FirstValue(impl, top, "FileId");
    if (!id)
        id = FirstValue(impl, top, "Source");
    const std::optional<KMoxBinaryValue> time = FirstValue(impl, top, "CreationTime");

    footercode::Block code{};
    // Bytes left after the null record, 0 when the record ends at or past the file size, so the
    // subtraction cannot wrap.
    const std::uint64_t available =
        afterNullRecord < impl.fileSize ? impl.fileSize - afterNullRecord : 0;
    // At most one block is read; with 10 bytes left and a larger block, only 10 are read and
    // codeBytes is 10.
    const std::size_t codeBytes =
        static_cast<std::size_t>(std::min<std::uint64_t>(available, code.size()));
    if (codeBytes > 0 && !impl.stream->ReadExactAt(static_cast<std::int64_t>(afterNullRecord),
                                                   std::span(code).first(codeBytes)))
        return false;

    // A section with neither field passes, except the last section, which passes only when nothing
    // follows its null record.
    if (!id && !time)
        return !lastSection || codeBytes == 0;
    // Having one field without the other, or a block cut short by the end of the file, fails.
    if (!id || !time || codeBytes != code.size())
        return false;
    const std::span<const std::uint8_t> idBytes = BinaryBytes(*id);
    // Only the id's first block-size bytes are compared, so a shorter id cannot be copied and
    // fails.
    if (idBytes.size() < footercode::Block{}.size())
        return false;
    footercode::Block fileId{};
    std::copy_n(idBytes.begin(), fileId.size(), fileId.begin());
    const std::span<const std::uint8_t> timeBytes = BinaryBytes(*time);
    const KMoxTimeStamp stamp = footercode::ParseCreationTime(
        std::string_view(reinterpret_cast<const char*>(timeBytes.data()), timeBytes.size()));
    return footercode::Matches(code, fileId, stamp);
}

void ReadSectionIdentification(KMoxFileImpl& impl, const KMoxLevel& top)
{
    // creationTime keeps its earlier value when the field is absent.
    if (const auto time = FirstValue(impl, top, "CreationTime"))
    {
        const std::span<const std::uint8_t> bytes = BinaryBytes(*time);
        impl.creationTime = footercode::ParseCreationTime(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    // NodeId is preferred; Param2a is read only without it.
    std::optional<KMoxBinaryValue> node = FirstValue(impl, top, "NodeId");
    if (!node)
        node = FirstValue(impl, top, "Param2a");
    if (node)
    {
        impl.nodeId = BinaryString(*node);
        impl.nodeIdFound = true;
    }
}

} // namespace moxsdk_2012_0
