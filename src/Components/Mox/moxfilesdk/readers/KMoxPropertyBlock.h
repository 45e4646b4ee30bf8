#pragma once
// Reading an object's property block ("Properties70" / "Properties60") from a scene file.

#include <string>
#include <string_view>

namespace moxsdk_2012_0
{
class KMoxFile;
class KMoxObject;
class KMoxDataType;

enum class PropertyBlockDialect
{
    Version6, // "Properties70" or "Properties60" with "Property" entries
    Version7, // "Properties70" with "P" entries
};

// Reads the property block of the current level of `file` into `object`. True when there is
// no block or when it was read; entries that cannot be resolved are skipped.
bool ReadPropertyBlock(KMoxFile& file, KMoxObject& object, bool keepSkippable,
                       PropertyBlockDialect dialect = PropertyBlockDialect::Version7);

// The data type that a type name of a scene file stands for (the registered data types
// first, the file's own type names second); an invalid handle when neither knows it.
KMoxDataType FindPropertyTypeByFileName(const char* typeName);

// The kinds of the values that follow an entry's name, type name, label and flag letters, as
// the readers above take them, one letter per value in the codes the writer gives them ('Z',
// 'Y', 'I', 'L', 'F', 'D', 'S'), with 'T' for a time (stored as the file's version stores
// times) and 'B' for a blob's total size (its bytes follow in "BinaryData" fields of the
// entry's block). Empty when no value follows or the type is unknown. Needs the data types of
// a live object manager.
std::string PropertyEntryValueKinds(std::string_view typeName, std::string_view label,
                                    std::string_view flags, PropertyBlockDialect dialect);

} // namespace moxsdk_2012_0
