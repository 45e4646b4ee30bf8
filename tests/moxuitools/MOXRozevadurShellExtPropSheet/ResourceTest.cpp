/*
 * Checks the property page's compiled resources in the loaded DLL. A small reader walks the
 * US-English dialog template field by field, in the order the extended template format lays them
 * out. It compares the header, the frame, the font and each of the three control items against
 * expected values. A second test searches the manifest resource for the requested execution level.
 */
#include "resource.h"
#include "ShellExtTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace shellext::test
{
namespace
{

// Reads a DLGTEMPLATEEX as the dialog manager does.
class TemplateReader
{
public:
    // Holds a read position into resource bytes that it does not own; these must outlive the
    // reader.
    TemplateReader(const void* data, size_t size)
        : data_(static_cast<const unsigned char*>(data)), size_(size)
    {
    }
    // Copies only when the whole value lies inside the data, yet always advances the position.
    // Past the end it therefore yields a zero value, so a truncated template fails later checks
    // instead of being read out of bounds.
    template <class T> T Read()
    {
        T value{};
        if (offset_ + sizeof(T) <= size_)
            std::memcpy(&value, data_ + offset_, sizeof(T));
        offset_ += sizeof(T);
        return value;
    }
    std::wstring ReadText()
    {
        std::wstring text;
        // Stops at a zero word, or once the position reaches the end, where Read yields only
        // zeros.
        for (wchar_t c; (c = static_cast<wchar_t>(Read<WORD>())) != 0 && offset_ < size_;)
            text.push_back(c);
        return text;
    }
    // A name or an ordinal; the ordinals of the predefined classes become their names.
    std::wstring ReadNameOrOrdinal()
    {
        // A first word of 0 means nothing is present. 0xFFFF means an ordinal follows. Any other
        // value is the first character of a string, so the position steps back before that string
        // is read.
        const WORD first = Read<WORD>();
        if (first == 0)
            return L"";
        if (first == 0xFFFF)
        {
            const WORD ordinal = Read<WORD>();
            return ordinal == 0x80   ? L"button"
                   : ordinal == 0x81 ? L"edit"
                                     : L"#" + std::to_wstring(ordinal);
        }
        offset_ -= sizeof(WORD);
        return ReadText();
    }
    // Rounds the position up to a multiple of four: for example 6 becomes 8, and 8 stays 8.
    void AlignToDword() { offset_ = (offset_ + 3) & ~size_t{3}; }

private:
    const unsigned char* data_;
    size_t size_;
    size_t offset_ = 0;
};

// The expected fields of one control item, in the order the comparisons below read them.
struct Control
{
    WORD id;
    const wchar_t* className;
    const wchar_t* text;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
};

TEST(Resources, DialogTemplateOfThePage)
{
    ASSERT_NE(Dll().module, nullptr);
    // The language is part of the lookup, so the template must exist for US English in particular.
    const HRSRC resource =
        FindResourceExW(Dll().module, RT_DIALOG, MAKEINTRESOURCEW(IDD_MOX_INFORMATION),
                        MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(resource, nullptr);
    TemplateReader reader(LockResource(LoadResource(Dll().module, resource)),
                          SizeofResource(Dll().module, resource));
    // Version 1 followed by 0xFFFF marks the extended template layout that the reader assumes.
    EXPECT_EQ(reader.Read<WORD>(), 1);
    EXPECT_EQ(reader.Read<WORD>(), 0xFFFF);
    // The help id is read only to move past it.
    reader.Read<DWORD>();
    EXPECT_EQ(reader.Read<DWORD>(), 0u) << "extended style";
    EXPECT_EQ(reader.Read<DWORD>(), 0x48C00048u) << "style";
    // The item count, checked against the expected controls once the header has been read.
    const WORD count = reader.Read<WORD>();
    const short frame[] = {reader.Read<short>(), reader.Read<short>(), reader.Read<short>(),
                           reader.Read<short>()};
    EXPECT_EQ(std::vector<short>(std::begin(frame), std::end(frame)),
              (std::vector<short>{0, 0, 298, 272}));
    EXPECT_EQ(reader.ReadNameOrOrdinal(), L"") << "menu";
    EXPECT_EQ(reader.ReadNameOrOrdinal(), L"") << "class";
    EXPECT_EQ(reader.ReadText(), L"") << "caption";
    // The font fields follow the caption in this order, and the face name comes last.
    EXPECT_EQ(reader.Read<WORD>(), 8) << "point size";
    EXPECT_EQ(reader.Read<WORD>(), 400) << "weight";
    EXPECT_EQ(reader.Read<BYTE>(), 0) << "italic";
    EXPECT_EQ(reader.Read<BYTE>(), 0) << "character set";
    EXPECT_EQ(reader.ReadText(), L"MS Shell Dlg");

    // Listed in the order the items are stored, which the loop relies on.
    const Control expected[] = {
        {IDC_LOAD_IN_VIEWER, L"button", L"Load in MOX Viewer", 0x50010000, 0, 214, 251, 77, 14},
        {IDC_INFORMATION_TEXT, L"edit", L"", 0x503108C4, 0x00020020, 7, 7, 284, 241},
        {IDC_LOAD_IN_NOTEPAD, L"button", L"Load in Notepad", 0x58010000, 0, 133, 251, 77, 14},
    };
    ASSERT_EQ(count, std::size(expected));
    for (const Control& control : expected)
    {
        SCOPED_TRACE(control.id);
        // Each item begins on a four-byte boundary, so padding after the previous item is skipped
        // first.
        reader.AlignToDword();
        reader.Read<DWORD>();
        EXPECT_EQ(reader.Read<DWORD>(), control.exStyle) << "extended style";
        EXPECT_EQ(reader.Read<DWORD>(), control.style) << "style";
        const short rect[] = {reader.Read<short>(), reader.Read<short>(), reader.Read<short>(),
                              reader.Read<short>()};
        EXPECT_EQ(std::vector<short>(std::begin(rect), std::end(rect)),
                  (std::vector<short>{control.x, control.y, control.cx, control.cy}));
        EXPECT_EQ(reader.Read<DWORD>(), control.id);
        // The predefined-class ordinals map to lowercase names; the comparison ignores case, so a
        // class stored by name also matches.
        EXPECT_EQ(_wcsicmp(reader.ReadNameOrOrdinal().c_str(), control.className), 0);
        EXPECT_EQ(reader.ReadNameOrOrdinal(), control.text);
        // A creation-data size of 0 means no extra bytes follow this item.
        EXPECT_EQ(reader.Read<WORD>(), 0) << "creation data";
    }
}

TEST(Resources, ManifestAsksToRunAsTheInvoker)
{
    ASSERT_NE(Dll().module, nullptr);
    // The manifest is looked up by numeric type and id, then read as raw bytes.
    const HRSRC resource = FindResourceW(Dll().module, MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(24));
    ASSERT_NE(resource, nullptr);
    const std::string manifest(
        static_cast<const char*>(LockResource(LoadResource(Dll().module, resource))),
        SizeofResource(Dll().module, resource));
    // The attribute texts must appear with exactly this quoting and spacing.
    EXPECT_NE(manifest.find(R"(level="asInvoker")"), std::string::npos);
    EXPECT_NE(manifest.find(R"(uiAccess="false")"), std::string::npos);
}

} // namespace
} // namespace shellext::test
