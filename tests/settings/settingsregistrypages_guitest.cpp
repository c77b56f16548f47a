// The TV/Radio and Modules pages: which switches they show, and what a click on them does.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/toolbook.h>

#include "app/app.h"
#include "settings/settingsframe.h"
#include "settings/settingsregistrypages.h"
#include "support/fakecredentials.h"
#include "support/guiutil.h"
#include "support/signalrecorder.h"
#include "ui/webengine.h"

namespace {

// Drives the checkboxes of two settings pages and checks the stored value, the change signal and
// how far the event travels. One test builds the modules page alone for each combination of
// options, the other opens the whole settings frame and clicks by control id. The fixture runs the
// application's Init before and after each test, so that a switch flipped in one is not carried
// into the next.
struct RegistryPages : ::testing::Test
{
    lumoraApp& app = wxGetApp();
    // Lives from before SetUp until after TearDown, so it is in place during both Init calls.
    testutil::FakeCredentialStore store;

    void SetUp() override { app.Init(gSettingsTable, "/", false); }
    void TearDown() override { app.Init(gSettingsTable, "/", false); }
};

// SetValue sends no event of its own, so the box is flipped first and the command is then sent
// with the new value, the state a handler finds after a real click.
void Click(wxWindow* page, int id)
{
    auto* box = dynamic_cast<wxCheckBox*>(page->FindWindow(id));
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_NE(box, nullptr) << id;
    box->SetValue(!box->GetValue());
    testutil::SendCommand(box, wxEVT_CHECKBOX, box->GetValue());
}

} // namespace

TEST_F(RegistryPages, GamesAndKeyboardSwitchesOnlyWhereTheyApply)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "modules");
    for (bool games : {false, true})
        for (bool keyboard : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "games " << games << ", keyboard " << keyboard);
            ModulesPageOptions options;
            options.gamesInstalled = games;
            options.keyboardEdition = keyboard;
            auto* page = new settingsModulesPanel(frame, nullptr, options);
            EXPECT_EQ(page->FindWindow(SETTING_MODULE_GAMES_VISIBLE) != nullptr, games);
            EXPECT_EQ(page->FindWindow(SETTING_MODULE_KEYBOARDBUTTON_VISIBLE) != nullptr, keyboard);
            EXPECT_EQ(page->FindWindow(SETTING_MODULE_REMOTESUPPORT_VISIBLE), nullptr);
            // The switches in page order.
            std::vector<int> order;
            // Children are listed in the order they were added, so their ids give the page order;
            // anything that is not a checkbox is passed over.
            for (wxWindow* child : page->GetChildren())
                if (dynamic_cast<wxCheckBox*>(child))
                    order.push_back(child->GetId());
            // Optional switches have a fixed place: 6490 follows 6489, and 6494 stands between
            // 6487 and 6495. The list has 11 ids with neither option and 13 with both.
            std::vector<int> expected{6482, 6483, 6484, 6485, 6488, 6489};
            if (games)
                expected.push_back(6490);
            expected.insert(expected.end(), {6491, 6486, 6487});
            if (keyboard)
                expected.push_back(6494);
            expected.insert(expected.end(), {6495, 6496});
            EXPECT_EQ(order, expected);
            // Removed before the next round, so the frame holds one page at a time.
            page->Destroy();
        }
    testutil::DestroyAndWait(frame);
}

TEST_F(RegistryPages, ClicksStoreAtOnceAndTheMediaPageKeepsItsEventsToItself)
{
    auto* frame = new settingsFrame(nullptr, 0, 0, -1, -1);
    int frameSaw = 0;
    // Command events climb from a control through its parents until a handler keeps them, so this
    // counts the clicks that a page lets past.
    frame->Bind(wxEVT_CHECKBOX, [&](wxCommandEvent&) { ++frameSaw; });
    wxWindow* media = frame->GetBook()->GetPage(SETTINGS_PAGE_MEDIA);
    wxWindow* modules = frame->GetBook()->GetPage(SETTINGS_PAGE_MODULES);
    testutil::SignalRecorder changed;
    // Connected once the frame is built, so the recorder holds only what the clicks cause.
    SignalBus::Get().Connect(SIGNAL_SETTING_CHANGED, &changed);

    EXPECT_EQ(media->FindWindow(SETTING_USE_HTML_TVPLAYER)->IsEnabled(), IsWebViewAvailable());
    Click(media, SETTING_SHOW_RADIO_FAVORITES_ONLY);
    EXPECT_TRUE(app.GetBool(SETTING_SHOW_RADIO_FAVORITES_ONLY));
    EXPECT_EQ(changed.ids, std::vector<int>{SETTING_SHOW_RADIO_FAVORITES_ONLY});
    // Still false after the first click, so the true expected further down can come only from the
    // modules page.
    EXPECT_FALSE(app.modified);
    EXPECT_EQ(frameSaw, 0) << "the media page's clicks end there";

    Click(modules, SETTING_MODULE_BROWSER_VISIBLE);
    // The click inverts the box, so false here also shows that the switch started on.
    EXPECT_FALSE(app.GetBool(SETTING_MODULE_BROWSER_VISIBLE));
    EXPECT_TRUE(app.modified);
    EXPECT_EQ(changed.ids.size(), 1u) << "no signal for a module switch";
    EXPECT_EQ(frameSaw, 1) << "the modules page lets its clicks travel on";
    testutil::DestroyAndWait(frame);
}
