/*
 * Reserves a strip of the window for an external keyboard program and turns the strip's place and
 * visibility into text commands for it. Commands pass through SendCommand into the link's queue,
 * and while some wait there a 100 ms timer pumps until it is empty. Show and size events lead to
 * SendGeometry, which skips a rectangle equal to the last one recorded for the process.
 */
#include "shell/keyboardpanel.h"

#include <algorithm>

#include <wx/toplevel.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "platform/onscreenkeyboard.h"

namespace {

// One keyboard program for the whole process: the last place it took is shared.
wxRect gLastGeometry;
bool gHaveLastGeometry = false;

} // namespace

TastiaPanel::TastiaPanel(wxWindow* parent, bool enabled)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      m_link(std::make_unique<KeyboardLink>(platform::GetKeyboardProgram())), m_pumpTimer(this)
{
    // Both calls come before the Bind lines, so hiding the new panel sends no command.
    Enable(enabled);
    Hide();
    lumoraApp& app = wxGetApp();
    m_minHeight = app.ScaleLength(130);
    m_maxHeight = app.ScaleLength(300);
    if (gConfigWriters && gConfigWriters->GetConfig())
        m_height = gConfigWriters->GetConfig()->ReadLong("/keyboard_size", 200);
    SetMinSize(wxSize(-1, m_height));
    SetMaxSize(wxSize(-1, m_height));
    Bind(wxEVT_SIZE, &TastiaPanel::OnSize, this);
    Bind(wxEVT_SHOW, &TastiaPanel::OnShow, this);
    Bind(wxEVT_TIMER, &TastiaPanel::OnPumpTimer, this);
}

TastiaPanel::~TastiaPanel()
{
    // Called here because a virtual call to WriteConfig no longer reaches this class once the base
    // destructors run.
    WriteNow();
    m_pumpTimer.Stop();
    // If the program was never started, the link drops this at once instead of launching it.
    SendCommand("quit");
}

void TastiaPanel::ForgetLastGeometry()
{
    gHaveLastGeometry = false;
}

bool TastiaPanel::SendCommand(const wxString& command)
{
    const bool delivered = m_link->Send(command);
    AfterSend();
    return delivered;
}

void TastiaPanel::AfterSend()
{
    // Testing IsRunning keeps a burst of commands from restarting the interval again and again.
    if (m_link->Waiting() && !m_pumpTimer.IsRunning())
        m_pumpTimer.Start(100);
}

void TastiaPanel::OnPumpTimer(wxTimerEvent&)
{
    m_link->Pump();
    if (!m_link->Waiting())
        m_pumpTimer.Stop();
}

void TastiaPanel::SendGeometry()
{
    if (!IsEnabled())
        return;
    const wxRect r(GetScreenPosition(), GetSize());
    if (r.width < 256 || r.height < m_minHeight || (gHaveLastGeometry && r == gLastGeometry))
        return;
    // Remembered once queued: a command waiting for the program still goes out with it.
    if (SendCommand(wxString::Format("r=%d %d %d %d", r.x, r.y, r.width, r.height)) || m_link->Waiting())
    {
        // A command that failed and was dropped is not recorded, so the next show or size event
        // tries the same rectangle again.
        gLastGeometry = r;
        gHaveLastGeometry = true;
    }
}

void TastiaPanel::UpdateVisibility()
{
    if (!m_active || !IsEnabled())
        return;
    // In front means any window of this program, dialogs included, has the desktop's focus.
    bool inFront = false;
    for (wxWindow* top : wxTopLevelWindows)
        inFront = inFront || (top->IsShown() && static_cast<wxTopLevelWindow*>(top)->IsActive());
    SendCommand(inFront && IsShown() ? "show" : "hide");
}

void TastiaPanel::ApplyHeight()
{
    // Equal minimum and maximum pin the height while -1 leaves the width free. The parent's layout
    // then resizes the panel, and OnSize sends the new place.
    SetMinSize(wxSize(-1, m_height));
    SetMaxSize(wxSize(-1, m_height));
    if (GetParent())
        GetParent()->Layout();
}

void TastiaPanel::Enlarge()
{
    // With a limit of 300, a height of 290 becomes 300, not 306.
    m_height = std::min(m_height + 16, m_maxHeight);
    ApplyHeight();
}

void TastiaPanel::Shrink()
{
    m_height = std::max(m_height - 16, m_minHeight);
    ApplyHeight();
}

bool TastiaPanel::WriteConfig(wxConfigBase* config)
{
    if (!config)
        return true;
    DLOG("~TastiaPanel - writing conf");
    config->Write("/keyboard_size", m_height);
    return true;
}

void TastiaPanel::OnShow(wxShowEvent& event)
{
    if (IsEnabled())
    {
        SendCommand(event.IsShown() ? "show" : "hide");
        SendGeometry();
    }
    // Skipping lets other handlers see the event too.
    event.Skip();
}

void TastiaPanel::OnSize(wxSizeEvent& event)
{
    if (IsEnabled())
        SendGeometry();
    event.Skip();
}
