// The General and About pages under Xvfb: which rows exist, what a switch does at once, and
// where a link of the About page goes.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dir.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>

#include "app/app.h"
#include "app/notice.h"
#include "app/texts.h"
#include "platform/keygrab.h"
#include "settings/settingsaboutpanel.h"
#include "settings/settingsmiscpanel.h"
#include "support/fakemainwindow.h"
#include "support/guiutil.h"
#include "support/noticeanswers.h"
#include "support/settingspagetest.h"
#include "support/testutil.h"

namespace {

// Drives the General and About pages with hand-sent events and checks what reaches the settings,
// the disk, the main window and the user. A test builds a page with Make, whose options decide
// which rows exist, acts on one control, then compares app, the ordered call log owner.calls and
// the texts in notices.messages. These objects come from the base fixture. Tests that replace a
// global, such as gTexts or the Super key blocker, save the old one first and put it back before
// the replacement goes out of scope.
struct GeneralPage : testutil::SettingsPageTest
{
    // The page becomes a child of frame, which owns it, so callers never delete it. Tests that
    // build several pages in a loop destroy each one themselves.
    settingsMiscPanel* Make(const GeneralPageOptions& options = GeneralPageOptions())
    {
        return new settingsMiscPanel(frame, &owner, frame->GetFont(), options);
    }
    // Gives null both when no window has the id and when that window is no check box, so one null
    // check covers presence and type.
    wxCheckBox* Box(wxWindow* page, int id) { return dynamic_cast<wxCheckBox*>(page->FindWindow(id)); }
};

// Takes the Super keys or refuses, as another program holding them would make the X11 grab do.
class FakeBlocker : public platform::SuperKeyBlocker
{
public:
    // The answer is fixed for the life of the object: Block gives the same result however often it
    // is called.
    explicit FakeBlocker(bool grant) : m_grant(grant) {}
    bool Block() override { return m_grant; }
    void Unblock() override {}

private:
    bool m_grant;
};

// A program folder with German and English tables of its own.
struct LanguageFolder
{
    testutil::TempDir dir;
    LanguageFolder()
    {
        // The name is appended without a separator, so Path() has to end in one for the folder to
        // land inside the temporary one.
        wxMkdir(dir.Path() + "texts");
        // Both tables hold the same key with different words, so the text read back shows which
        // table is in use.
        testutil::WriteFile(dir.Path() + "texts/Lumora_de.txt", "\nSF_SETTINGS=Einstellungen\n");
        testutil::WriteFile(dir.Path() + "texts/Lumora_en.txt", "\nSF_SETTINGS=Settings\n");
    }
    TextEnvironment Env() const { return TextEnvironment{dir.Path(), "Lumora", "www.lumora.example", "en_GB"}; }
};

} // namespace

TEST_F(GeneralPage, RowsFollowPortableModeProductAndKeyboardEdition)
{
    LanguageFolder program;
    TextManager texts("en", program.Env());
    TextManager* saved = gTexts;
    // gTexts now points at a local object. It has to be set back before this function returns, or
    // later tests would follow a dangling pointer.
    gTexts = &texts;
    for (bool portable : {false, true})
        for (bool language : {false, true})
            for (bool keyboard : {false, true})
            {
                SCOPED_TRACE(testing::Message() << "portable " << portable << ", language " << language
                                                << ", keyboard " << keyboard);
                // The values are positional: language, portable, keyboard. The loops nest in
                // another order, and since all three are bool a swap would still compile.
                settingsMiscPanel* page = Make({language, portable, keyboard});
                EXPECT_EQ(page->FindWindow(settingsMiscPanel::ID_LANGUAGE) != nullptr, language);
                EXPECT_EQ(page->GetLanguageChoice() != nullptr, language);
                // The ids come from different enums. The casts give the braced list one element
                // type, which the range loop needs.
                for (int id : {(int)settingsMiscPanel::ID_UPDATE_NOW, (int)SETTING_AUTOUPDATE,
                               (int)SETTING_FORCEAUTOUPDATE, (int)SETTING_AUTOSTART})
                    EXPECT_EQ(page->FindWindow(id) != nullptr, !portable) << id;
                for (int id : {settingsMiscPanel::ID_KEYBOARD_SETTINGS, settingsMiscPanel::ID_KEYBOARD_LARGER,
                               settingsMiscPanel::ID_KEYBOARD_SMALLER})
                    EXPECT_EQ(page->FindWindow(id) != nullptr, keyboard) << id;
                // These rows do not depend on the options, so they are looked up in all eight
                // combinations.
                for (int id : {6412, 6417, 6421, 6422, 6423, 6427, 6425, 6426, 6420, 6428, 6418, 6419})
                    EXPECT_NE(Box(page, id), nullptr) << id;
                if (keyboard)
                {
                    // "+" comes before "-".
                    const wxWindowList& children = page->GetChildren();
                    // The child list keeps the order in which the controls were made. GetNext is
                    // the direct neighbour, so a control added between the two buttons would fail
                    // here as well.
                    const auto larger = children.Find(page->FindWindow(settingsMiscPanel::ID_KEYBOARD_LARGER));
                    ASSERT_NE(larger, nullptr);
                    ASSERT_NE(larger->GetNext(), nullptr);
                    EXPECT_EQ(larger->GetNext()->GetData()->GetId(), settingsMiscPanel::ID_KEYBOARD_SMALLER);
                }
                if (language)
                {
                    // The current language is the one selected.
                    const int current = texts.GetLanguages().Index("en");
                    // The expected position is looked up in the manager's own list, so the test
                    // does not depend on how the languages are sorted.
                    EXPECT_EQ(page->GetLanguageChoice()->GetSelection(), current);
                }
                // A child window is deleted at once, so each page is gone before the next is made
                // and before texts ends.
                page->Destroy();
            }
    gTexts = saved;
}

TEST_F(GeneralPage, TheLanguageChoiceSwitchesTheTextsAtOnceWithoutRestart)
{
    LanguageFolder program;
    TextManager texts("en", program.Env());
    TextManager* saved = gTexts;
    gTexts = &texts;
    settingsMiscPanel* page = Make({true, false, false});
    const int german = texts.GetLanguages().Index("de");
    ASSERT_NE(german, wxNOT_FOUND);
    page->GetLanguageChoice()->SetSelection(german);
    // SetSelection changes the control without sending an event, so the choice event has to be
    // sent by hand for the page to notice.
    testutil::SendCommand(page->GetLanguageChoice(), wxEVT_CHOICE, german);
    EXPECT_EQ(texts.GetLanguageCode(), "de");
    EXPECT_EQ(texts.GetText("SF_SETTINGS"), "Einstellungen");
    // Below 0 is the last language, past the end the first.
    page->SelectLanguage(-1);
    EXPECT_EQ(texts.GetLanguageCode(), texts.GetLanguages().Last());
    // size() is the first index past the end. In a list of two, -1 leads to index 1 and 2 leads to
    // index 0.
    page->SelectLanguage(static_cast<int>(texts.GetLanguages().size()));
    EXPECT_EQ(texts.GetLanguageCode(), texts.GetLanguages()[0]);
    EXPECT_FALSE(app.modified);
    gTexts = saved;
}

TEST_F(GeneralPage, UncheckingUpdatesClearsTheConsentWhichTickingAgainDoesNotRestore)
{
    app.SetBool(SETTING_AUTOUPDATE, true, false);
    // Both settings start as true, so that the first click has something to clear in each.
    app.SetBool(SETTING_PRIVACY_POLICY_CONFIRMED, true, false);
    settingsMiscPanel* page = Make();
    Click(page, SETTING_AUTOUPDATE);
    EXPECT_FALSE(app.GetBool(SETTING_AUTOUPDATE));
    EXPECT_FALSE(app.GetBool(SETTING_PRIVACY_POLICY_CONFIRMED));
    Click(page, SETTING_AUTOUPDATE);
    EXPECT_TRUE(app.GetBool(SETTING_AUTOUPDATE));
    EXPECT_FALSE(app.GetBool(SETTING_PRIVACY_POLICY_CONFIRMED));
}

TEST_F(GeneralPage, AutostartWritesAValidDesktopEntryAndRemovesIt)
{
    testutil::HomeScope home;
    settingsMiscPanel* page = Make();
    const wxString entry = app.GetAutostartLinkPath();
    // Stops the test before the click if the entry would land outside the temporary home, where it
    // would touch the real user's autostart folder.
    ASSERT_TRUE(entry.StartsWith(home.Path(""))) << entry;
    Click(page, SETTING_AUTOSTART);
    EXPECT_TRUE(app.GetBool(SETTING_AUTOSTART));
    ASSERT_TRUE(wxFileExists(entry));
    wxArrayString files;
    wxDir::GetAllFiles(wxPathOnly(entry), &files);
    // Exactly one file may be there, so a temporary or backup file left behind by the writing
    // fails the test.
    EXPECT_EQ(files.size(), 1u);
    // The helper returns text only, so the shell appends the exit status as the last line. Where
    // the validator is not installed the shell reports rc=127 and the test fails.
    const std::string validation =
        testutil::CommandOutput("desktop-file-validate '" + entry.ToStdString() + "' 2>&1; echo rc=$?");
    EXPECT_TRUE(validation.ends_with("rc=0\n")) << validation;
    EXPECT_EQ(validation.find("error"), std::string::npos) << validation;
    Click(page, SETTING_AUTOSTART);
    EXPECT_FALSE(app.GetBool(SETTING_AUTOSTART));
    EXPECT_FALSE(wxFileExists(entry));
    EXPECT_TRUE(notices.messages.empty());
}

TEST_F(GeneralPage, AnAutostartEntryThatCannotBeWrittenUnticksTheBoxWithAMessage)
{
    testutil::HomeScope home;
    // The configuration folder is a file: nothing can be created below it.
    ASSERT_TRUE(testutil::WriteFile(home.Path("blocked"), "x"));
    // A file in place of a folder stops root too, whom permission bits would not, so the failure
    // also occurs when the tests run as root.
    wxSetEnv("XDG_CONFIG_HOME", home.Path("blocked"));
    settingsMiscPanel* page = Make();
    Click(page, SETTING_AUTOSTART);
    EXPECT_FALSE(app.GetBool(SETTING_AUTOSTART));
    EXPECT_FALSE(Box(page, SETTING_AUTOSTART)->GetValue());
    ASSERT_EQ(notices.messages.size(), 1u);
    EXPECT_EQ(notices.messages[0], TextOf("SM_AUTOSTART_FAILED"));
}

TEST_F(GeneralPage, ASuperKeyBlockThatIsRefusedUnticksTheBoxWithAMessage)
{
    for (bool grant : {true, false})
    {
        SCOPED_TRACE(grant ? "granted" : "refused");
        // The messages pile up across both passes, so without this the count for the second pass
        // would include the first.
        notices.messages.clear();
        auto previous = platform::SetSuperKeyBlocker(std::make_shared<FakeBlocker>(grant));
        // The hook and the setting start switched off in both passes, so their later state can
        // only come from the click.
        app.m_keyboardHook.Enable(false);
        app.SetBool(SETTING_DISABLEWINKEY, false, false);
        settingsMiscPanel* page = Make();
        Click(page, SETTING_DISABLEWINKEY);
        // Setting, box and hook must agree: granted gives true for all three and no message,
        // refused gives false for all three and one message.
        EXPECT_EQ(app.GetBool(SETTING_DISABLEWINKEY), grant);
        EXPECT_EQ(Box(page, SETTING_DISABLEWINKEY)->GetValue(), grant);
        EXPECT_EQ(app.m_keyboardHook.IsEnabled(), grant);
        EXPECT_EQ(notices.messages.size(), grant ? 0u : 1u);
        // The hook is switched off while the fake is still installed, so the real blocker is not
        // involved in releasing it.
        app.m_keyboardHook.Enable(false);
        platform::SetSuperKeyBlocker(previous);
        page->Destroy();
    }
}

TEST_F(GeneralPage, HeaderSwitchesUpdateTheHeaderAndRestartSwitchesMarkTheRegistry)
{
    settingsMiscPanel* page = Make();
    for (int id : {SETTING_DISPLAY_DATE_TIME, SETTING_DISPLAY_CONNECTION_STATUS,
                   SETTING_DISPLAY_CONNECTION_STATUS_ERROR_ONLY})
    {
        // Cleared for each switch, so the comparison proves exactly one call per click.
        owner.calls.clear();
        Click(page, id);
        EXPECT_EQ(owner.calls, std::vector<std::string>{"UpdateHeader"}) << id;
    }
    EXPECT_FALSE(app.modified);
    owner.calls.clear();
    Click(page, SETTING_POWERDOWNONQUIT);
    EXPECT_EQ(owner.calls, std::vector<std::string>{"UpdateQuitButton"});
    // Reset here so that the mark checked below can only come from the full screen switch.
    app.modified = false;
    Click(page, SETTING_FULLSCREEN);
    EXPECT_TRUE(app.modified);
}

TEST_F(GeneralPage, KeyboardButtonsReachTheKeyboard)
{
    settingsMiscPanel* page = Make({false, false, true});
    testutil::SendCommand(page->FindWindow(settingsMiscPanel::ID_KEYBOARD_LARGER), wxEVT_BUTTON);
    testutil::SendCommand(page->FindWindow(settingsMiscPanel::ID_KEYBOARD_SMALLER), wxEVT_BUTTON);
    testutil::SendCommand(page->FindWindow(settingsMiscPanel::ID_KEYBOARD_SETTINGS), wxEVT_BUTTON);
    // One list covers all three presses, so it fixes the order too. The settings button alone
    // makes the last three calls: it hides this window, then sends ignorehide before showsettings.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"EnlargeKeyboard", "ShrinkKeyboard", "ShowSettings(false, -1)",
                                                     "SendKeyboardCommand(ignorehide)",
                                                     "SendKeyboardCommand(showsettings)"}));
}

TEST_F(GeneralPage, TheVersionLineNamesTheRunningSystemAndPlayerLibrary)
{
    const wxString line = RunningVersionLine();
    EXPECT_TRUE(line.StartsWith("OS Version: ")) << line;
    EXPECT_EQ(line.Find("3.0.11.0"), wxNOT_FOUND) << line;
    const wxString system = OsReleaseName("/etc/os-release");
    // On a system whose file yields no name there is nothing to look for, so the check is left
    // out.
    if (!system.empty())
    {
        EXPECT_NE(line.Find(system), wxNOT_FOUND) << line;
    }
    EXPECT_NE(line.Find("libVLC: 3."), wxNOT_FOUND) << line;
}

TEST_F(GeneralPage, AboutLinkHidesTheSettingsAndOpensTheInternetScreen)
{
    auto* page = new settingsAboutPanel(frame, &owner);
    // The page's own link is the vendor's site over https.
    EXPECT_NE(page->GetHtml()->ToText().Find(app.GetVendorHost()), wxNOT_FOUND);
    const wxString url = "https://" + app.GetVendorHost();
    // The handler is called directly, so no mouse click on laid-out text is needed. The expected
    // calls hide the settings before the browser opens.
    page->GetHtml()->OnLinkClicked(wxHtmlLinkInfo(url));
    EXPECT_EQ(owner.calls,
              (std::vector<std::string>{"ShowSettings(false, -1)", "OpenInBrowser(" + url.ToStdString() + ")"}));
    // The view itself never navigates.
    EXPECT_TRUE(page->GetHtml()->GetOpenedPage().empty());
}
