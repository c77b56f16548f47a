// Check boxes bound to settings, in a real window.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <wx/checkbox.h>
#include <wx/fileconf.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "app/svmanager.h"
#include "support/testutil.h"

namespace {

// Keeps the id and text of each signal it gets. The code is not stored, because the fixture
// connects it to SIGNAL_SETTING_CHANGED alone.
class CountingReceiver : public SignalReceiver
{
public:
    bool OnSignal(const int& code, int id, const wxString& text) override
    {
        ids.push_back(id);
        texts.push_back(text);
        return true;
    }
    std::vector<int> ids;
    std::vector<wxString> texts;
};

// A settings page: a panel in a frame, with the page's own handler for check-box events.
class CheckBoxes : public testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "settings");
        m_page = new wxPanel(m_frame);
        m_page->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { m_pageSaw.push_back(e.GetId()); });
        m_frame->Show();
        m_reg.Init(m_rows.data(), "/", false);
        SignalBus::Get().Connect(SIGNAL_SETTING_CHANGED, &m_listener);
    }
    void TearDown() override
    {
        // Destroy only marks the frame for deletion, which happens while events are handled.
        // Running them until no top-level window is left makes sure the page and its boxes are
        // gone before the fixture's members, which their handlers use.
        m_frame->Destroy();
        testutil::RunEventsUntil([] { return wxTopLevelWindows.empty(); });
    }
    // What a click does: the box changes, then its check-box event is processed.
    void Click(wxCheckBox* cb, int eventId = -1)
    {
        // SetValue sends no event, so the click's event is built by hand. ProcessEvent runs the
        // handlers before it returns, so a test can check the results at once. Another eventId
        // makes the event carry an id that is not the box's own.
        cb->SetValue(!cb->GetValue());
        wxCommandEvent e(wxEVT_CHECKBOX, eventId == -1 ? cb->GetId() : eventId);
        e.SetEventObject(cb);
        e.SetInt(cb->GetValue() ? 1 : 0);
        cb->GetEventHandler()->ProcessEvent(e);
    }

    // Each test works on its own copy of the table, so a changed value does not carry over to the
    // next. Declared before m_reg, the rows are also destroyed after it.
    std::vector<SettingEntry> m_rows{gSettingsTable, gSettingsTable + gSettingsTableSize};
    SVManager m_reg;
    CountingReceiver m_listener;
    wxFrame* m_frame = nullptr;
    wxPanel* m_page = nullptr;
    std::vector<int> m_pageSaw;
};

} // namespace

TEST_F(CheckBoxes, CreatedForABoolSettingWithItsIdLabelAndValue)
{
    wxCheckBox* cb = m_reg.CreateCheckBox(m_page, SETTING_FULLSCREEN, wxSize(300, -1));
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->GetId(), SETTING_FULLSCREEN);
    EXPECT_EQ(cb->GetLabel(), "SM_FULLSCREEN");
    EXPECT_EQ(cb->GetName(), "check");
    EXPECT_EQ(cb->GetParent(), m_page);
    EXPECT_TRUE(cb->GetValue()) << "fullscreen is on by default";
    EXPECT_EQ(m_reg.GetCheckBox(SETTING_FULLSCREEN), cb);

    EXPECT_EQ(m_reg.CreateCheckBox(m_page, 6424, wxDefaultSize), nullptr) << "no such setting";
    EXPECT_EQ(m_reg.CreateCheckBox(m_page, SETTING_EMAIL_VIEW_ZOOM, wxDefaultSize), nullptr) << "not a yes/no setting";
    // The two refused calls must not leave a stray window on the page.
    EXPECT_EQ(m_page->GetChildren().size(), 1u);
}

TEST_F(CheckBoxes, RestartSettingMarksModifiedAndEmitsNothing)
{
    wxCheckBox* cb = m_reg.CreateCheckBox(m_page, SETTING_FULLSCREEN, wxDefaultSize);
    Click(cb);
    EXPECT_FALSE(m_reg.GetBool(SETTING_FULLSCREEN));
    EXPECT_TRUE(m_reg.modified);
    EXPECT_TRUE(m_listener.ids.empty());
    // A command event climbs to the parent window only if no handler below ends it, so the manager
    // has to let it pass on.
    EXPECT_EQ(m_pageSaw, (std::vector<int>{SETTING_FULLSCREEN})) << "the page's own handler runs too";
}

TEST_F(CheckBoxes, NotifySettingEmitsSettingChangedAndLeavesModified)
{
    wxCheckBox* cb = m_reg.CreateCheckBox(m_page, SETTING_SHOW_RADIO_FAVORITES_ONLY, wxDefaultSize);
    Click(cb);
    EXPECT_TRUE(m_reg.GetBool(SETTING_SHOW_RADIO_FAVORITES_ONLY));
    EXPECT_FALSE(m_reg.modified);
    EXPECT_EQ(m_listener.ids, (std::vector<int>{6430}));
    // The signal names the setting but its text is empty, so a receiver has to ask the manager for
    // the new value.
    EXPECT_EQ(m_listener.texts, (std::vector<wxString>{""}));
}

TEST_F(CheckBoxes, SettingWithoutFlagsOnlyChangesItsValue)
{
    wxCheckBox* cb = m_reg.CreateCheckBox(m_page, SETTING_QUITASK, wxDefaultSize);
    Click(cb);
    EXPECT_FALSE(m_reg.GetBool(SETTING_QUITASK));
    EXPECT_FALSE(m_reg.modified);
    EXPECT_TRUE(m_listener.ids.empty());
}

TEST_F(CheckBoxes, EventWithAnUnknownIdIsPassedOnUntouched)
{
    wxCheckBox* cb = m_reg.CreateCheckBox(m_page, SETTING_FULLSCREEN, wxDefaultSize);
    // The box itself changes, but the manager goes by the id in the event, and 6424 belongs to no
    // row.
    Click(cb, 6424);
    EXPECT_TRUE(m_reg.GetBool(SETTING_FULLSCREEN)) << "no row matched, nothing changed";
    EXPECT_FALSE(m_reg.modified);
    EXPECT_EQ(m_pageSaw, (std::vector<int>{6424}));
}

TEST_F(CheckBoxes, SetBoolUpdatesTheBoxWithoutItsEvent)
{
    wxCheckBox* cb = m_reg.CreateCheckBox(m_page, SETTING_FULLSCREEN, wxDefaultSize);
    m_reg.SetBool(SETTING_FULLSCREEN, false, false);
    EXPECT_TRUE(cb->GetValue()) << "without updateControl the box stays";
    // The value is already false from the first call, so the box has to be updated even when the
    // value does not change.
    m_reg.SetBool(SETTING_FULLSCREEN, false, true);
    EXPECT_FALSE(cb->GetValue());
    // Lets any queued event arrive first, so that a late check-box event would be seen by the
    // checks below.
    wxYield();
    EXPECT_FALSE(m_reg.modified);
    EXPECT_TRUE(m_pageSaw.empty()) << "no check-box event was sent";
}

TEST_F(CheckBoxes, EnableControlActsOnlyOnACreatedBox)
{
    // The call is not remembered either: the box made next starts out enabled.
    m_reg.EnableControl(SETTING_AUTOSTART, false); // no box yet: nothing happens
    wxCheckBox* cb = m_reg.CreateCheckBox(m_page, SETTING_AUTOSTART, wxDefaultSize);
    EXPECT_TRUE(cb->IsEnabled());
    m_reg.EnableControl(SETTING_AUTOSTART, false);
    EXPECT_FALSE(cb->IsEnabled());
    m_reg.EnableControl(SETTING_AUTOSTART, true);
    EXPECT_TRUE(cb->IsEnabled());
}

TEST_F(CheckBoxes, ADestroyedBoxIsForgotten)
{
    wxCheckBox* cb = m_reg.CreateCheckBox(m_page, SETTING_FULLSCREEN, wxDefaultSize);
    // Deleting a child window also removes it from its parent, so the frame does not delete it
    // again in TearDown.
    delete cb; // the settings window goes away
    EXPECT_EQ(m_reg.GetCheckBox(SETTING_FULLSCREEN), nullptr);
    // None of these may reach the freed window.
    m_reg.SetBool(SETTING_FULLSCREEN, false, true);
    m_reg.EnableControl(SETTING_FULLSCREEN, false);
    EXPECT_TRUE(m_reg.Load());
    EXPECT_FALSE(m_reg.GetBool(SETTING_FULLSCREEN));

    // A box made again later is bound afresh.
    wxCheckBox* again = m_reg.CreateCheckBox(m_page, SETTING_FULLSCREEN, wxDefaultSize);
    EXPECT_EQ(m_reg.GetCheckBox(SETTING_FULLSCREEN), again);
    // The new box shows the value that was set while no box existed.
    EXPECT_FALSE(again->GetValue());
}

TEST_F(CheckBoxes, LoadSetsBoundBoxes)
{
    testutil::TempDir dir;
    testutil::WriteFile(dir.File("lumora.ini"), "fullscreen=0\nquitask=1\n");
    wxCheckBox* full = m_reg.CreateCheckBox(m_page, SETTING_FULLSCREEN, wxDefaultSize);
    wxCheckBox* quit = m_reg.CreateCheckBox(m_page, SETTING_QUITASK, wxDefaultSize);
    // Sets only the box, as no event is sent; the setting stays at its default, on. Load then
    // reads the same value from the file and still has to correct the box.
    quit->SetValue(false);
    {
        auto config = std::make_unique<wxFileConfig>("Lumora", "Kestrine", dir.File("lumora.ini"), wxEmptyString,
                                                     wxCONFIG_USE_LOCAL_FILE);
        wxConfigBase::Set(config.get());
        m_reg.Load();
        // The global configuration pointer does not own the object here, so it is cleared before
        // the unique_ptr deletes it at the end of the block.
        wxConfigBase::Set(nullptr);
    }
    EXPECT_FALSE(full->GetValue());
    EXPECT_TRUE(quit->GetValue());
    // Values that come from the file do not count as changes by the user.
    EXPECT_FALSE(m_reg.modified);
}
