#include "settings/settingsframe.h"

#include <algorithm>
#include <climits>
#include <functional>

#include <wx/button.h>
#include <wx/icon.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/toolbook.h>

#include "app/app.h"
#include "app/configwriter.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "app/sysutils.h"
#include "app/texts.h"
#include "platform/windowfront.h"
#include "settings/settingsaboutpanel.h"
#include "settings/settingsbrowserpanel.h"
#include "settings/settingsdebugpanel.h"
#include "settings/settingsemailpanel.h"
#include "settings/settingsexpertpanel.h"
#include "settings/settingsextappspanel.h"
#include "settings/settingsmiscpanel.h"
#include "ui/accessiblenames.h"
#include "ui/bitmapcache.h"
#include "ui/mainwindow_access.h"

namespace {

constexpr int kBookIconSize = 32;

// The icons' side: the cache gives them larger at a high resolution, and a smaller list would
// cut them.
int BookIconSize()
{
    return gIcons32 ? gIcons32->GetWidth() : kBookIconSize;
}

} // namespace

wxBEGIN_EVENT_TABLE(settingsFrame, wxFrame)
    EVT_BUTTON(wxID_ANY, settingsFrame::OnButton)
    EVT_TOOLBOOK_PAGE_CHANGED(ID_SETTINGS_BOOK, settingsFrame::OnPageChanged)
    EVT_CLOSE(settingsFrame::OnCloseWindow)
wxEND_EVENT_TABLE()

settingsFrame::settingsFrame(MainWindowAccess* owner, int x, int y, int width, int height,
                             const ModulesPageOptions& modules)
    : wxFrame(owner ? owner->GetWindow() : nullptr, wxID_ANY, TextOf("SF_SETTINGS"), wxPoint(x, y), wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxSTAY_ON_TOP, "frame"),
      m_owner(owner)
{
    lumoraApp& app = wxGetApp();
    // A window that grows after it was placed (its pages' true heights come once drawn, and the
    // toolkit widens a window whose inside asks for more), or that the manager places as it maps
    // after the program placed it, would reach below the display.
    const auto keepOnDisplay = [this](wxEvent& event) {
        event.Skip();
        if (IsShown())
            CallAfter([this] { KeepFrameOnDisplay(this); });
    };
    Bind(wxEVT_SIZE, keepOnDisplay);
    Bind(wxEVT_MOVE, keepOnDisplay);
    const wxBitmap logo = app.GetEditionLogo();
    if (logo.IsOk())
    {
        wxIcon icon;
        icon.CopyFromBitmap(logo);
        SetIcon(icon);
    }
    m_bookFont = GetFont();
    m_bookFont.SetPointSize(11);

    m_mainPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    m_book = new wxToolbook(m_mainPanel, ID_SETTINGS_BOOK, wxDefaultPosition, wxDefaultSize, wxBK_TOP);
    m_book->SetFont(m_bookFont);
    m_book->AssignImageList(new wxImageList(BookIconSize(), BookIconSize(), false, 1));

    m_general = new settingsMiscPanel(m_book, owner, m_bookFont, CurrentGeneralPageOptions());
    AddPage(m_general, "SF_GENERAL", 6342);
    m_browser = new settingsBrowserPanel(m_book, owner);
    AddPage(m_browser, "SF_INTERNET", 6300);
    m_email = new settingsEmailPanel(m_book, owner);
    AddPage(m_email, "SF_EMAIL", 6301);
    m_media = new settingsMediaPanel(m_book, owner);
    AddPage(m_media, "SF_MEDIA", 6303);
    m_extApps = new settingsExtAppsPanel(m_book, owner);
    AddPage(m_extApps, "SF_EXTAPPS", 6312);
    m_modules = new settingsModulesPanel(m_book, owner, modules);
    AddPage(m_modules, "SF_MODULES", 6343);
    m_expert = new settingsExpertPanel(m_book, owner);
    AddPage(m_expert, "SF_EXPERT", 6342);
    if (app.m_debugLogOn)
    {
        m_debug = new settingsDebugPanel(m_book);
        AddPage(m_debug, "SF_DEBUG", 6342);
    }
    m_about = new settingsAboutPanel(m_book, owner);
    AddPage(m_about, "SF_ABOUT", 6344);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_reset = new wxButton(m_mainPanel, ID_SETTINGS_RESET, TextOf("RESET"), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, "button");
    buttons->Add(m_reset, 0, wxEXPAND);
    buttons->AddStretchSpacer(1);
    buttons->Add(new wxButton(m_mainPanel, ID_SETTINGS_CLOSE_WINDOW, TextOf("CLOSE_WINDOW"), wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, "button"),
                 0, wxEXPAND);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_book, 1, wxEXPAND);
    column->Add(buttons, 0, wxEXPAND | wxALL, 8);
    m_mainPanel->SetSizer(column);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(m_mainPanel, 1, wxEXPAND);
    SetSizer(frameSizer);

    // The book lays its tabs out only when idle: done now, so that the window is measured with
    // all of them.
    m_book->Realize();
    UpdatePageButtons();
    NameFieldsAfterLabels(m_book);

    // Measured with RESET shown, the widest the button row gets. Never narrower than the whole
    // row of tabs: a tab folded behind the tool bar's unlabelled arrow is one nobody finds.
    m_reset->Show();
    m_fitted = frameSizer->ComputeFittingWindowSize(this);
    m_fitted.x = std::max(m_fitted.x, ClientToWindowSize(wxSize(m_book->GetToolBar()->GetBestSize().x, 0)).x);
    UpdatePageButtons();
    DLOGF("settings frame min size: %d %d", m_fitted.x, m_fitted.y);
    // Never beyond the display: at a high resolution the largest page may need more.
    const wxSize minimum = LargestOnDisplay(wxSize(m_fitted.x + 32, m_fitted.y));
    SetMinSize(minimum);
    SetSize(std::max(width, minimum.x), std::max(height, minimum.y));
}

settingsFrame::~settingsFrame()
{
    WriteNow();
}

void settingsFrame::AddPage(wxWindow* page, const char* textKey, int iconId)
{
    wxImageList* images = m_book->GetImageList();
    const wxBitmap icon = gIcons32 ? *gIcons32->GetBitmap(iconId) : wxBitmap(BookIconSize(), BookIconSize());
    const int image = images->Add(icon);
    m_book->AddPage(page, TextOf(textKey), false, image);
    // A page's text fields take their true height only once the page is drawn. Measured once:
    // a field's measure grows with the room it is given.
    page->Bind(wxEVT_PAINT, [this, page](wxPaintEvent& event) {
        event.Skip();
        if (m_fittedPages.insert(page).second)
            CallAfter([this] { FitToContents(); });
    });
}

int settingsFrame::GetPageCount() const
{
    return static_cast<int>(m_book->GetPageCount());
}

int settingsFrame::GetSelectedPage() const
{
    return m_book->GetSelection();
}

void settingsFrame::SelectPage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return;
    m_book->SetSelection(index);
    // Selecting the current page again sends no event.
    ReadPasswordsWhenSeen();
}

void settingsFrame::UpdatePageButtons()
{
    wxWindow* current = m_book->GetCurrentPage();
    m_reset->Show(current == m_email);
    m_mainPanel->Layout();
    RefreshShownPage();
}

void settingsFrame::RefreshShownPage()
{
    wxWindow* current = m_book->GetCurrentPage();
    // What another screen may have changed meanwhile is shown afresh.
    if (current == m_browser)
        m_browser->RefreshStartPage();
    else if (m_debug && current == m_debug)
        m_debug->RefreshLog();
}

void settingsFrame::ReadPasswordsWhenSeen()
{
    // Read only once the user is about to see them: a locked password store never holds up
    // the start of the program.
    if (IsShown() && m_book->GetCurrentPage() == m_email)
        m_email->ReadPasswords();
}

bool settingsFrame::Show(bool show)
{
    if (!show && m_email)
        m_email->MaskPasswords();
    const bool changed = wxFrame::Show(show);
    if (show)
    {
        ReadPasswordsWhenSeen();
        RefreshShownPage();
    }
    return changed;
}

wxSize settingsFrame::LargestOnDisplay(const wxSize& size) const
{
    // The toolkit's size holds its guess at the manager's frame; the frame the manager really
    // draws must fit too, or a window as high as the display ends below it.
    const wxRect area = DisplayAreaOf(this);
    if (area.IsEmpty())
        return size;
    const wxSize guessed = GetSize() - GetClientSize();
    const wxSize real = platform::FrameExtents(const_cast<settingsFrame*>(this));
    return wxSize(std::min(size.x, area.width - std::max(0, real.x - guessed.x)),
                  std::min(size.y, area.height - std::max(0, real.y - guessed.y)));
}

void settingsFrame::FitToContents()
{
    // Measured again once a page is drawn: until then its text fields report a smaller height
    // than they take, and the last rows of a page would lie over each other.
    std::function<void(wxWindow*)> forget = [&](wxWindow* window) {
        window->InvalidateBestSize();
        for (wxWindow* child : window->GetChildren())
            forget(child);
    };
    wxWindow* page = m_book->GetCurrentPage();
    if (!page || !page->GetSizer())
        return;
    forget(page);
    page->Layout();
    const wxSize needed = page->GetSizer()->CalcMin();
    const wxSize room = page->GetClientSize();
    if (needed.x <= room.x && needed.y <= room.y)
        return;
    // Grown by what the page lacks, kept on the display.
    const wxSize most = LargestOnDisplay(wxSize(INT_MAX, INT_MAX));
    wxRect place = GetRect();
    place.width = std::min(most.x, place.width + std::max(0, needed.x - room.x));
    place.height = std::min(most.y, place.height + std::max(0, needed.y - room.y));
    wxSize minimum = GetMinSize();
    if (needed.x > room.x)
        minimum.x = std::max(minimum.x, place.width);
    if (needed.y > room.y)
        minimum.y = std::max(minimum.y, place.height);
    SetMinSize(minimum);
    // The size handler keeps the grown window on the display.
    SetSize(place);
}

void settingsFrame::OnPageChanged(wxBookCtrlEvent& event)
{
    UpdatePageButtons();
    ReadPasswordsWhenSeen();
    event.Skip();
}

void settingsFrame::OnButton(wxCommandEvent& event)
{
    DLOG("settingsFrame::OnButton: %d", event.GetId());
    switch (event.GetId())
    {
    case ID_SETTINGS_RESET:
        if (m_book->GetCurrentPage() == m_email)
            m_email->AskReset();
        break;
    case ID_SETTINGS_CLOSE_WINDOW:
    {
        // Whatever page is current: account edits are never dropped on the way out, and what
        // the window changed is on disk once it is gone.
        m_email->Save();
        SaveSettingsNow();
        Hide();
        lumoraApp& app = wxGetApp();
        if (app.modified && AskYesNo(TextOf("SF_RESTART_REQUIRED"), app.GetDisplayName(),
                                     gQuestionIcon | wxSTAY_ON_TOP, nullptr))
            app.RequestRestart("settings");
        break;
    }
    default: break;
    }
}

void settingsFrame::OnCloseWindow(wxCloseEvent& event)
{
    m_email->Save();
    SaveSettingsNow();
    Hide();
    if (event.CanVeto())
        event.Veto();
}

bool settingsFrame::WriteConfig(wxConfigBase* config)
{
    if (!config || !wxGetApp().IsWindowOnScreen(this))
        return true;
    const wxRect r = GetRect();
    config->Write("/UI/settingsx", r.x);
    config->Write("/UI/settingsy", r.y);
    config->Write("/UI/settingsw", r.width);
    config->Write("/UI/settingsh", r.height);
    return true;
}
