/*
 * Builds the scene-information object with its fourteen properties. Two of them are compound
 * parents holding five and four nested values. Plain texts and a shared thumbnail reference sit
 * beside them as members. The constructor either creates the properties through
 * ConstructProperties or binds each handle to its counterpart in the class shape. Construct is the
 * factory, Copy adds the texts and the thumbnail over the base copy, and ClearInfo empties most
 * values in place.
 */
#include "core/KMoxDocumentInfo.h"

#include "core/KMoxDateTime.h"
#include "core/KMoxThumbnail.h"
#include "core/MoxMemory.h"

#include <new>

namespace moxsdk_2012_0
{

KMoxDocumentInfo::KMoxDocumentInfo(std::string_view name) : KMoxObject(name)
{
    SetClassId(ClassId);
    // Readers make several of these per file; the class's finished shape saves building
    // fourteen properties each time.
    if (!ReadThroughClassShape())
    {
        // With no shape to read through, every property is created here. Passing true also makes
        // make reset a property that already existed to its type's default.
        ConstructProperties(true);
        return;
    }
    // Each handle is rebound through Bound to the shape's member of the same name, instead of the
    // fourteen creations that ConstructProperties would do.
    const auto& shape = static_cast<const KMoxDocumentInfo&>(*ReadThroughShape());
    for (auto [handle, shaped] :
         {std::pair{&DocumentUrl, &shape.DocumentUrl},
          {&SrcDocumentUrl, &shape.SrcDocumentUrl},
          {&Original, &shape.Original},
          {&OriginalApplicationVendor, &shape.OriginalApplicationVendor},
          {&OriginalApplicationName, &shape.OriginalApplicationName},
          {&OriginalApplicationVersion, &shape.OriginalApplicationVersion},
          {&OriginalDateTimeGMT, &shape.OriginalDateTimeGMT},
          {&OriginalFileName, &shape.OriginalFileName},
          {&LastSaved, &shape.LastSaved},
          {&LastSavedApplicationVendor, &shape.LastSavedApplicationVendor},
          {&LastSavedApplicationName, &shape.LastSavedApplicationName},
          {&LastSavedApplicationVersion, &shape.LastSavedApplicationVersion},
          {&LastSavedDateTimeGMT, &shape.LastSavedDateTimeGMT},
          {&DocumentEmbeddedUrl, &shape.DocumentEmbeddedUrl}})
        *handle = Bound(*shaped);
}

KMoxObject* KMoxDocumentInfo::Construct(KMoxObjectManager&, const char* name,
                                        const KMoxObject* source)
{
    // Returns null without allocating when MoxAllocationAllowed refuses the size, and also when
    // the nothrow allocation fails.
    if (!MoxAllocationAllowed(sizeof(KMoxDocumentInfo)))
        return nullptr;
    // A null name becomes the empty name. The source is copied only into an object that was
    // actually allocated.
    auto* info = new (std::nothrow) KMoxDocumentInfo(name ? name : "");
    if (info && source)
        info->Copy(*source);
    return info;
}

void KMoxDocumentInfo::ConstructProperties(bool forceDefaults)
{
    const KMoxDataType url = FindDataType("Url");
    const KMoxDataType compound = FindDataType("Compound");
    const KMoxDataType text = FindDataType("KString");
    const KMoxDataType dateTime = FindDataType("DateTime");

    // Every default is the type's empty value, which a new property already holds.
    auto make = [&](const KMoxProperty& parent, std::string_view name, KMoxDataType type)
    {
        bool created = false;
        // created is false when the parent already has a property of this name. Only in that case,
        // and only with forceDefaults, is the value reset.
        KMoxProperty p = KMoxProperty::Create(parent, name, type, {}, true, &created);
        if (forceDefaults && !created)
            p.SetValue(KMoxValue::DefaultOf(type.GetBaseTypeId()));
        return p;
    };
    const KMoxProperty root(this, 0); // the object itself as parent
    DocumentUrl = make(root, "DocumentUrl", url);
    SrcDocumentUrl = make(root, "SrcDocumentUrl", url);
    Original = make(root, "Original", compound);
    // Each child is made with its compound parent's handle, so Original must be assigned before
    // its five members and LastSaved before its four.
    OriginalApplicationVendor = make(Original, "ApplicationVendor", text);
    OriginalApplicationName = make(Original, "ApplicationName", text);
    OriginalApplicationVersion = make(Original, "ApplicationVersion", text);
    OriginalDateTimeGMT = make(Original, "DateTime_GMT", dateTime);
    OriginalFileName = make(Original, "FileName", text);
    LastSaved = make(root, "LastSaved", compound);
    LastSavedApplicationVendor = make(LastSaved, "ApplicationVendor", text);
    LastSavedApplicationName = make(LastSaved, "ApplicationName", text);
    LastSavedApplicationVersion = make(LastSaved, "ApplicationVersion", text);
    LastSavedDateTimeGMT = make(LastSaved, "DateTime_GMT", dateTime);
    DocumentEmbeddedUrl = make(root, "DocumentEmbeddedUrl", url);
}

KMoxThumbnail* KMoxDocumentInfo::GetThumbnail() const noexcept
{
    return static_cast<KMoxThumbnail*>(thumbnail_.Get());
}

void KMoxDocumentInfo::SetThumbnail(KMoxThumbnail* thumbnail)
{
    thumbnail_ = KMoxObjectRef(thumbnail);
}

void KMoxDocumentInfo::ClearInfo()
{
    // The six MetaData texts are plain members, not properties, so they are emptied directly.
    for (KString* text : {&title, &subject, &author, &keywords, &revision, &comment})
        text->Clear();
    thumbnail_.Reset();
    for (KMoxProperty* p :
         {&OriginalApplicationVendor, &OriginalApplicationName, &OriginalApplicationVersion,
          &OriginalFileName, &LastSavedApplicationVendor, &LastSavedApplicationName,
          &LastSavedApplicationVersion, &DocumentEmbeddedUrl})
        p->Set(KString());
    // A default KMoxDateTime has every field zero, month and day included, which is not a value
    // Parse would accept.
    OriginalDateTimeGMT.Set(KMoxDateTime{});
    LastSavedDateTimeGMT.Set(KMoxDateTime{});
}

bool KMoxDocumentInfo::Copy(const KMoxObject& source)
{
    // A failed base copy returns false before any text is touched. A source of another class gets
    // only the base copy and still returns true.
    if (!KMoxObject::Copy(source))
        return false;
    if (const auto* other = dynamic_cast<const KMoxDocumentInfo*>(&source))
    {
        title = other->title;
        subject = other->subject;
        author = other->author;
        keywords = other->keywords;
        revision = other->revision;
        comment = other->comment;
        thumbnail_ = other->thumbnail_;
    }
    return true;
}

} // namespace moxsdk_2012_0
