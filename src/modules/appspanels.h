#pragma once
// The Apps and Games screens: one large button per configured program or installed game. A
// click starts it and the desktop waits, iconized, until it ends.
#include <vector>

#include <wx/panel.h>

#include "app/desktopentry.h"
#include "app/signalbus.h"

class bitmapButton;
class wxFlexGridSizer;
class wxStaticText;

constexpr int EXTAPPS_BUTTON_ID = 7549;
constexpr int GAMES_BUTTON_ID = 7499;

// The games Debian packages bring, by the file name of their desktop entry; a row's button id
// is GAMES_BUTTON_ID + row.
extern const char* const kGameDesktopFiles[];
extern const int kGameCount;

struct InstalledGame
{
    int row;
    wxString path; // of its desktop entry
    DesktopEntry entry;
};
// The table's rows whose entry is found in the application folders, is not hidden and whose
// program is installed, in table order.
std::vector<InstalledGame> FindInstalledGames();
bool AnyGameInstalled();

// The message for a program that could not be started.
void TellProgramNotStarted(wxWindow* parent);
// Starts a program the way the Apps and Games screens do; tells the user when it could not start.
void StartProgramOrTell(const std::vector<wxString>& argv, const wxString& folder, bool maximized,
                        wxWindow* parent);

class extAppsPanel : public wxPanel, public SignalReceiver
{
public:
    explicit extAppsPanel(wxWindow* parent);
    ~extAppsPanel() override;

    void Rebuild();
    bool OnSignal(const int& code, int id, const wxString& text) override;

    const std::vector<bitmapButton*>& GetButtons() const { return m_buttons; }
    wxStaticText* GetNoneText() const { return m_none; }

private:
    void OnButton(wxCommandEvent& event);

    wxStaticText* m_none = nullptr;
    wxFlexGridSizer* m_grid = nullptr;
    wxWindow* m_box = nullptr;
    std::vector<bitmapButton*> m_buttons;
    wxDECLARE_EVENT_TABLE();
};

class gamesPanel : public wxPanel
{
public:
    explicit gamesPanel(wxWindow* parent);

    int GetButtonCount() const { return static_cast<int>(m_games.size()); }
    wxStaticText* GetNoneText() const { return m_none; }

private:
    void OnButton(wxCommandEvent& event);

    wxStaticText* m_none = nullptr;
    std::vector<InstalledGame> m_games;
    wxDECLARE_EVENT_TABLE();
};
