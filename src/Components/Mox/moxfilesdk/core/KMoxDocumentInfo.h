#pragma once
// Scene information: where a document comes from, the application that made it and the one
// that saved it last, its descriptive texts and an optional thumbnail.

#include "core/KMoxObject.h"
#include "core/KMoxObjectRef.h"
#include "core/KString.h"

namespace moxsdk_2012_0
{

class KMoxThumbnail;

class KMoxDocumentInfo : public KMoxObject
{
public:
    static inline KMoxClassId ClassId;

    explicit KMoxDocumentInfo(std::string_view name = {});
    static KMoxObject* Construct(KMoxObjectManager& manager, const char* name,
                                 const KMoxObject* source);

    // Properties, created in this order with empty defaults.
    KMoxProperty DocumentUrl;                 // "DocumentUrl" ("Url")
    KMoxProperty SrcDocumentUrl;              // "SrcDocumentUrl" ("Url")
    KMoxProperty Original;                    // "Original" ("Compound")
    KMoxProperty OriginalApplicationVendor;   // "Original|ApplicationVendor" ("KString")
    KMoxProperty OriginalApplicationName;     // "Original|ApplicationName" ("KString")
    KMoxProperty OriginalApplicationVersion;  // "Original|ApplicationVersion" ("KString")
    KMoxProperty OriginalDateTimeGMT;         // "Original|DateTime_GMT" ("DateTime")
    KMoxProperty OriginalFileName;            // "Original|FileName" ("KString")
    KMoxProperty LastSaved;                   // "LastSaved" ("Compound")
    KMoxProperty LastSavedApplicationVendor;  // "LastSaved|ApplicationVendor" ("KString")
    KMoxProperty LastSavedApplicationName;    // "LastSaved|ApplicationName" ("KString")
    KMoxProperty LastSavedApplicationVersion; // "LastSaved|ApplicationVersion" ("KString")
    KMoxProperty LastSavedDateTimeGMT;        // "LastSaved|DateTime_GMT" ("DateTime")
    KMoxProperty DocumentEmbeddedUrl;         // "DocumentEmbeddedUrl" ("Url")

    // The "MetaData" texts of the scene information.
    KString title;
    KString subject;
    KString author;
    KString keywords;
    KString revision;
    KString comment;

    // Shared, not owned: none once the thumbnail is destroyed.
    KMoxThumbnail* GetThumbnail() const noexcept;
    void SetThumbnail(KMoxThumbnail* thumbnail);

    // Empties the six texts, drops the thumbnail, empties the texts of "Original",
    // "LastSaved" and "DocumentEmbeddedUrl" and zeroes both "DateTime_GMT" values;
    // "DocumentUrl" and "SrcDocumentUrl" keep their values.
    void ClearInfo();

    // The object copy, then (from another KMoxDocumentInfo) the six texts and the thumbnail
    // reference, which is shared.
    bool Copy(const KMoxObject& source) override;

protected:
    void ConstructProperties(bool forceDefaults) override;

private:
    KMoxObjectRef thumbnail_;
};

} // namespace moxsdk_2012_0
