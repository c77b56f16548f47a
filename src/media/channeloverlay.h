#pragma once
// The channel chooser over the full-screen TV player: a grid of the TV stations' logos in the
// user's order, shaped as close to 4:3 as the display allows, and Cancel. The chosen station's
// row id is kept in the dialog (any id can be a station, also 5101); the run ends with wxID_OK.
#include <wx/dialog.h>
#include <wx/gbsizer.h>
#include <wx/timer.h>

#include "app/signalbus.h"

// The number of columns, of at most maxColumns, whose grid of stations comes closest to 4:3;
// -1 when not even one column fits (every button then goes into column 0).
int ChooseChannelColumns(int stations, int maxColumns);
// Where the index-th button goes for that number of columns.
wxGBPosition ChannelCell(int index, int columns);

class MediaTVChannelOverlayDialog : public wxDialog, public SignalReceiver
{
public:
    MediaTVChannelOverlayDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                                const wxSize& size = wxDefaultSize);
    ~MediaTVChannelOverlayDialog() override;

    bool OnSignal(const int& code, int id, const wxString& text) override;
    void RebuildButtons();
    // The station chosen (its row id), -1 when none was.
    int GetChosenId() const { return m_chosenId; }
    int GetChannelCount() const { return m_channelCount; }
    wxGridBagSizer* GetGrid() const { return m_grid; }
    bool IsRebuildPending() const { return m_timer.IsRunning(); }

    static constexpr int kButtonIdBase = 17000;

private:
    void OnButton(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnThumbnailReady(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void Finish(int code);

    wxPanel* m_panel = nullptr;
    int m_channelCount = -1;
    wxBoxSizer* m_mainSizer = nullptr;
    wxGridBagSizer* m_grid = nullptr;
    wxTimer m_timer;
    int m_chosenId = -1;
    wxDECLARE_EVENT_TABLE();
};
