/*
 * Builds the Internet screen's windows and ties them to a BrowserController, which makes the
 * decisions. Tools, address box and info bar buttons reach the controller through OnCommand; it
 * answers through the BrowserScreen methods near the end, which set the address text, start
 * timers, offer pop-ups and postpone questions. The constructor therefore makes the address box,
 * info bar and engine before the controller, and the destructor drops the controller while the
 * engine still lives. Timers carry what has to wait: the focus, a held-back title and an offer's
 * time on the bar.
 */
#include "modules/browserpanel.h"

#include <utility>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/thread.h>

#include "app/app.h"
#include "app/appaccess.h"
#include "app/debuglog.h"
#include "app/texts.h"
#include "data/webtables.h"
#include "modules/bookmarkpanel.h"
#include "ui/accessiblenames.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/mainwindow_access.h"
#include "ui/screenblur.h"
#include "ui/toolbar.h"

namespace {

// Stands in when no web view can be made: the screen says so and loads nothing.
class NoWebEngine : public WebEngine
{
public:
    void SetListener(WebEngineListener*) override {}
    void LoadURL(const wxString&) override {}
    void Reload() override {}
    void Stop() override {}
    wxString GetCurrentURL() const override { return wxString(); }
    wxString GetCurrentTitle() const override { return wxString(); }
    void SetZoomFactor(float) override {}
    void Print() override {}
    // Null, unlike a real engine's window: OnFocusTimer checks for it before setting the focus.
    wxWindow* GetWindow() override { return nullptr; }
    wxString GetBackendName() const override { return wxString(); }
};

// Null when the icon cache does not exist; the tool is then added without a picture.
wxBitmap* ToolIcon(int id)
{
    return gIcons32 ? gIcons32->GetBitmap(id) : nullptr;
}

} // namespace

// ---- address completion ----

bool URLCompleter::Start(const wxString& prefix)
{
    // A new prefix starts over: results and position of the previous one must not leak into it.
    // With the history switched off or nothing typed there are no candidates, and the false result
    // says so. The setting is read at each start, so switching it off works at once.
    m_candidates.clear();
    m_position = 0;
    if (m_settings.GetBool(SETTING_BROWSER_HISTORY_ENABLED) && !prefix.empty())
        ListVisitedUrls(m_candidates, prefix, kMaxCandidates);
    return !m_candidates.empty();
}

// Hands out the candidates one by one; the empty string after the last one tells the toolkit that
// the list has ended.
wxString URLCompleter::GetNext()
{
    return m_position < m_candidates.size() ? m_candidates[m_position++] : wxString();
}

// ---- pop-up info bar ----

BrowserInfobar::BrowserInfobar(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "panel"), m_owner(parent)
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    // The timer sends its events to the bar itself, so they do not mix with the two timers of the
    // screen.
    m_timer.SetOwner(this);
    Bind(wxEVT_TIMER, &BrowserInfobar::OnTimer, this);
    Hide();
}

// Makes the bar's children at the first offer, so a run without pop-ups does not pay for them.
// m_label doubles as the mark that this has been done.
void BrowserInfobar::MakeContents()
{
    if (m_label)
        return;
    // The texts and buttons are bold whatever font the bar itself was given.
    const lumoraApp* app = RunningApp();
    const wxFont font = app ? app->m_boldFont : wxFont();
    auto add = [&font](wxWindow* child) {
        if (font.IsOk())
            child->SetFont(font);
        return child;
    };
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    const int side = wxRIGHT | wxTOP | wxBOTTOM | wxALIGN_CENTER_VERTICAL;
    sizer->Add(add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_OTHER),
                                      wxDefaultPosition, wxDefaultSize, 0, "staticBitmap")),
               0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    sizer->Add(add(new wxStaticText(this, wxID_ANY, TextOf("BROWSERINFOBAR_OPENURL"))), 0, side, 4);
    m_label = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE,
                               "staticText");
    // The address label is the one item with a proportion, so it takes the width the icon, text
    // and buttons leave over.
    sizer->Add(add(m_label), 1, side, 4);
    sizer->Add(add(new wxButton(this, BROWSERINFOBAR_YES, TextOf("YES"), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "button")),
               0, side, 4);
    sizer->Add(add(new wxButton(this, BROWSERINFOBAR_NO, TextOf("NO"))), 0, side, 4);
    SetSizer(sizer);
}

// When the queue does not take the address the bar stays as it is, and its running time is not
// extended.
void BrowserInfobar::AddUrl(const wxString& url)
{
    if (m_queue.Add(url))
        UpdateBar();
}

// Takes the offer on show off the queue and moves the bar on to the next one. Empty when there was
// none; OpenPopup ignores that.
wxString BrowserInfobar::PopUrl()
{
    const wxString url = m_queue.Pop();
    if (!url.empty())
        UpdateBar();
    return url;
}

// An offer nobody answered in time is dropped like a No, and the next one, if there is one, gets
// its turn.
void BrowserInfobar::OnTimer(wxTimerEvent& event)
{
    if (!m_queue.IsEmpty())
    {
        m_queue.Pop();
        UpdateBar();
    }
}

wxString BrowserInfobar::GetLabelText() const
{
    return m_label ? m_label->GetLabelText() : wxString();
}

// Brings label, timer and visibility in line with the queue's first entry. If A is on show and B
// is added, the first entry is still A, so nothing changes and A's time runs on; once A is popped,
// B gets the label and a full kOfferMs.
void BrowserInfobar::UpdateBar()
{
    if (m_queue.IsEmpty())
    {
        m_shown.clear();
        m_timer.Stop();
        if (IsShown())
        {
            Hide();
            // The bar lies in the parent's sizer, so the parent must lay out again to give its
            // height back to the page.
            m_owner->Layout();
        }
        return;
    }
    const wxString first = m_queue.First();
    if (IsShown() && first == m_shown)
        return;
    // Whenever the first offer changes, the label shows it and it gets its full time: Yes
    // always opens the address the user sees.
    m_shown = first;
    // Must come before the measuring below, which uses the label's font.
    MakeContents();
    wxClientDC dc(this);
    dc.SetFont(m_label->GetFont());
    // 400 pixels are kept for the other items: a screen 1000 wide leaves 600 for the address, one
    // 450 wide would leave 50 and gets the minimum of 80.
    const int width = std::max(80, m_owner->GetClientSize().x - 400);
    // The middle is cut out, so start and end of a long address stay readable. SetLabelText keeps
    // an "&" in a query visible, where SetLabel would take it for a shortcut mark.
    m_label->SetLabelText(wxControl::Ellipsize(first, dc, wxELLIPSIZE_MIDDLE, width, 0));
    if (!IsShown())
    {
        Show();
        // Rings when the bar appears, not when it moves from one offer to the next.
        wxBell();
    }
    m_owner->Layout();
    m_timer.Start(kOfferMs);
}

// ---- the screen ----

BrowserPanel::BrowserPanel(MainWindowAccess* owner, wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      m_owner(owner)
{
    lumoraApp& app = wxGetApp();
    int zoomIndex = kBrowserDefaultZoomIndex;
    if (wxConfigBase* config = gConfigWriters ? gConfigWriters->GetConfig() : nullptr)
    {
        m_showBookmarks = config->ReadLong("/browser/show_bookmarks", 0) == 1;
        // Kept in a local until the controller exists; the controller hands the factor to the
        // engine after a page has loaded.
        zoomIndex = static_cast<int>(config->ReadLong("/browser/zoom_level", kBrowserDefaultZoomIndex));
        // The start page moved into the settings; the old key is taken over once.
        const wxString oldStart = config->Read("/browser/start_page", wxString());
        if (!oldStart.empty())
        {
            app.SetString(SETTING_BROWSER_START_PAGE, oldStart, false);
            // Removing the key is what makes this happen once: left in place, it would overwrite a
            // newer start page at the next start.
            config->DeleteEntry("/browser/start_page", true);
        }
    }

    auto* column = new wxBoxSizer(wxVERTICAL);
    m_toolbar = new Toolbar(this, app.ScaleLength(44), app.ScaleLength(56), 0);
    // A tool without a label shows its icon alone, with no space for text below; the help text is
    // given in both cases.
    auto tool = [this](int id, int icon, const char* label, const char* help) {
        m_toolbar->AddButton(id, label ? TextOf(label) : wxString(), ToolIcon(icon), TextOf(help),
                             label ? BB_LABEL_BELOW : 0);
    };
    tool(BROWSER_HOME, 7000, "BROWSER_HOME", "BROWSER_HOME_HELP");
    tool(BROWSER_BACK, 6364, "BROWSER_BACK", "BROWSER_BACK_HELP");
    tool(BROWSER_FORWARD, 6365, "BROWSER_FORWARD", "BROWSER_FORWARD_HELP");
    m_address = new wxComboBox(m_toolbar, BROWSER_ADDRESS, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                               wxCB_DROPDOWN | wxTE_PROCESS_ENTER, wxDefaultValidator, "comboBox");
    if (app.m_largeFont.IsOk())
        m_address->SetFont(app.m_largeFont);
    NameField(m_address, TextOf("BROWSER_ADDRESS_NAME"));
    // Wide enough to read an address on any screen: the bar wraps its tools before it narrows.
    m_toolbar->AddControl(m_address, 1, wxALIGN_CENTER_VERTICAL | wxALL, 1.0 / 3);
    tool(BROWSER_GO, 7003, "BROWSER_GO", "BROWSER_GO_HELP");
    tool(BROWSER_RELOAD, 7004, "BROWSER_RELOAD", "BROWSER_RELOAD_HELP");
    m_toolbar->AddSpacer(16);
    tool(BROWSER_ZOOM_OUT, 6409, nullptr, "BROWSER_ZOOMOUT_HELP");
    tool(BROWSER_ZOOM_IN, 6408, nullptr, "BROWSER_ZOOMIN_HELP");
    m_toolbar->AddSpacer(16);
    tool(BROWSER_ADD_BOOKMARK, 7008, "BROWSER_ADD_BOOKMARK", "BROWSER_ADD_BOOKMARK_HELP");
    m_toolbar->AddToggleButton(BROWSER_TOGGLE_BOOKMARKS, TextOf("BROWSER_TOGGLE_BOOKMARKS"), ToolIcon(7009),
                               TextOf("BROWSER_TOGGLE_BOOKMARKS_HELP"), BB_LABEL_BELOW);
    m_toolbar->AddSpacer(16);
    tool(BROWSER_PRINT, 6353, "PRINT", "PRINT_HELP");

    if (app.GetBool(SETTING_BROWSER_HISTORY_ENABLED))
    {
        // Attached on the first pass of the event loop: making the toolkit's completion costs
        // the start-up time, and nothing is typed before the window shows.
        CallAfter([this, &app] { m_address->AutoComplete(new URLCompleter(app)); });
        // Bound together with the completion: while the history is off, Enter arrives as
        // wxEVT_TEXT_ENTER alone.
        m_address->Bind(wxEVT_KEY_DOWN, &BrowserPanel::OnUrlKeyDown, this);
        FillAddressList();
    }
    column->Add(m_toolbar, 0, wxEXPAND);

    m_infobar = new BrowserInfobar(this);
    m_infobar->SetFont(GetFont());
    column->Add(m_infobar, 0, wxEXPAND);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_engine = CreateWebViewEngine(this);
    if (m_engine)
    {
        m_backend = m_engine->GetBackendName();
        row->Add(m_engine->GetWindow(), 1, wxEXPAND);
    }
    else
    {
        DLOG("BrowserPanel: %s", "no web view");
        // The controller holds a reference to an engine, so there has to be one even without a web
        // view; with this one its calls do nothing.
        m_engine = std::make_unique<NoWebEngine>();
        auto* message = new wxStaticText(this, wxID_ANY, TextOf("BROWSER_NO_WEBVIEW"), wxDefaultPosition,
                                         wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
        if (app.m_largeFont.IsOk())
            message->SetFont(app.m_largeFont);
        row->Add(message, 1, wxEXPAND | wxALL, 20);
    }
    m_controller = std::make_unique<BrowserController>(*m_engine, static_cast<BrowserScreen&>(*this), m_owner, app,
                                                      app.GetDisplayName());
    m_controller->SetZoomIndex(zoomIndex);
    // Set before GetBookmarkPanel can run, which adds the column to this row.
    m_bookmarkRow = row;
    column->Add(row, 1, wxEXPAND);
    if (m_showBookmarks)
        GetBookmarkPanel();
    // This screen's own toggle, not the first of its id in the program.
    if (bitmapButton* toggle = Toolbar::FindButton(m_toolbar, BROWSER_TOGGLE_BOOKMARKS))
        toggle->SetValue(m_showBookmarks, false);
    SetSizer(column);
    // As the settings have them now, not only once they change.
    ApplyZoomButtons();

    Bind(wxEVT_BUTTON, &BrowserPanel::OnCommand, this);
    Bind(wxEVT_TEXT_ENTER, &BrowserPanel::OnCommand, this, BROWSER_ADDRESS);
    Bind(wxEVT_COMBOBOX, &BrowserPanel::OnCommand, this, BROWSER_ADDRESS);
    Bind(wxEVT_COMBOBOX_DROPDOWN, &BrowserPanel::OnUrlDropDown, this, BROWSER_ADDRESS);
    // SetOwner gives each timer its id, so it has to run before the binds below, which use the ids
    // to tell the two timers' events apart.
    m_focusTimer.SetOwner(this);
    m_titleTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &BrowserPanel::OnFocusTimer, this, m_focusTimer.GetId());
    Bind(wxEVT_SHOW, &BrowserPanel::OnShow, this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_controller->WritePendingTitle(); }, m_titleTimer.GetId());
    SignalBus::Get().Connect(SIGNAL_BROWSER_OPTIONS_CHANGED, this);
}

BrowserPanel::~BrowserPanel()
{
    DLOGF("~browserPanel");
    SignalBus::Get().Disconnect(this);
    // The timers stop first, then a title still held back is written directly, as its timer will
    // not fire any more.
    m_focusTimer.Stop();
    m_titleTimer.Stop();
    if (m_controller)
        m_controller->WritePendingTitle();
    // WriteConfig takes the zoom step from the controller, so this comes before the reset;
    // afterwards the default step would be saved.
    WriteNow();
    // The controller's destructor detaches itself from the engine and uses a reference to it, so
    // it must go before the engine member does.
    m_controller.reset();
}

bool BrowserPanel::LoadPage(const wxString& url)
{
    return m_controller->LoadPage(url);
}

bool BrowserPanel::HasPage() const
{
    return m_controller && m_controller->HasPage();
}

// Loads the start page ahead while the screen is hidden. On a visible screen the page would
// replace what the user is looking at, so nothing is loaded there.
void BrowserPanel::PrepareWebView(const wxString& startPage)
{
    m_engine->Prepare();
    if (!startPage.empty() && !IsShown())
        m_controller->LoadAhead(startPage);
}

bool BrowserPanel::WriteConfig(wxConfigBase* config)
{
    DLOGF("~browserPanel - writing conf");
    if (!config)
        return true;
    config->Write("/browser/show_bookmarks", m_showBookmarks ? 1 : 0);
    // Writes the step's index, not the percentage; the constructor reads it back the same way.
    config->Write("/browser/zoom_level", m_controller ? m_controller->GetZoomIndex() : kBrowserDefaultZoomIndex);
    return true;
}

bool BrowserPanel::OnSignal(const int& code, int id, const wxString& text)
{
    if (code != SIGNAL_BROWSER_OPTIONS_CHANGED)
        return false;
    // The signal may come from another thread, where windows must not be touched; CallAfter moves
    // the work to the main thread.
    if (wxIsMainThread())
        ApplyZoomButtons();
    else
        CallAfter([this] { ApplyZoomButtons(); });
    return true;
}

void BrowserPanel::ApplyZoomButtons()
{
    const bool show = wxGetApp().GetBool(SETTING_BROWSER_SHOW_ZOOM_BUTTONS);
    for (int id : {BROWSER_ZOOM_OUT, BROWSER_ZOOM_IN})
        if (bitmapButton* button = Toolbar::FindButton(m_toolbar, id))
            button->Show(show);
    // Hidden buttons keep their gap until the bar is laid out again.
    m_toolbar->Layout();
}

void BrowserPanel::OnCommand(wxCommandEvent& event)
{
    DLOG("BrowserPanel::OnCommand: %d", event.GetId());
    switch (event.GetId())
    {
    case BROWSER_HOME: m_controller->Home(); break;
    case BROWSER_BACK: m_controller->Back(); break;
    case BROWSER_FORWARD: m_controller->Forward(); break;
    case BROWSER_GO:
    case BROWSER_ADDRESS:
        // A choice from the drop-down list carries its text in the event; for Go and Enter the
        // box's own text counts.
        m_controller->OpenTyped(event.GetEventType() == wxEVT_COMBOBOX ? event.GetString() : m_address->GetValue());
        break;
    case BROWSER_RELOAD: m_controller->Reload(); break;
    case BROWSER_STOP: m_controller->Stop(); break;
    case BROWSER_ZOOM_OUT: m_controller->ZoomOut(); break;
    case BROWSER_ZOOM_IN: m_controller->ZoomIn(); break;
    case BROWSER_ADD_BOOKMARK: AddBookmark(); break;
    case BROWSER_TOGGLE_BOOKMARKS:
        // The toggle has already changed when its event arrives, so its value is the wanted state.
        if (const bitmapButton* toggle = Toolbar::FindButton(m_toolbar, BROWSER_TOGGLE_BOOKMARKS))
            ShowBookmarkColumn(toggle->GetValue());
        break;
    case BROWSER_PRINT: m_controller->Print(); break;
    // Yes opens what the pop returns; No pops as well and lets the address go.
    case BROWSERINFOBAR_YES: m_controller->OpenPopup(m_infobar->PopUrl()); break;
    case BROWSERINFOBAR_NO: m_infobar->PopUrl(); break;
    default: break;
    }
}

void BrowserPanel::AddBookmark()
{
    ScreenBlurScope blur;
    // Address and title of the current page are suggestions the user may change. The blur's parent
    // is preferred; without one the dialog still gets a parent from GetDialogParent.
    BookmarkEditDialog dialog(blur.GetParent() ? blur.GetParent() : GetDialogParent(), m_engine->GetCurrentURL(),
                              m_engine->GetCurrentTitle());
    dialog.Centre(wxBOTH);
    if (dialog.ShowModal() != wxID_OK)
        return;
    ::AddBookmark(dialog.GetUrl(), dialog.GetBookmarkLabel(), m_engine->GetCurrentTitle());
    // A column not made yet needs no reload: its list reads the bookmarks when it is created.
    if (m_bookmarks)
        m_bookmarks->Reload();
}

// Makes the column on first use and returns the same one afterwards. Its opener goes through the
// controller's LoadPage, so bookmarks follow the same address rules as typed text.
BookmarkPanel* BrowserPanel::GetBookmarkPanel()
{
    if (!m_bookmarks)
    {
        m_bookmarks = new BookmarkPanel(
            this, [this](const wxString& url) { return m_controller->LoadPage(url); }, wxID_ANY, wxDefaultPosition,
            wxSize(wxGetApp().ScaleLength(250), -1));
        m_bookmarks->Show(m_showBookmarks);
        m_bookmarkRow->Add(m_bookmarks, 0, wxEXPAND);
    }
    return m_bookmarks;
}

void BrowserPanel::ShowBookmarkColumn(bool show)
{
    m_showBookmarks = show;
    // Hiding a column that was never made would create it for nothing, hence the second condition.
    if (show || m_bookmarks)
        GetBookmarkPanel()->Show(show);
    Layout();
}

void BrowserPanel::OnUrlKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !m_address->GetValue().empty())
    {
        m_controller->OpenTyped(m_address->GetValue());
        // The key is not passed on, which keeps the box from sending its own Enter event as well;
        // OnCommand would then open the address a second time. With an empty box the key takes its
        // normal way.
        return;
    }
    event.Skip();
}

void BrowserPanel::OnUrlDropDown(wxCommandEvent& event)
{
    // Filled anew at each opening, so pages visited since the last time are in it.
    FillAddressList();
}

void BrowserPanel::FillAddressList()
{
    // The newest addresses; what was typed stays in the box.
    wxArrayString urls;
    if (wxGetApp().GetBool(SETTING_BROWSER_HISTORY_ENABLED))
        ListVisitedUrls(urls, wxString(), kDropDownCount);
    const wxString typed = m_address->GetValue();
    // Set replaces the items and can clear the text with them, which is why the text is saved
    // before and put back after. ChangeValue does so without a text event.
    m_address->Set(urls);
    m_address->ChangeValue(typed);
}

void BrowserPanel::OnShow(wxShowEvent& event)
{
    event.Skip();
    // Hiding also sends this event; a load ahead is retried and the focus caught up with only when
    // this panel itself appears.
    if (!event.IsShown() || event.GetEventObject() != this)
        return;
    m_controller->OnShown();
    // Reads and clears the mark in one step, so one missed focus leads to one new timer.
    if (std::exchange(m_focusWhenShown, false))
        StartFocusTimer();
}

void BrowserPanel::OnFocusTimer(wxTimerEvent& event)
{
    // Not while another screen is in front: its control keeps the keys.
    if (!IsShownOnScreen())
    {
        // Remembered for OnShow, which starts the timer again; otherwise a page that loaded in the
        // background would never get the focus.
        m_focusWhenShown = true;
        return;
    }
    // Focus in another window of ours (a dialog opened meanwhile) stays there: taking it would
    // bring the main window to the front, over that dialog's balloons.
    if (wxWindow* focus = wxWindow::FindFocus(); focus && wxGetTopLevelParent(focus) != wxGetTopLevelParent(this))
        return;
    if (wxWindow* view = m_engine->GetWindow())
        view->SetFocus();
}

void BrowserPanel::SetAddressText(const wxString& url)
{
    m_address->ChangeValue(url);
}

void BrowserPanel::StartFocusTimer()
{
    // Starting again restarts the wait: pages loaded at 0 and 300 ms give one focus change, at 800
    // ms.
    m_focusTimer.StartOnce(500);
}

void BrowserPanel::OfferPopup(const wxString& url)
{
    m_infobar->AddUrl(url);
}

void BrowserPanel::ScheduleTitleWrite(int ms)
{
    // A title that comes 300 ms after the last write is held for the remaining 700 ms. The lower
    // bound keeps zero and negative values from the timer, for which -1 means the previous
    // interval.
    m_titleTimer.StartOnce(std::max(1, ms));
}

void BrowserPanel::Defer(std::function<void()> fn)
{
    // Queued on this panel, and dropped with it: fn uses the controller, which does not outlive
    // the panel.
    CallAfter(std::move(fn));
}

// The main window when there is one, else this panel, so the result is never null.
wxWindow* BrowserPanel::GetDialogParent()
{
    wxWindow* window = m_owner ? m_owner->GetWindow() : nullptr;
    return window ? window : this;
}
