#include "shell/mainframe.h"

#include <algorithm>
#include <memory>

#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "app/app.h"
#include "app/appevents.h"
#include "app/drivemonitor.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "app/remotesupport.h"
#include "app/resources.h"
#include "app/svmanager.h"
#include "app/sysutils.h"
#include "app/texts.h"
#include "email/emailpanel.h"
#include "media/filedialog.h"
#include "media/mediascreen.h"
#include "modules/modulepanels.h"
#include "platform/filetypes.h"
#include "platform/volumes.h"
#include "settings/settingsframe.h"
#include "shell/headerpanel.h"
#include "shell/keyboardpanel.h"
#include "shell/lifecycle.h"
#include "shell/navigationpanel.h"
#include "ui/accessiblenames.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/editionicon.h"
#include "ui/pictureprint.h"
#include "ui/screenblur.h"
#include "ui/thumbnailcache.h"

namespace {

wxBitmap* Icon48(int id)
{
    return gIcons48 ? gIcons48->GetBitmap(id) : nullptr;
}

wxString PartnerPageAddress()
{
    // The maker's page of partner offers; a second host serves the German-default variants.
    return wxGetApp().GetVariant() && wxGetApp().GetVariant()->germanDefaults
               ? "https://www.lumora-desktop.example/de/partner.php"
               : "https://www.lumora-desktop.example/partner.php";
}

} // namespace

mainFrame::mainFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                     const wxSize& size)
    : wxFrame(parent, id, title, pos, size, wxDEFAULT_FRAME_STYLE, "frame")
{
    lumoraApp& app = wxGetApp();
    app.SetMainWindow(this, this);

    SetEditionIcon(this);

    wxConfigBase* config = gConfigWriters ? gConfigWriters->GetConfig() : nullptr;
    const ProductVariant& variant = app.GetVariant() ? *app.GetVariant() : gProductVariants[0];
    const EditionInfo& edition = app.GetEdition() ? *app.GetEdition() : gEditions[0];
    const bool gamesInstalled = AnyGameInstalled();
    const MainWindowPlan plan = PlanMainWindow(app, variant, gamesInstalled);
    if (config)
        m_keyboardVisible = config->ReadLong("/keyboard_visible", 1) == 1;

    m_buttonWidth = app.ScaleLength(192);
    m_buttonHeight = app.ScaleLength(56);
    m_buttonMinHeight = app.ScaleLength(40);

    wxBoxSizer* body = MakePanelAndHeader(edition, plan);
    PlaceNavigation(plan.dedicatedScreen);
    AddPlannedPages(plan);
    AddLaunchedAppRow(plan.dedicatedScreen);
    AddBottomButtons(plan);
    m_mainSizer->Add(body, 1, wxEXPAND);
    m_mainPanel->SetSizer(m_mainSizer);

    m_gamesInstalled = gamesInstalled;
    m_keyboardEdition = variant.rehabVariant;
    ShowFirstTopic(config);
    ConnectEvents();
    WatchVolumesAndDisplays();

    m_startupTimer = new wxTimer(this);
    m_startupTimer->StartOnce(100);
}

wxBoxSizer* mainFrame::MakePanelAndHeader(const EditionInfo& edition, const MainWindowPlan& plan)
{
    lumoraApp& app = wxGetApp();
    m_mainPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    m_mainPanel->SetBackgroundColour(edition.BackgroundColour());
    m_mainPanel->Bind(wxEVT_RIGHT_UP, &mainFrame::OnContextMenu, this);
    app.SetMainPanel(m_mainPanel);

    m_mainSizer = new wxBoxSizer(wxVERTICAL);
    m_header = new headerPanel(m_mainPanel, wxSize(-1, app.ScaleLength(64)), plan.dedicatedScreen);
    m_mainSizer->Add(m_header, 0, wxEXPAND);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    m_navColumn = new wxBoxSizer(wxVERTICAL);
    m_contentSizer = new wxBoxSizer(wxVERTICAL);
    body->Add(m_navColumn, 0, wxEXPAND);
    body->Add(m_contentSizer, 1, wxEXPAND);
    return body;
}

void mainFrame::PlaceNavigation(bool dedicatedScreen)
{
    if (!dedicatedScreen)
    {
        // The buttons in a column left of the screens.
        m_buttonParent = m_mainPanel;
        m_radioGroup = wxNewId();
        m_moduleRow = m_bottomRow = m_navColumn;
        m_border = 3;
        m_bottomProportion = 10;
        return;
    }
    // The buttons on a screen of their own.
    m_navPanel = new navigationPanel(m_mainPanel);
    m_contentSizer->Add(m_navPanel, 1, wxEXPAND);
    m_buttonParent = m_navPanel;
    m_radioGroup = -1;
    m_moduleRow = m_navPanel->GetFirstRow();
    m_bottomRow = m_navPanel->GetBottomRow();
    m_buttonHeight = m_buttonMinHeight = wxGetApp().ScaleLength(72);
    m_border = 16;
    m_bottomProportion = 0;
}

void mainFrame::AddPlannedPages(const MainWindowPlan& plan)
{
    // Pages and buttons exactly as planned: each page's buttons, then the page.
    for (const PlannedPage& planned : plan.pages)
    {
        for (int topic : planned.buttons)
        {
            bitmapButton* b = MakeNavButton(topic, true);
            m_moduleRow->Add(b, 10, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, m_border);
            if (topic == NAV_EMAIL)
            {
                m_emailButton = b;
                m_emailButton->GetBadge().font = wxGetApp().m_largeFont;
                m_emailButton->GetBadge().fillColour = wxColour(0, 255, 0, 255);
            }
        }
        m_pendingPages.push_back(planned.topic);
    }
    m_topics = plan.topics;
}

void mainFrame::AddLaunchedAppRow(bool dedicatedScreen)
{
    // Launched programs: their own row, rebuilt whenever the program list changes.
    if (!dedicatedScreen)
    {
        m_navColumn->AddStretchSpacer(1);
        auto* further = new wxBoxSizer(wxVERTICAL);
        m_navColumn->Add(further, 0, wxEXPAND);
        m_furtherRow = further;
        m_launchedSpacer = m_navColumn->AddStretchSpacer(0);
    }
    else
        m_furtherRow = m_navPanel->GetSecondRow();
    BuildLaunchedAppButtons();
}

void mainFrame::AddBottomButtons(const MainWindowPlan& plan)
{
    if (plan.keyboardButton)
    {
        m_keyboardButton = new bitmapToggleButton(m_buttonParent, NAV_KEYBOARD, Icon48(NAV_KEYBOARD),
                                                  TextOf("NAV_KEYBOARD"), TextOf("NAV_KEYBOARD_HELP"), m_buttonWidth,
                                                  m_buttonHeight, BB_LABEL_RIGHT);
        FitNavButton(m_keyboardButton);
        m_keyboardButton->SetValue(m_keyboardVisible, false);
        m_bottomRow->Add(m_keyboardButton, m_bottomProportion, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, m_border);
        if (!plan.dedicatedScreen)
            m_navColumn->AddSpacer(16);
        m_keyboard = new TastiaPanel(m_mainPanel, false);
        m_contentSizer->Add(m_keyboard, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
        m_keyboard->Hide();
    }
    if (plan.settingsButton)
        m_bottomRow->Add(MakeNavButton(NAV_SETTINGS, false), m_bottomProportion, wxEXPAND | wxLEFT | wxRIGHT | wxTOP,
                         m_border);
    if (plan.quitButton)
    {
        m_quitButton = MakeNavButton(NAV_QUIT, false);
        m_bottomRow->Add(m_quitButton, m_bottomProportion, wxEXPAND | wxALL, m_border);
    }
}

void mainFrame::ShowFirstTopic(wxConfigBase* config)
{
    int topic = NAV_INTERNET;
    if (config)
        topic = config->ReadLong("/topic_id", NAV_INTERNET);
    m_currentTopic = NAV_INTERNET;
    ShowTopic(topic, true);
    if (wxGetApp().GetBool(SETTING_FULLSCREEN))
        ShowFullScreen(true, wxFULLSCREEN_ALL);
    CheckCurrentNavButton();
    UpdateQuitButton();
}

void mainFrame::ConnectEvents()
{
    SignalBus::Get().Connect(SIGNAL_EXTAPPS_CHANGED, this);

    Bind(wxEVT_BUTTON, &mainFrame::OnCommand, this);
    Bind(wxEVT_MENU, &mainFrame::OnCommand, this);
    Bind(wxEVT_CLOSE_WINDOW, &mainFrame::OnClose, this);
    Bind(wxEVT_SIZE, &mainFrame::OnSize, this);
    Bind(wxEVT_MOVE, &mainFrame::OnMove, this);
    Bind(wxEVT_MAXIMIZE, &mainFrame::OnMaximize, this);
    Bind(wxEVT_TIMER, &mainFrame::OnTimer, this);
    Bind(wxEVT_ACTIVATE, &mainFrame::OnActivate, this);
}

void mainFrame::WatchVolumesAndDisplays()
{
    // A volume mounted or unmounted: the drive monitor looks for new ones a second later.
    m_volumeWatch = platform::GetVolumeSource()->Watch([] {
        if (gDriveMonitor)
            gDriveMonitor->Start(true);
    });
    // The application measures the displays again once the change has settled.
    m_displayWatch = platform::WatchDisplays([] {
        wxCommandEvent changed(EVT_DISPLAY_CHANGED, 0);
        wxPostEvent(&wxGetApp(), changed);
    });
}

mainFrame::~mainFrame()
{
    DLOG("~mainFrame start");
    SignalBus::Get().Disconnect(this);
    platform::GetVolumeSource()->Unwatch(m_volumeWatch);
    platform::UnwatchDisplays(m_displayWatch);
    WriteNow();
    delete m_startupTimer;
    m_startupTimer = nullptr;
    if (wxGetApp().m_mainFrame == this)
        wxGetApp().SetMainWindow(nullptr, nullptr);
    DLOG("~mainFrame end");
}

void mainFrame::FitNavButton(bitmapButton* b) const
{
    b->SetFont(wxGetApp().m_largeFont);
    b->SetMinSize(wxSize(-1, m_buttonMinHeight));
    b->SetMaxSize(wxSize(-1, m_buttonHeight));
}

bitmapButton* mainFrame::MakeNavButton(int id, bool radio)
{
    const NavCommand* command = FindNavCommand(id);
    const wxString key = command ? command->textKey : "";
    bitmapButton* b;
    if (radio && m_radioGroup != -1)
        b = new bitmapRadioButton(m_buttonParent, id, m_radioGroup, Icon48(id), TextOf(key), TextOf(key + "_HELP"),
                                  m_buttonWidth, m_buttonHeight, BB_LABEL_RIGHT);
    else
        b = new bitmapButton(m_buttonParent, id, Icon48(id), TextOf(key), TextOf(key + "_HELP"), m_buttonWidth,
                             m_buttonHeight, BB_LABEL_RIGHT);
    FitNavButton(b);
    return b;
}

void mainFrame::BuildLaunchedAppButtons()
{
    for (bitmapButton* b : m_launchedButtons)
    {
        m_furtherRow->Detach(b);
        b->Destroy();
    }
    m_launchedButtons.clear();

    const launchedAppList& apps = wxGetApp().m_launchedApps;
    for (size_t i = 0; i < apps.size(); ++i)
    {
        const LaunchedApp& a = apps[i];
        if (!a.showInMainNav || !wxFileName::FileExists(a.path))
            continue;
        // The program's own icon where the desktop knows one, else the Apps icon.
        wxBitmap* apps48 = Icon48(NAV_EXTAPPS);
        const wxBitmap own = platform::ProgramIcon(a.path, apps48 && apps48->IsOk() ? apps48->GetWidth() : 48);
        const int id = EXTAPP_BUTTON_ID + static_cast<int>(i);
        auto* b = own.IsOk() ? new bitmapButton(m_buttonParent, id, own, a.label, a.label, m_buttonWidth,
                                                m_buttonHeight, BB_LABEL_RIGHT)
                             : new bitmapButton(m_buttonParent, id, apps48, a.label, a.label, m_buttonWidth,
                                                m_buttonHeight, BB_LABEL_RIGHT);
        b->m_tagText = "extapp";
        b->m_tagNumber = static_cast<int>(i);
        // The button starts the program it shows, even if the list changes under it.
        b->SetName(a.path);
        FitNavButton(b);
        m_furtherRow->Add(b, 10, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, m_border);
        m_launchedButtons.push_back(b);
    }
    if (m_launchedSpacer)
    {
        // Side column: the group takes its share of the height, with a stretch below it.
        if (wxSizerItem* item = m_navColumn->GetItem(m_furtherRow))
            item->SetProportion(10 * static_cast<int>(m_launchedButtons.size()));
        m_launchedSpacer->SetProportion(m_launchedButtons.empty() ? 0 : 1);
    }
    if (m_mainPanel && m_mainPanel->GetSizer())
        m_mainPanel->Layout();
}

wxWindow* mainFrame::OrPlaceholder(wxWindow* page, int topic)
{
    // A screen whose module cannot be loaded (a damaged installation) still shows its title.
    return page ? page : new PlaceholderPanel(m_mainPanel, TextOf(TopicTitleKey(topic)));
}

wxWindow* mainFrame::MakePage(int topic)
{
    switch (topic)
    {
    case NAV_INTERNET: return m_browser = new BrowserPanel(this, m_mainPanel);
    case NAV_EMAIL: return m_email = new emailPanel(this, m_mainPanel);
    case NAV_WRITER: return m_writer = OrPlaceholder(MakeLetterScreen(this, m_mainPanel, m_writerScreen), topic);
    case NAV_MEDIA: return m_media = OrPlaceholder(MakeMediaScreen(this, m_mainPanel, m_mediaScreen), topic);
    case NAV_CALENDAR: return m_calendar = new calendarPanel(this, m_mainPanel);
    case NAV_CONTACTS: return m_contacts = new contactsPanel(this, m_mainPanel);
    case NAV_GAMES: return m_games = new gamesPanel(m_mainPanel);
    case NAV_EXTAPPS: return m_extApps = new extAppsPanel(m_mainPanel);
    default: return nullptr;
    }
}

void mainFrame::MakePendingPage(int topic)
{
    if (topic == NAV_MEDIA_TV || topic == NAV_MEDIA_RADIO)
        topic = NAV_MEDIA;
    const auto pending = std::find(m_pendingPages.begin(), m_pendingPages.end(), topic);
    if (pending == m_pendingPages.end())
        return;
    m_pendingPages.erase(pending);
    // A screen's making may give one of its fields the keyboard (the letter's text does): one
    // made out of sight must leave it where the user has it, or Up and Down stop reaching the
    // mail list the program started on.
    wxWindow* focus = wxWindow::FindFocus();
    wxWindow* page = MakePage(topic);
    if (!page)
        return;
    NameFieldsAfterLabels(page);
    page->Hide();
    if (focus && wxWindow::FindFocus() != focus)
        focus->SetFocus();
    // Above the keyboard, which stays at the bottom.
    const size_t at = m_keyboard ? m_contentSizer->GetItemCount() - 1 : m_contentSizer->GetItemCount();
    m_contentSizer->Insert(at, page, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
}

void mainFrame::MakeRemainingPages()
{
    if (m_pendingPages.empty())
        return;
    while (!m_pendingPages.empty())
        MakePendingPage(m_pendingPages.front());
    m_mainPanel->Layout();
}

settingsFrame* mainFrame::GetSettingsWindow()
{
    if (m_settings)
        return m_settings;
    lumoraApp& app = wxGetApp();
    int sx = -1, sy = -1, sw = 600, sh = 440;
    if (wxConfigBase* config = gConfigWriters ? gConfigWriters->GetConfig() : nullptr)
    {
        sx = config->ReadLong("/UI/settingsx", -1);
        sy = config->ReadLong("/UI/settingsy", -1);
        sw = config->ReadLong("/UI/settingsw", 600);
        sh = config->ReadLong("/UI/settingsh", 440);
        // Never larger than the displays, never off them (-1 leaves the place to the system).
        const wxRect area = startup::StoredWindowArea(app);
        const wxSize size = ClampSizeToArea(wxSize(sw, sh), area, wxSize(600, 440));
        sw = size.x;
        sh = size.y;
        if (sx != -1 || sy != -1)
        {
            const wxPoint pos = KeepRectInArea(wxRect(wxPoint(sx, sy), size), area);
            sx = pos.x;
            sy = pos.y;
        }
    }
    ModulesPageOptions modulesPage;
    modulesPage.gamesInstalled = m_gamesInstalled;
    modulesPage.keyboardEdition = m_keyboardEdition;
    m_settings = new settingsFrame(this, sx, sy, sw, sh, modulesPage);
    return m_settings;
}

wxWindow* mainFrame::GetPage(int topic)
{
    MakePendingPage(topic);
    switch (topic)
    {
    case NAV_HOME: return m_navPanel;
    case NAV_INTERNET: return m_browser;
    case NAV_EMAIL: return m_email;
    case NAV_WRITER: return m_writer;
    case NAV_MEDIA:
    case NAV_MEDIA_TV:
    case NAV_MEDIA_RADIO: return m_media;
    case NAV_CALENDAR: return m_calendar;
    case NAV_CONTACTS: return m_contacts;
    case NAV_GAMES: return m_games;
    case NAV_EXTAPPS: return m_extApps;
    default: return nullptr;
    }
}

bool mainFrame::ShowTopic(int topic)
{
    ShowTopic(topic, false);
    return m_currentTopic == topic;
}

void mainFrame::ShowTopic(int topic, bool force)
{
    if (topic == m_currentTopic && !force)
        return;
    m_currentPage = nullptr;
    topic = ResolveTopic(m_topics, topic);
    if (topic == 0)
        return;
    m_currentTopic = topic;
    m_currentPage = GetPage(topic);

    if (m_navPanel)
        m_navPanel->Show(topic == NAV_HOME);
    for (wxWindow* page : std::initializer_list<wxWindow*>{m_browser, m_email, m_writer, m_media, m_calendar,
                                                           m_contacts, m_games, m_extApps})
        if (page)
            page->Show(page == m_currentPage);
    if (m_mediaScreen && topic == NAV_MEDIA_TV)
        m_mediaScreen->SetTopic(MEDIA_TOPIC_TV, wxString());
    else if (m_mediaScreen && topic == NAV_MEDIA_RADIO)
        m_mediaScreen->SetTopic(MEDIA_TOPIC_RADIO, wxString());

    const wxString titleKey = TopicTitleKey(topic);
    m_header->SetTitle(titleKey.empty() ? wxString() : TextOf(titleKey));
    m_header->SetIcon(Icon48(topic));

    if (topic == NAV_EMAIL && m_emailButton && m_emailButton->GetBadge().shown)
    {
        m_emailButton->GetBadge().shown = false;
        m_emailButton->Refresh();
    }
    else if (topic == NAV_INTERNET)
    {
        // Only into an empty view: coming back from another screen keeps the page and what
        // was typed into it. Home loads the start page on demand.
        const wxString start = wxGetApp().GetString(SETTING_BROWSER_START_PAGE);
        if (!start.empty() && m_browser && !m_browser->HasPage())
            m_browser->LoadPage(start);
    }
    m_mainPanel->Layout();
}

void mainFrame::ShowMediaTopic(int mediaTopic, const wxString& folder)
{
    MakePendingPage(NAV_MEDIA);
    if (!m_mediaScreen)
        return;
    if (m_currentTopic != NAV_MEDIA)
    {
        ShowTopic(NAV_MEDIA, false);
        CheckCurrentNavButton(); // not reached by a click on the column
    }
    m_mediaScreen->SetTopic(mediaTopic, folder);
}

void mainFrame::CheckCurrentNavButton()
{
    if (auto* radio = dynamic_cast<bitmapRadioButton*>(FindWindow(m_currentTopic)))
        radio->SetValue(true, false);
}

bool mainFrame::WriteConfig(wxConfigBase* config)
{
    if (!config)
        return true;
    DLOG("mainFrame::WriteConfig");
    if (m_normal.width > 63 && m_normal.height > 63)
    {
        config->Write("/UI/mainx", m_normal.x);
        config->Write("/UI/mainy", m_normal.y);
        config->Write("/UI/mainw", m_normal.width);
        config->Write("/UI/mainh", m_normal.height);
    }
    config->Write("/UI/maximized", m_maximized ? 1 : 0);
    config->Write("/topic_id", m_currentTopic);
    config->Write("/keyboard_visible", m_keyboardVisible);
    return true;
}

bool mainFrame::OnSignal(const int& code, int id, const wxString& text)
{
    if (code != SIGNAL_EXTAPPS_CHANGED)
        return false;
    // The bus may deliver on any thread; the buttons are rebuilt on the GUI thread.
    CallAfter([this] { BuildLaunchedAppButtons(); });
    return true;
}

void mainFrame::OnCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    switch (id)
    {
    case NAV_SHOPPING:
        OpenInBrowser(PartnerPageAddress());
        break;
    case NAV_KEYBOARD:
        if (m_keyboard && m_keyboardButton && event.GetEventObject() == m_keyboardButton)
        {
            m_keyboardVisible = m_keyboardButton->GetValue();
            // Enabled before showing and disabled after hiding, so that both reach the keyboard.
            if (m_keyboardVisible)
                m_keyboard->Enable();
            m_keyboard->SetActive(true);
            m_keyboard->Show(m_keyboardVisible);
            m_keyboard->GetParent()->Layout();
            if (!m_keyboardVisible)
                m_keyboard->Disable();
        }
        break;
    case NAV_REMOTESUPPORT:
        if (AskYesNo(TextOf("REQUEST_SUPPORT_WARNING"), TextOf("REQUEST_SUPPORT_HEADER"),
                     wxICON_INFORMATION, this))
            StartRemoteSupport();
        break;
    case NAV_SETTINGS:
        if (m_settings && m_settings->IsShown())
            ShowSettings(false);
        else
            ShowSettings(true, SettingsPageForTopic(m_currentTopic));
        break;
    case NAV_HELP:
        break;
    case NAV_QUIT:
        Quit();
        return;
    default:
        if (auto* button = dynamic_cast<bitmapButton*>(event.GetEventObject()); button && button->m_tagText == "extapp")
        {
            const launchedAppList& apps = wxGetApp().m_launchedApps;
            const int i = button->m_tagNumber;
            // The button carries the path it shows; the list entry gives the rest only when
            // it still names the same program.
            const wxString path = button->GetName();
            if (wxFileName::FileExists(path))
            {
                const bool same = i >= 0 && i < static_cast<int>(apps.size()) && apps[i].path == path;
                wxGetApp().RunExternalProgram(path, same ? apps[i].parameter : wxString(),
                                              same ? apps[i].startMaximized : true,
                                              same ? apps[i].useShellExecute : false);
            }
        }
        break;
    }
    if (id >= NAV_INTERNET && id <= NAV_HOME)
        ShowTopic(id, false);
}

void mainFrame::Quit()
{
    lumoraApp& app = wxGetApp();
    // Unapplied contact edits are offered for saving first; a failed save keeps the program open.
    if (m_contacts && !m_contacts->OfferToApplyEdits())
        return;
    if (m_settings)
        m_settings->Hide();
    const bool powerOff = app.GetBool(SETTING_POWERDOWNONQUIT);
    if (app.GetBool(SETTING_QUITASK))
    {
        const wxString text = TextOf(powerOff ? "APP_SHUTDOWN" : "APP_QUIT");
        if (!AskYesNo(text, app.GetDisplayName(), gQuestionIcon | wxSTAY_ON_TOP, this))
        {
            // No: the program goes on, and nothing is left to power the computer off later.
            app.m_powerOffAtExit = false;
            return;
        }
    }
    // An unsaved letter is offered for saving while the window still shows; Cancel keeps the
    // program running.
    if (m_writerScreen && !m_writerScreen->QuerySave())
    {
        app.m_powerOffAtExit = false;
        return;
    }
    m_letterQueried = true;
    app.m_powerOffAtExit = powerOff;
    Hide();
    Close(false);
}

wxMenu* mainFrame::BuildContextMenu() const
{
    auto* menu = new wxMenu(wxGetApp().GetDisplayName());
    menu->Append(NAV_SETTINGS, TextOf("NAV_SETTINGS"));
    menu->Append(NAV_QUIT, TextOf("NAV_QUIT"));
    return menu;
}

void mainFrame::OnContextMenu(wxMouseEvent& event)
{
    if (!(event.ControlDown() && event.ShiftDown()))
    {
        event.Skip();
        return;
    }
    std::unique_ptr<wxMenu> menu(BuildContextMenu());
    m_mainPanel->PopupMenu(menu.get(), event.GetPosition());
}

void mainFrame::OnFirstIdle(wxIdleEvent& event)
{
    event.Skip();
    Unbind(wxEVT_IDLE, &mainFrame::OnFirstIdle, this);
    // With the start page, so that the first visit finds it loaded: loading it only then left
    // the screen white for seconds.
    if (m_browser && !IsBeingDeleted())
        m_browser->PrepareWebView(wxGetApp().GetString(SETTING_BROWSER_START_PAGE));
}

void mainFrame::OnTimer(wxTimerEvent& event)
{
    if (!m_startupTimer || event.GetTimer().GetId() != m_startupTimer->GetId())
    {
        event.Skip();
        return;
    }
    if (m_timerTick++ == 0)
    {
        // The window is on screen: now the pages it does not show yet.
        MakeRemainingPages();
        // Then, once they are painted and nothing else waits, the web view of the Internet
        // screen: loading the engine and starting its processes took seconds on the first
        // visit, with nothing changing on the screen.
        if (m_browser)
            Bind(wxEVT_IDLE, &mainFrame::OnFirstIdle, this);
        if (m_keyboard && m_keyboardVisible)
        {
            m_keyboard->Enable();
            m_keyboard->SendGeometry();
            ShowKeyboard(true);
        }
        m_startupTimer->StartOnce(2000);
        return;
    }
    if (m_email)
    {
        // The window may not have drawn yet (a slow manager): the mail goes out through the
        // system's proxy all the same.
        startup::EnsureProxyApplied(wxGetApp());
        m_email->ReceiveAtStartup();
    }
    delete m_startupTimer;
    m_startupTimer = nullptr;
}

void mainFrame::SetNewEmailCount(int count)
{
    if (!m_emailButton)
        return;
    if (count < 1)
    {
        if (m_emailButton->GetBadge().shown)
        {
            m_emailButton->GetBadge().shown = false;
            m_emailButton->Refresh();
        }
        return;
    }
    m_emailButton->SetBadge(wxString::Format("%d", count), -1, -1);
    ShowNewMailNotice(FindWindow(NAV_EMAIL), count);
}

bool mainFrame::IsKeyboardShown() const
{
    return m_keyboard && m_keyboard->IsShown();
}

void mainFrame::ShowKeyboard(bool show)
{
    if (!m_keyboard || !m_keyboardButton)
        return;
    m_keyboard->Show(show);
    m_keyboard->GetParent()->Layout();
    m_keyboardButton->SetValue(show, false);
}

void mainFrame::SetKeyboardActive(bool active)
{
    if (m_keyboard)
        m_keyboard->SetActive(active);
}

void mainFrame::EnlargeKeyboard()
{
    if (m_keyboard)
        m_keyboard->Enlarge();
}

void mainFrame::ShrinkKeyboard()
{
    if (m_keyboard)
        m_keyboard->Shrink();
}

void mainFrame::SendKeyboardCommand(const wxString& command)
{
    if (m_keyboard)
        m_keyboard->SendCommand(command);
}

bool mainFrame::PrintImage(const wxString& path)
{
    if (m_keyboard)
    {
        m_keyboard->SetActive(false);
        m_keyboard->Hide();
        m_keyboard->GetParent()->Layout();
    }
    // The flag keeps its value: the keyboard comes back at the next start.
    if (m_keyboardButton)
        m_keyboardButton->SetValue(false, false);
    return PrintPicture(this, path);
}

void mainFrame::UpdateHeader()
{
    if (m_header)
        m_header->ApplySettings();
}

void mainFrame::UpdateQuitButton()
{
    if (m_quitButton)
        m_quitButton->SetBitmap(Icon48(wxGetApp().GetBool(SETTING_POWERDOWNONQUIT) ? NAV_SHUTDOWN_ICON : NAV_QUIT),
                                false);
}

void mainFrame::UpdateWriterLayout()
{
    // A letter page made later lays itself out when it is made.
    if (m_writerScreen)
        m_writerScreen->UpdatePageLayout();
}

void mainFrame::ComposeEmailFromMailto(const std::map<wxString, wxString>& fields)
{
    MakePendingPage(NAV_EMAIL);
    if (m_email)
        m_email->ComposeFromFields(fields, -1, -1);
}

wxString mainFrame::ChooseFileToOpen(const wxString& title, int fileCtrlFlags, const wxString& root,
                                    const wxArrayString& extensions, const wxString& startFolder)
{
    ScreenBlurScope blur;
    FileDialog dialog(blur.GetParent(), title, wxFD_OPEN | wxFD_FILE_MUST_EXIST, fileCtrlFlags, root, extensions,
                      startFolder, wxString());
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

bool mainFrame::ComposeEmail(const wxString& receiver, const wxString& attachment)
{
    MakePendingPage(NAV_EMAIL);
    return m_email && m_email->Compose(receiver, wxString(), wxString(), attachment, -1, -1);
}

void mainFrame::OpenInBrowser(const wxString& url)
{
    // The page is asked for before the screen shows, so that the screen's first visit does not
    // load the start page too: the web engine can lose both of two addresses handed to it at once.
    MakePendingPage(NAV_INTERNET);
    if (m_browser)
        m_browser->LoadPage(url);
    ShowTopic(NAV_INTERNET, false);
    CheckCurrentNavButton();
}

void mainFrame::ShowSettings(bool show, int page)
{
    if (!m_settings && !show)
        return;
    GetSettingsWindow();
    m_settings->Show(show);
    if (page != -1)
        m_settings->SelectPage(page);
    wxGetApp().CenterOnMainPanel(m_settings);
}

void mainFrame::RememberNormalGeometry()
{
    if (!IsMaximized() && !IsIconized() && !IsFullScreen())
        m_normal = GetRect();
}

void mainFrame::OnSize(wxSizeEvent& event)
{
    if (!IsMaximized() && !IsIconized() && !IsFullScreen())
    {
        m_maximized = false;
        RememberNormalGeometry();
    }
    if (m_keyboard)
        m_keyboard->SendGeometry();
    event.Skip();
}

void mainFrame::OnMove(wxMoveEvent& event)
{
    RememberNormalGeometry();
    if (m_keyboard)
        m_keyboard->SendGeometry();
    event.Skip();
}

void mainFrame::OnActivate(wxActivateEvent& event)
{
    // Once the change has settled, so that the keyboard follows who is in front now.
    if (m_keyboard)
        CallAfter([this] {
            if (m_keyboard)
                m_keyboard->UpdateVisibility();
        });
    event.Skip();
}

void mainFrame::OnMaximize(wxMaximizeEvent& event)
{
    m_maximized = true;
    event.Skip();
}

void mainFrame::OnClose(wxCloseEvent& event)
{
    DLOG("mainFrame::OnClose. can veto=%d", event.CanVeto() ? 1 : 0);
    // A restart, or a close from outside, asks for unapplied contact edits and an unsaved letter
    // as Quit does; a failed save or Cancel keeps the program running, and then no restart happens.
    if (event.CanVeto() && ((m_contacts && !m_contacts->OfferToApplyEdits()) ||
                            (!m_letterQueried && m_writerScreen && !m_writerScreen->QuerySave())))
    {
        lumoraApp& app = wxGetApp();
        app.m_restartRequested = false;
        app.m_restartReason.clear();
        app.m_powerOffAtExit = false;
        event.Veto();
        return;
    }
    if (gThumbnailCache)
        gThumbnailCache->StopThread();
    // A window closed right after it showed makes none of its remaining pages.
    delete m_startupTimer;
    m_startupTimer = nullptr;
    m_pendingPages.clear();
    if (m_mediaScreen)
        m_mediaScreen->StopPositionTimer();
    if (m_settings)
        m_settings->Hide();
    Destroy();
}
