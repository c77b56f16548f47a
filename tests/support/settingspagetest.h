#pragma once
// A settings page under test: fresh settings, a frame to hold the page, notices answered, and
// presses and clicks delivered as the toolkit delivers them.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/frame.h>

#include "app/app.h"
#include "support/fakemainwindow.h"
#include "support/guiutil.h"
#include "support/noticeanswers.h"
#include "support/testutil.h"

namespace testutil {

struct SettingsPageTest : ::testing::Test
{
    lumoraApp& app = wxGetApp();
    FakeMainWindow owner;
    wxFrame* frame = nullptr;
    NoticeAnswers notices;

    void SetUp() override
    {
        app.Init(gSettingsTable, "/", false);
        frame = new wxFrame(nullptr, wxID_ANY, "settings", wxPoint(0, 0), wxSize(900, 600));
    }
    void TearDown() override
    {
        DestroyAndWait(frame);
        app.Init(gSettingsTable, "/", false);
    }
    static void Press(wxWindow* page, int id)
    {
        wxWindow* button = page->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        SendCommand(button, wxEVT_BUTTON);
    }
    // Turns a yes/no box over and announces it.
    static void Click(wxWindow* page, int id)
    {
        auto* box = dynamic_cast<wxCheckBox*>(page->FindWindow(id));
        ASSERT_NE(box, nullptr) << id;
        box->SetValue(!box->GetValue());
        SendCommand(box, wxEVT_CHECKBOX, box->GetValue());
    }
};

} // namespace testutil
