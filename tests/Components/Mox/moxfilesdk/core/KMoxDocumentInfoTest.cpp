/*
 * Checks `KMoxDocumentInfo`, which holds six text members, an optional thumbnail and a property
 * tree. The tree has five top-level properties, two of them compounds: `Original` with five
 * children and `LastSaved` with four, addressed by paths joined with '|'. The fixture registers
 * the builtin data types before creating its objects, so `FindDataType` can match the property
 * types. It releases both objects before clearing the types. `Fill` sets every text, the
 * thumbnail, each string property and both dates, so the tests can see which values survive
 * `ClearInfo` and `Copy`.
 */
#include "core/KMoxDocumentInfo.h"

#include "core/KMoxDataType.h"
#include "core/KMoxThumbnail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace moxsdk_2012_0
{
namespace
{

class KMoxDocumentInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterBuiltinDataTypes();
        // Both objects are created with an empty name argument.
        info_.reset(new KMoxDocumentInfo(""));
        thumbnail_.reset(new KMoxThumbnail(""));
    }
    void TearDown() override
    {
        info_.reset();
        thumbnail_.reset();
        ClearDataTypes();
    }
    void Fill(KMoxDocumentInfo& info)
    {
        info.title = "T";
        info.subject = "S";
        info.author = "A";
        info.keywords = "K";
        info.revision = "R";
        info.comment = "C";
        // The thumbnail stays owned by the fixture's pointer; the info object only refers to it,
        // as the copy test's pointer comparison shows.
        info.SetThumbnail(thumbnail_.get());
        for (const char* path :
             {"DocumentUrl", "SrcDocumentUrl", "Original|ApplicationVendor",
              "Original|ApplicationName", "Original|ApplicationVersion", "Original|FileName",
              "LastSaved|ApplicationVendor", "LastSaved|ApplicationName",
              "LastSaved|ApplicationVersion", "DocumentEmbeddedUrl"})
            info.FindProperty(path).Set(path);
        info.OriginalDateTimeGMT.Set("01/02/2003 04:05:06.007");
        info.LastSavedDateTimeGMT.Set("08/09/2010 11:12:13.014");
    }
    KMoxObjectPtr<KMoxDocumentInfo> info_;
    KMoxObjectPtr<KMoxThumbnail> thumbnail_;
};

TEST_F(KMoxDocumentInfoTest, PropertiesInOrderWithTheirTypes)
{
    struct Case
    {
        const char* path;
        const char* type;
    };
    const Case cases[] = {
        {"DocumentUrl", "Url"},
        {"SrcDocumentUrl", "Url"},
        {"Original", "Compound"},
        {"Original|ApplicationVendor", "KString"},
        {"Original|ApplicationName", "KString"},
        {"Original|ApplicationVersion", "KString"},
        {"Original|DateTime_GMT", "DateTime"},
        {"Original|FileName", "KString"},
        {"LastSaved", "Compound"},
        {"LastSaved|ApplicationVendor", "KString"},
        {"LastSaved|ApplicationName", "KString"},
        {"LastSaved|ApplicationVersion", "KString"},
        {"LastSaved|DateTime_GMT", "DateTime"},
        {"DocumentEmbeddedUrl", "Url"},
    };
    for (const Case& c : cases)
    {
        const KMoxProperty p = info_->FindProperty(c.path);
        // `FindProperty` gives a handle that tests false when the path is missing.
        ASSERT_TRUE(p) << c.path;
        EXPECT_EQ(p.GetDataType(), FindDataType(c.type)) << c.path;
    }
    std::vector<std::string> topLevel;
    for (std::int32_t i = 0; i < info_->GetPropertyCount(); ++i)
        topLevel.emplace_back(info_->GetProperty(i).GetName().Data());
    EXPECT_EQ(topLevel, (std::vector<std::string>{"DocumentUrl", "SrcDocumentUrl", "Original",
                                                  "LastSaved", "DocumentEmbeddedUrl"}));
    EXPECT_EQ(info_->Original.GetChildCount(), 5);
    EXPECT_EQ(info_->LastSaved.GetChildCount(), 4);
    // A new `DocumentUrl` reads as "" rather than the fallback "x", so it already holds an empty
    // value.
    EXPECT_EQ(info_->DocumentUrl.GetOr(KString("x")), "");
    EXPECT_EQ(info_->GetThumbnail(), nullptr);
}

TEST_F(KMoxDocumentInfoTest, ClearInfoKeepsOnlyTheDocumentUrls)
{
    Fill(*info_);
    // Expected result: the texts and thumbnail are emptied and only `DocumentUrl` and
    // `SrcDocumentUrl` keep their values. The other strings, including `DocumentEmbeddedUrl`,
    // become "". The dates become a default `KMoxDateTime` rather than falling back to {1}.
    info_->ClearInfo();
    for (const KString* text : {&info_->title, &info_->subject, &info_->author, &info_->keywords,
                                &info_->revision, &info_->comment})
        EXPECT_TRUE(text->IsEmpty());
    EXPECT_EQ(info_->GetThumbnail(), nullptr);
    EXPECT_EQ(info_->DocumentUrl.GetOr(KString()), "DocumentUrl");
    EXPECT_EQ(info_->SrcDocumentUrl.GetOr(KString()), "SrcDocumentUrl");
    for (const char* path :
         {"Original|ApplicationVendor", "Original|ApplicationName", "Original|ApplicationVersion",
          "Original|FileName", "LastSaved|ApplicationVendor", "LastSaved|ApplicationName",
          "LastSaved|ApplicationVersion", "DocumentEmbeddedUrl"})
        EXPECT_EQ(info_->FindProperty(path).GetOr(KString("x")), "") << path;
    EXPECT_EQ(info_->OriginalDateTimeGMT.GetOr(KMoxDateTime{1}), KMoxDateTime{});
    EXPECT_EQ(info_->LastSavedDateTimeGMT.GetOr(KMoxDateTime{1}), KMoxDateTime{});
}

TEST_F(KMoxDocumentInfoTest, CopySharesTheThumbnail)
{
    Fill(*info_);
    KMoxObjectPtr<KMoxDocumentInfo> copy(new KMoxDocumentInfo("other"));
    // The target has a different name. The texts, the thumbnail pointer and the property values
    // are all copied.
    ASSERT_TRUE(copy->Copy(*info_));
    EXPECT_EQ(copy->title, "T");
    EXPECT_EQ(copy->comment, "C");
    EXPECT_EQ(copy->GetThumbnail(), thumbnail_.get());
    EXPECT_EQ(copy->LastSavedApplicationName.GetOr(KString()), "LastSaved|ApplicationName");
    EXPECT_EQ(copy->OriginalDateTimeGMT.GetOr(KMoxDateTime()).year, 2003);
    // The count stays 5, so `Copy` sets values on the existing properties instead of adding a
    // second set.
    EXPECT_EQ(copy->GetPropertyCount(), 5) << "no second set of properties";
}

} // namespace
} // namespace moxsdk_2012_0
