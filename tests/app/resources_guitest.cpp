// Resource pictures as bitmaps (they need the toolkit) and the privacy page of the
// application object.
#include <gtest/gtest.h>
#include <wx/rawbmp.h>

#include "app/app.h"
#include "app/resources.h"
#include "app/texts.h"
#include "support/testutil.h"

// The two names fail in different ways, one being unknown and the other a resource that is no
// picture, yet both must end alike: LoadResourceBitmap gives a usable 16 by 16 bitmap, while
// NewResourceBitmap returns null, which its callers have to check.
TEST(ResourceBitmaps, MissingPictureIsATransparentPlaceholder)
{
    for (const char* name : {"no_such_picture", "privacy_en"})
    {
        wxBitmap bitmap = LoadResourceBitmap(name);
        ASSERT_TRUE(bitmap.IsOk()) << name;
        EXPECT_EQ(bitmap.GetSize(), wxSize(16, 16)) << name;
        wxImage image = bitmap.ConvertToImage();
        ASSERT_TRUE(image.HasAlpha()) << name;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(image.GetAlpha(x, y), 0) << name << " at " << x << "," << y;
        EXPECT_EQ(NewResourceBitmap(name), nullptr) << name;
    }
}

TEST(ResourceBitmaps, PicturesLoadByAnyCase)
{
    wxBitmap logo = LoadResourceBitmap("APPLOGO_LUMORA");
    ASSERT_TRUE(logo.IsOk());
    EXPECT_EQ(logo.GetSize(), wxSize(160, 48));
    std::unique_ptr<wxBitmap> splash = NewResourceBitmap("Splash");
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->GetSize(), wxSize(480, 300));
}

TEST(PrivacyPage, FollowsTheLanguageOfTheTextTables)
{
    testutil::TempDir dir;
    PutBuiltInMemoryFiles("applogo_lumora");
    testutil::WriteFile(dir.Path() + "texts/Lumora_fr.txt", "OK=Oui\n");
    lumoraApp& app = wxGetApp();
    const wxString oldName = app.GetAppDisplayName();
    app.SetAppDisplayName("Testora");

    EXPECT_EQ(app.GetPrivacyHtml(), "") << "no tables, no language";
    TextManager texts("de", TextEnvironment{dir.Path(), "Testora", "www.testora.example", "de_DE"});
    gTexts = &texts;
    wxString html = app.GetPrivacyHtml();
    EXPECT_TRUE(html.Contains("Datenschutz"));
    EXPECT_TRUE(html.Contains("Testora"));
    // The page's source holds #appname# as a placeholder, so the display name set above must have
    // taken its place.
    EXPECT_FALSE(html.Contains("#appname#"));
    texts.SelectLanguage("en");
    EXPECT_TRUE(app.GetPrivacyHtml().Contains("Privacy"));
    texts.SelectLanguage("fr");
    EXPECT_EQ(app.GetPrivacyHtml(), "") << "a language from a text file has no privacy page";
    // texts is a local object, so the global pointer is cleared before it goes out of scope. The
    // checks above are EXPECTs, which carry on after a failure, so the pointer and the display
    // name are put back even then.
    gTexts = nullptr;
    app.SetAppDisplayName(oldName);
}
