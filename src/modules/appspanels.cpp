/*
 * Two panels of large launch buttons, one filled from the application's list of configured
 * programs, the other from a fixed table of desktop entries. Both get their frame from MakeLayout
 * and put a position into each button's id, which their click handlers turn back into the program
 * to start. extAppsPanel reads the shared list in wxGetApp() again on each rebuild and click and
 * follows SIGNAL_EXTAPPS_CHANGED; gamesPanel looks its games up once, in its constructor. A start
 * that fails ends in TellProgramNotStarted.
 */
#include "modules/appspanels.h"

#include <iterator>

#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/thread.h>

#include "app/app.h"
#include "app/notice.h"
#include "app/texts.h"
#include "platform/filetypes.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"

// The index of a name is the game's row and so part of its button id. The header's extern
// declaration gives this const array external linkage.
const char* const kGameDesktopFiles[] = {
    "sol.desktop",                 // aisleriot
    "org.gnome.Mines.desktop",     //
    "org.gnome.Chess.desktop",     //
    "org.gnome.Mahjongg.desktop",  //
    "org.gnome.Sudoku.desktop",    //
    "org.gnome.Four-in-a-row.desktop",
};
// Computed here because std::size needs the complete array; the header declares it without a
// bound.
const int kGameCount = static_cast<int>(std::size(kGameDesktopFiles));

namespace {

constexpr int kAppsIcon = 6312;
constexpr int kGamesIcon = 6311;

wxString Language()
{
    return gTexts ? gTexts->GetLanguageCode() : wxString();
}

wxFont LargeFont(wxWindow* window)
{
    // Without a usable application font the window's own is enlarged by half: 10 points become 15.
    const wxFont& font = wxGetApp().m_largeFont;
    return font.IsOk() ? font : window->GetFont().Scaled(1.5f);
}

// The screen's frame: a titled box holding the "none" text and a grid of three columns.
wxStaticBoxSizer* MakeLayout(wxWindow* panel, const char* titleKey, const char* noneKey, wxStaticText*& none,
                             wxFlexGridSizer*& grid)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, panel, TextOf(titleKey));
    if (wxGetApp().m_boldFont.IsOk())
        box->GetStaticBox()->SetFont(wxGetApp().m_boldFont);
    // Controls inside a static box take the box as parent, not the panel; the callers fetch it for
    // their buttons too.
    none = new wxStaticText(box->GetStaticBox(), wxID_ANY, TextOf(noneKey));
    none->SetFont(LargeFont(panel));
    box->Add(none, 0, wxEXPAND | wxALL, 4);
    // Three columns, rows as needed: seven buttons take three rows.
    grid = new wxFlexGridSizer(3, 0, 0);
    box->Add(grid, 1, wxEXPAND | wxALL, 4);
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(box, 1, wxEXPAND | wxALL, 4);
    panel->SetSizer(main);
    return box;
}

bitmapButton* MakeButton(wxWindow* parent, int id, const wxBitmap& icon, const wxString& label)
{
    const wxSize size = wxGetApp().ScaleSize(wxSize(192, 60));
    auto* button = new bitmapButton(parent, id, icon, label, label, size.x, size.y, BB_LABEL_RIGHT);
    button->SetFont(LargeFont(parent));
    return button;
}

wxBitmap FallbackIcon(int id)
{
    wxBitmap* icon = gIcons48 ? gIcons48->GetBitmap(id) : nullptr;
    return icon ? *icon : wxBitmap();
}

} // namespace

std::vector<InstalledGame> FindInstalledGames()
{
    std::vector<InstalledGame> games;
    for (int row = 0; row < kGameCount; ++row)
    {
        // The row stays the table's index even when games before it are missing. With only Chess
        // and Sudoku installed the rows are 2 and 4 and the button ids 7501 and 7503.
        InstalledGame game{row, FindDesktopEntry(kGameDesktopFiles[row]), {}};
        // The first entry found decides: one the user marked hidden hides the system's too.
        if (!game.path.empty() && ReadDesktopEntry(game.path, Language(), game.entry) &&
            IsDesktopEntryRunnable(game.entry))
            games.push_back(std::move(game));
    }
    return games;
}

bool AnyGameInstalled()
{
    // Looks up and reads the entries anew on each call; nothing is cached.
    return !FindInstalledGames().empty();
}

void TellProgramNotStarted(wxWindow* parent)
{
    ShowNotice(TextOf("PROGRAM_START_FAILED"), wxGetApp().GetDisplayName(), wxOK | wxICON_ERROR, parent);
}

void StartProgramOrTell(const std::vector<wxString>& argv, const wxString& folder, bool maximized, wxWindow* parent)
{
    if (!wxGetApp().RunProgramAndWait(argv, folder, maximized))
        TellProgramNotStarted(parent);
}

wxBEGIN_EVENT_TABLE(extAppsPanel, wxPanel)
    EVT_BUTTON(wxID_ANY, extAppsPanel::OnButton)
wxEND_EVENT_TABLE()

extAppsPanel::extAppsPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel")
{
    m_box = MakeLayout(this, "SA_EXTAPPS_LONG", "EXTAPPS_NONE_FOUND", m_none, m_grid)->GetStaticBox();
    // Uses m_box, m_grid and m_none, so MakeLayout has to run first.
    Rebuild();
    SignalBus::Get().Connect(SIGNAL_EXTAPPS_CHANGED, this);
}

extAppsPanel::~extAppsPanel()
{
    // The bus was given a plain pointer to this panel, which must not outlive it.
    SignalBus::Get().Disconnect(this);
}

bool extAppsPanel::OnSignal(const int& code, int, const wxString&)
{
    if (code != SIGNAL_EXTAPPS_CHANGED)
        return false;
    // Windows may be touched on the main thread only, so a signal from another thread queues the
    // rebuild. Calls still pending when the panel is destroyed are dropped with it.
    if (wxIsMainThread())
        Rebuild();
    else
        CallAfter([this] { Rebuild(); });
    return true;
}

void extAppsPanel::Rebuild()
{
    // Destroying a child window also takes it out of its sizer, so the grid is empty again without
    // further work. The pointers left in m_buttons are dangling until it is cleared.
    for (bitmapButton* button : m_buttons)
        button->Destroy();
    m_buttons.clear();
    const launchedAppList& apps = wxGetApp().m_launchedApps;
    for (size_t i = 0; i < apps.size(); ++i)
    {
        const LaunchedApp& app = apps[i];
        // A missing program gets no button but keeps its place in the numbering: with the second
        // of three missing, the ids are 7549 and 7551.
        if (!wxFileName::FileExists(app.path))
            continue;
        // Program files carry no icon here; a launcher names one in the icon theme.
        wxBitmap icon;
        if (app.path.Lower().EndsWith(".desktop"))
            icon = platform::ProgramIcon(app.path, 48);
        if (!icon.IsOk())
            icon = FallbackIcon(kAppsIcon);
        bitmapButton* button = MakeButton(m_box, EXTAPPS_BUTTON_ID + static_cast<int>(i), icon, app.label);
        m_grid->Add(button, 0, wxALL, 4);
        m_buttons.push_back(button);
    }
    m_none->Show(m_buttons.empty());
    Layout();
}

void extAppsPanel::OnButton(wxCommandEvent& event)
{
    const launchedAppList& apps = wxGetApp().m_launchedApps;
    const int index = event.GetId() - EXTAPPS_BUTTON_ID;
    // Checked again because the list or the file may have changed since the buttons were made.
    if (index < 0 || index >= static_cast<int>(apps.size()) || !wxFileName::FileExists(apps[index].path))
        return;
    const LaunchedApp app = apps[index]; // the list may change while the program runs
    if (!wxGetApp().RunExternalProgram(app.path, app.parameter, app.startMaximized, app.useShellExecute))
        TellProgramNotStarted(this);
}

wxBEGIN_EVENT_TABLE(gamesPanel, wxPanel)
    EVT_BUTTON(wxID_ANY, gamesPanel::OnButton)
wxEND_EVENT_TABLE()

gamesPanel::gamesPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel")
{
    wxFlexGridSizer* grid = nullptr;
    wxWindow* box = MakeLayout(this, "NAV_GAMES", "GAMES_NONE_FOUND", m_none, grid)->GetStaticBox();
    m_games = FindInstalledGames();
    for (const InstalledGame& game : m_games)
    {
        wxBitmap icon = platform::ProgramIcon(game.path, 48);
        if (!icon.IsOk())
            icon = FallbackIcon(kGamesIcon);
        grid->Add(MakeButton(box, GAMES_BUTTON_ID + game.row, icon, game.entry.name), 0, wxALL, 4);
    }
    m_none->Show(m_games.empty());
    Layout();
}

void gamesPanel::OnButton(wxCommandEvent& event)
{
    const int row = event.GetId() - GAMES_BUTTON_ID;
    // Rows can have gaps, so the game is searched by row and not indexed.
    for (const InstalledGame& game : m_games)
        if (game.row == row)
        {
            StartProgramOrTell(game.entry.argv, game.entry.folder, true, this);
            return;
        }
}
