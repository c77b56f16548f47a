#pragma once
// One running program for a whole test suite with the player back end the suite names, and a
// Media screen made for a test over the main window's panel.
#include <gtest/gtest.h>

#include "media/filectrl.h"
#include "media/player/mediapanel.h"
#include "media/player/vlcbackend.h"
#include "support/fakemainwindow.h"
#include "support/guiutil.h"
#include "support/runningapp.h"

namespace testutil {

struct MediaSuite : ::testing::Test
{
    static inline RunningApp* running = nullptr;

    // For a suite's SetUpTestSuite: the back end must be named before the program starts.
    static void StartProgram(const wxString& backend)
    {
        SetPlayerBackendName(backend);
        running = new RunningApp("");
    }
    static void TearDownTestSuite()
    {
        delete running;
        running = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(running && running->started); }
    void TearDown() override
    {
        if (panel)
        {
            panel->Destroy();
            panel = nullptr;
            RunEventsUntil([] { return false; }, 100);
        }
    }

    mediaPanel* MakePanel(int topic, const wxString& folder = wxString())
    {
        panel = new mediaPanel(&owner, running->frame->GetMainPanel());
        panel->SetSize(running->frame->GetMainPanel()->GetClientSize());
        panel->SetTopic(topic, folder);
        return panel;
    }
    // Selects the file list's row of that name, as a click does.
    void Select(const wxString& name)
    {
        const auto& entries = panel->GetFileCtrl()->GetEntries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i]->name == name)
                return panel->GetFileCtrl()->GetListBox()->SelectRow(static_cast<int>(i), true);
        ADD_FAILURE() << "no row " << name;
    }

    FakeMainWindow owner;
    mediaPanel* panel = nullptr;
};

} // namespace testutil
