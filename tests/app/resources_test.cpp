// The built-in resources: lookup by name, texts, pictures that decode, and the memory files
// of the start-up.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>
#include <wx/filesys.h>
#include <wx/mstream.h>

#include "app/resources.h"
#include "app/variants.h"
#include "embedded_resources.h"

namespace {

// Reads a whole file through wxFileSystem, so a "memory:" location takes the same path as it does
// for an HTML page. A location that cannot be opened gives the marker "<missing>", which keeps it
// apart from a file that exists but is empty.
std::string ReadLocation(const wxString& location)
{
    wxFileSystem fs;
    std::unique_ptr<wxFSFile> file(fs.OpenFile(location));
    if (!file)
        return "<missing>";
    std::string bytes;
    char buf[4096];
    wxInputStream* in = file->GetStream();
    while (in->CanRead())
    {
        in->Read(buf, sizeof buf);
        // CanRead may still be true when nothing is left, so a read of zero bytes ends the loop.
        // LastRead also gives the length to append: 5000 bytes arrive as 4096 and then 904.
        if (in->LastRead() == 0)
            break;
        bytes.append(buf, in->LastRead());
    }
    return bytes;
}

} // namespace

TEST(Resources, NamesAreFoundWithoutRegardToCase)
{
    const EmbeddedResource* lower = FindEmbeddedResource("texts_de");
    ASSERT_NE(lower, nullptr);
    // Comparing pointers shows that the other spelling finds the very same entry, not just one
    // with equal contents.
    EXPECT_EQ(FindEmbeddedResource("TEXTS_DE"), lower);
    EXPECT_EQ(FindEmbeddedResource("Texts_De"), lower);
    // The start of an existing name is no match; the whole name has to agree.
    EXPECT_EQ(FindEmbeddedResource("texts_d"), nullptr);
    EXPECT_EQ(FindEmbeddedResource(""), nullptr);
}

TEST(Resources, Texts)
{
    EXPECT_EQ(LoadResourceText("partner_html"), "");
    for (const char* name : {"privacy_de", "privacy_en"})
    {
        // The raw text keeps its placeholder, which GetPrivacyHtml fills in later. The picture
        // link has to match the name under which PutBuiltInMemoryFiles stores the logo.
        wxString html = LoadResourceText(name);
        EXPECT_TRUE(html.Contains("#appname#")) << name;
        EXPECT_TRUE(html.Contains("memory:app_logo.png")) << name;
    }
    EXPECT_FALSE(LoadResourceText("TEXTS_EN").empty());
}

// Plain ASCII texts take a shorter way than the others: every resource reads as its UTF-8.
TEST(Resources, TextsReadAsTheirUtf8)
{
    bool sawAscii = false, sawWider = false;
    for (const EmbeddedResource& r : EmbeddedResources())
    {
        const std::string_view bytes(reinterpret_cast<const char*>(r.data), r.size);
        // FromUTF8 gives an empty string for bytes that are not valid UTF-8, so a binary resource
        // is expected to load as an empty text.
        const wxString expected = wxString::FromUTF8(bytes.data(), bytes.size());
        EXPECT_EQ(LoadResourceText(r.name), expected) << r.name;
        const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](unsigned char c) { return c < 0x80; });
        // all_of is true for an empty range, so an empty resource must not count as ASCII text. In
        // the same way, the next line does not count binary data that decoded to nothing as wider
        // text.
        sawAscii |= ascii && !bytes.empty();
        sawWider |= !ascii && !expected.empty();
    }
    EXPECT_TRUE(sawAscii && sawWider) << "both kinds of text are among the resources";
}

// Every picture that the program asks for by name exists and decodes at its size.
TEST(Resources, EveryPictureDecodes)
{
    struct Case
    {
        const char* name;
        int width, height;
    } cases[] = {
        {"applogo_lumora", 160, 48},    {"applogo_slv", 160, 48},      {"applogo_marindo1", 160, 48},
        {"applogo_marindo2", 160, 48},  {"applogo_celtrix", 160, 48},  {"header_background", 1024, 64},
        {"header_background_marindo", 1024, 64}, {"header_background_celtrix", 1024, 64},
        {"button00", 144, 48},          {"button01", 144, 48},         {"button10", 144, 48},
        {"button11", 144, 48},          {"splash", 480, 300},          {"image_missing_png", 96, 96},
        {"dummy_32_png", 32, 32},       {"dummy_64_png", 64, 64},      {"dummy_96_png", 96, 96},
        {"go_up_png", 32, 32},          {"dir_new_png", 32, 32},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<wxImage> image = NewResourceImage(c.name);
        ASSERT_NE(image, nullptr) << c.name;
        ASSERT_TRUE(image->IsOk()) << c.name;
        EXPECT_EQ(image->GetSize(), wxSize(c.width, c.height)) << c.name;
    }
    // The edition table ends with an entry whose id is -1. An empty picture name means that the
    // edition has none there, so it is passed over.
    for (const EditionInfo* e = gEditions; e->id != -1; ++e)
        for (const char* name : {e->headerBackground, e->logo, e->secondLogo})
            if (*name)
            {
                EXPECT_NE(FindEmbeddedResource(name), nullptr) << "edition " << e->key << ": " << name;
            }
}

TEST(Resources, ImageOfMissingOrNonImageResource)
{
    // The two failures differ: an unknown name gives null, while a resource that is no picture
    // gives an image object that is not Ok. A caller has to test for both.
    EXPECT_EQ(NewResourceImage("no_such_picture"), nullptr);
    std::unique_ptr<wxImage> notAPicture = NewResourceImage("privacy_en");
    ASSERT_NE(notAPicture, nullptr);
    EXPECT_FALSE(notAPicture->IsOk());
}

TEST(Resources, AddResourceToMemoryFs)
{
    EXPECT_FALSE(AddResourceToMemoryFS("no_such_resource", "x.bin"));
    // An empty file name stores the resource under the name as passed in, capitals included, which
    // is why it is read back as PRIVACY_EN.
    ASSERT_TRUE(AddResourceToMemoryFS("PRIVACY_EN", ""));
    EXPECT_EQ(wxString::FromUTF8(ReadLocation("memory:PRIVACY_EN")), LoadResourceText("privacy_en"));
    ASSERT_TRUE(AddResourceToMemoryFS("privacy_de", "again.html"));
    ASSERT_TRUE(AddResourceToMemoryFS("privacy_en", "again.html")) << "a file of that name is replaced";
    EXPECT_EQ(wxString::FromUTF8(ReadLocation("memory:again.html")), LoadResourceText("privacy_en"));
}

TEST(Resources, StartupMemoryFiles)
{
    PutBuiltInMemoryFiles("applogo_celtrix");
    PutBuiltInMemoryFiles("applogo_celtrix"); // a second start-up in the same process
    const EmbeddedResource* logo = FindEmbeddedResource("applogo_celtrix");
    ASSERT_NE(logo, nullptr);
    // The memory file holds the encoded picture unchanged, byte for byte, not a decoded copy.
    EXPECT_EQ(ReadLocation("memory:app_logo.png"), std::string(reinterpret_cast<const char*>(logo->data), logo->size));
    for (const char* name : {"Lumora_de.txt", "Lumora_en.txt", "dsgvo_de.html", "dsgvo_en.html", "dummy_32.png",
                             "dummy_64.png", "dummy_96.png"})
    {
        std::string bytes = ReadLocation(wxString("memory:") + name);
        EXPECT_NE(bytes, "<missing>") << name;
        EXPECT_FALSE(bytes.empty()) << name;
    }
    EXPECT_TRUE(ReadLocation("memory:dsgvo_de.html").find("Datenschutz") != std::string::npos);

    std::string gif = ReadLocation("memory:null.gif");
    // The marker "<missing>" is 9 characters long, so an absent file stops the test here, before
    // any decoding.
    ASSERT_EQ(gif.size(), 43u);
    EXPECT_EQ(gif.substr(0, 6), "GIF89a");
    // The stream reads straight from the string's buffer without copying it, so gif has to stay
    // alive and unchanged until the image is loaded.
    wxMemoryInputStream in(gif.data(), gif.size());
    wxImage image;
    wxInitAllImageHandlers(); // as the start-up does; this case may run alone
    ASSERT_TRUE(image.LoadFile(in, wxBITMAP_TYPE_GIF));
    EXPECT_EQ(image.GetSize(), wxSize(1, 1));
    EXPECT_TRUE(image.IsTransparent(0, 0));
}

// Pictures decoded ahead on the decoding thread are handed over once, whole and under any
// spelling of their name (run under ThreadSanitizer too, for the queue and the hand-over).
TEST(Resources, PrefetchedPicturesAreTakenOnceAndEqualTheirDirectDecode)
{
    // Two real pictures, an unknown name, a text and a third picture share one queue: the two that
    // cannot be decoded must neither stop the others nor change what NewResourceImage returns for
    // them.
    const std::vector<wxString> names = {"button00", "HEADER_BACKGROUND", "no_such_picture", "privacy_en",
                                         "icon_pack_16"};
    PrefetchResourceImages(names);
    PrefetchResourceImages({"button00"}); // asked again while pending: decoded once

    for (const char* name : {"Button00", "header_background", "icon_pack_16"})
    {
        // There is no wait before this call, so the picture may still be queued or half decoded.
        // The call must return it complete in either case.
        std::unique_ptr<wxImage> ahead = NewResourceImage(name);
        ASSERT_NE(ahead, nullptr) << name;
        ASSERT_TRUE(ahead->IsOk()) << name;
        // Taken: the next call decodes anew, on this thread.
        std::unique_ptr<wxImage> again = NewResourceImage(name);
        ASSERT_NE(again, nullptr) << name;
        ASSERT_EQ(again->GetSize(), ahead->GetSize()) << name;
        // wxImage keeps three bytes of colour per pixel and stores alpha apart from them, so
        // button00 compares 144 * 48 * 3 = 20736 bytes. The cast makes the multiplication run in
        // size_t.
        const size_t bytes = static_cast<size_t>(ahead->GetWidth()) * ahead->GetHeight() * 3;
        EXPECT_EQ(memcmp(again->GetData(), ahead->GetData(), bytes), 0) << name;
        EXPECT_EQ(ahead->HasAlpha(), again->HasAlpha()) << name;
    }
    EXPECT_EQ(NewResourceImage("no_such_picture"), nullptr);
    std::unique_ptr<wxImage> text = NewResourceImage("privacy_en");
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->IsOk());
    WaitForPrefetchedImages();

    // A prefetch after the thread ended starts it again; waiting leaves the picture to be taken.
    PrefetchResourceImages({"splash"});
    WaitForPrefetchedImages();
    std::unique_ptr<wxImage> splash = NewResourceImage("splash");
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->GetSize(), wxSize(480, 300));
}
