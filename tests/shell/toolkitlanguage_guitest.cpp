// The toolkit's own words on a German screen: the pickers' button, the print preview's title
// and close button come from the toolkit's German catalog, as the program's own texts
// do from its table, whether the language comes from the desktop or from the settings.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/button.h>
#include <wx/filepicker.h>
#include <wx/frame.h>
#include <wx/prntbase.h>

#include "app/texts.h"
#include "modules/letter/writerpanel.h"
#include "settings/settingsframe.h"
#include "shell/navigation.h"
#include "support/runningapp.h"
#include "ui/bitmapbutton.h"

namespace {

struct ToolkitTexts
{
    wxString browse;       // the Expert page's first picker's button
    wxString previewTitle; // the letter's print preview
    wxString previewClose;
};

ToolkitTexts ReadToolkitTexts(mainFrame* frame)
{
    ToolkitTexts texts;
    if (settingsFrame* settings = frame->GetSettingsWindow())
    {
        if (auto* picker = dynamic_cast<wxDirPickerCtrl*>(wxWindow::FindWindowByName("dirpicker", settings)))
            if (auto* button = dynamic_cast<wxButton*>(picker->GetPickerCtrl()))
                texts.browse = button->GetLabelText();
        settings->Destroy();
    }
    wxWindow* letter = frame->GetPage(NAV_WRITER);
    auto* print = letter ? dynamic_cast<bitmapButton*>(letter->FindWindow(ID_WRITER_PRINT)) : nullptr;
    if (!print)
        return texts;
    print->SendClickEvent();
    wxPreviewFrame* preview = nullptr;
    testutil::RunEventsUntil([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* f = dynamic_cast<wxPreviewFrame*>(w))
                preview = f;
        return preview && preview->IsShown();
    });
    if (!preview)
        return texts;
    texts.previewTitle = preview->GetTitle();
    if (auto* close = dynamic_cast<wxButton*>(preview->FindWindow(wxID_PREVIEW_CLOSE)))
        texts.previewClose = close->GetLabelText();
    preview->Destroy();
    testutil::Settle();
    return texts;
}

} // namespace

TEST(ToolkitLanguage, AGermanDesktopGetsTheToolkitsGermanWords)
{
    // The desktop's language, with no language of the program's own chosen yet.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        unsetenv(name);
    setenv("LANG", "de_DE.UTF-8", 1);
    testutil::RunningApp app("topic_id=6310\n");
    ASSERT_NE(app.frame, nullptr);
    ASSERT_EQ(gTexts->GetLanguageCode(), "de");
    const ToolkitTexts texts = ReadToolkitTexts(app.frame);
    EXPECT_EQ(texts.browse, "Durchsuchen");
    EXPECT_EQ(texts.previewClose, wxString::FromUTF8("Schließen"));
    EXPECT_NE(texts.previewTitle.Find("Vorschau"), wxNOT_FOUND) << texts.previewTitle;
}

TEST(ToolkitLanguage, TheToolkitSpeaksTheLanguageTheProgramShows)
{
    // German chosen in the settings on an English desktop, and English on a German one.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        unsetenv(name);
    const struct
    {
        const char* lang;
        const char* language;
        const char* browse;
        const char* close;
    } cases[] = {{"C.UTF-8", "de", "Durchsuchen", "Schließen"}, {"de_DE.UTF-8", "en", "Browse", "Close"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.language);
        setenv("LANG", c.lang, 1);
        testutil::RunningApp app(std::string("topic_id=6310\nlanguage=") + c.language + "\n");
        ASSERT_NE(app.frame, nullptr);
        const ToolkitTexts texts = ReadToolkitTexts(app.frame);
        EXPECT_EQ(texts.browse, wxString::FromUTF8(c.browse));
        EXPECT_EQ(texts.previewClose, wxString::FromUTF8(c.close));
    }
}
