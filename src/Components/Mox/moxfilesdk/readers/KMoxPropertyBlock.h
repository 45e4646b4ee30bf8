#pragma once
// Reading an object's property block ("Properties70" / "Properties60") from a scene file.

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

} // namespace moxsdk_2012_0
