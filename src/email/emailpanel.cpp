/*
 * Runs the e-mail screen: a folder button picks a view, the list yields the current mail's id, and
 * the view panel shows that mail. Buttons, menu ids and accelerators go through OnCommand to the
 * table in RunCommand, and the CommandOutcome it returns tells ShowOutcome what to reload and
 * select. m_view and m_currentId are shared by nearly all of this, and ReloadList brings the view
 * panel and the buttons back in line with them. Foreground mail runs poll a status object under a
 * progress window, while background runs report through events sent to this panel.
 */
#include "email/emailpanel.h"

#include <algorithm>

#include <wx/accel.h>
#include <wx/config.h>
#include <wx/menu.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "app/svmanager.h"
#include "app/systemsound.h"
#include "app/texts.h"
#include "app/threads.h"
#include "data/db.h"
#include "data/mailqueries.h"
#include "data/mailtables.h"
#include "email/composerules.h"
#include "email/emaildelete.h"
#include "email/emaileditdialog.h"
#include "email/emaileditview.h"
#include "email/emaillist.h"
#include "email/emaillistviews.h"
#include "email/emailreceive.h"
#include "email/emailsend.h"
#include "email/emailthreads.h"
#include "email/mailread.h"
#include "platform/session.h"
#include "ui/accessiblenames.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/mainwindow_access.h"
#include "ui/screenblur.h"
#include "ui/toolbar.h"

// In both events GetInt carries the state of the run. The receive event also carries the number of
// new mails in GetExtraLong.
wxDEFINE_EVENT(EVT_EMAIL_RECEIVE_STATUS, wxCommandEvent);
wxDEFINE_EVENT(EVT_EMAIL_DELETE_STATUS, wxCommandEvent);

namespace {

// Waits up to ms for a run shown in a progress window, waking as soon as its status is final
// (the window is updated between the waits). When the session ends meanwhile, the run is asked
// to stop, keeping what it has done whole: else the program would go on with a long receive
// or send after the session's end, until the session kills it with its database open. The
// caller's stopAsked makes that request once per run.
void WaitForMailRun(ManagedThread* thread, const EmailThreadStatus& status, int ms, bool& stopAsked)
{
    if (!stopAsked && platform::SessionEnding())
    {
        stopAsked = true;
        ThreadManager::Get().DeleteThread(thread, 0);
    }
    // Sleeping in slices of 10 ms lets a call with ms = 200 return soon after the run ends. No
    // window events are handled here, so callers must keep ms short and update their dialog
    // between calls.
    for (int waited = 0; waited < ms && !status.IsFinal(); waited += 10)
        wxMilliSleep(10);
}

// The page of the settings window that holds the account.
constexpr int kEmailSettingsPage = 2;
// Compared with the main window's current topic to tell whether this screen is the one showing.
constexpr int kEmailTopic = 6301;
constexpr int kDefaultSash = 400;
// Auto-receive runs in steps of 15 minutes.
constexpr int kReceiveStepMs = 900000;
// View flags of the view panel: attachments get an open button, in the inbox also a save one.
constexpr int kViewFlagsInbox = 0x80 | 0x100;
constexpr int kViewFlagsOther = 0x80;

// The checks stop at the first gap, so a password is fetched only when the fields before it are
// filled. A password counts as missing both when its getter fails and when it yields an empty
// text.
bool AccountComplete()
{
    lumoraApp& app = wxGetApp();
    wxString password;
    auto filled = [&](int id) { return !app.GetString(id).empty(); };
    auto pop3 = [&] { return app.GetPop3Password(password) && !password.empty(); };
    auto smtp = [&] { return app.GetSmtpPassword(password) && !password.empty(); };
    return filled(SETTING_EMAIL_ADDRESS) && filled(SETTING_EMAIL_POP3_LOGIN) && pop3() &&
           filled(SETTING_EMAIL_POP3SERVER) && filled(SETTING_EMAIL_SMTP_LOGIN) && smtp() &&
           filled(SETTING_EMAIL_SMTPSERVER);
}

// Which buttons each view shows (views 1 to 5).
struct ViewButtons
{
    int id;
    // Indexed by view number minus one, so the inbox is shown[0] and the trash shown[4].
    bool shown[5];
};
// The search row must stay at index 7, because ReloadList reads kViewButtons[7] to show or hide
// the search field along with its button. A new row belongs at the end.
constexpr ViewButtons kViewButtons[] = {
    {ID_EMAIL_EDIT, {false, true, false, false, false}},
    {ID_EMAIL_DELETE, {true, true, true, true, false}},
    {ID_EMAIL_PRINT, {true, true, true, true, false}},
    {ID_EMAIL_REPLY, {true, false, false, false, false}},
    {ID_EMAIL_FORWARD, {true, false, true, false, false}},
    {ID_EMAIL_UNDELETE, {false, false, false, false, true}},
    {ID_EMAIL_EMPTY_TRASH, {false, false, false, false, true}},
    {ID_EMAIL_SEARCH, {true, false, true, false, false}},
};

} // namespace

// Returns true only for a complete account. With ask false it stays silent, which the timer's
// receive needs; with ask true the user gets a notice and then, if there is an owner, the settings
// page.
bool CheckEmailSettings(MainWindowAccess* owner, bool ask)
{
    if (AccountComplete())
        return true;
    if (ask)
    {
        ShowNotice(TextOf("EMAIL_SETTINGS_INCOMPLETE"), wxGetApp().GetDisplayName(),
                   wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP, owner ? owner->GetWindow() : nullptr);
        if (owner)
            owner->ShowSettings(true, kEmailSettingsPage);
    }
    return false;
}

// Most entries take any id, and command events climb up from child windows, so handlers that care
// about the sender compare GetEventObject themselves. The two sash events share one handler that
// tells them apart by event type. The menu entries also serve accelerators such as Ctrl+A.
wxBEGIN_EVENT_TABLE(emailPanel, wxPanel)
    EVT_BUTTON(wxID_ANY, emailPanel::OnCommand)
    EVT_LISTBOX(wxID_ANY, emailPanel::OnListSelect)
    EVT_LISTBOX_DCLICK(wxID_ANY, emailPanel::OnListDClick)
    EVT_TOOL_RCLICKED(wxID_ANY, emailPanel::OnListRightClick)
    EVT_MENU(wxID_SELECTALL, emailPanel::OnCommand)
    EVT_MENU(wxID_DELETE, emailPanel::OnCommand)
    EVT_MENU(wxID_UP, emailPanel::OnCommand)
    EVT_MENU(wxID_DOWN, emailPanel::OnCommand)
    EVT_TEXT_ENTER(ID_EMAIL_SEARCH_TEXT, emailPanel::OnCommand)
    EVT_SPLITTER_SASH_POS_CHANGED(wxID_ANY, emailPanel::OnSashChanging)
    EVT_SPLITTER_SASH_POS_CHANGING(wxID_ANY, emailPanel::OnSashChanging)
    EVT_COMMAND(wxID_ANY, EVT_EMAIL_RECEIVE_STATUS, emailPanel::OnReceiveStatus)
    EVT_COMMAND(wxID_ANY, EVT_EMAIL_DELETE_STATUS, emailPanel::OnDeleteStatus)
    EVT_TIMER(wxID_ANY, emailPanel::OnTimer)
wxEND_EVENT_TABLE()

emailPanel::emailPanel(MainWindowAccess* owner, wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      m_owner(owner), m_receiveTimer(this)
{
    lumoraApp& app = wxGetApp();
    const wxColour background = EmailBackgroundColour();
    SetFont(EmailNormalFont());
    SetBackgroundColour(background);
    // The worker threads find the screen by this name.
    SetName("emailPanel");

    // Get(false) does not create a config object when there is none; the default position then
    // stays in force.
    int sash = kDefaultSash;
    if (wxConfigBase* config = wxConfigBase::Get(false))
        sash = static_cast<int>(config->ReadLong("/email_splitter_pos", kDefaultSash));
    if (sash < 0) // the splitter would count it from the right
        sash = kDefaultSash;

    auto* main = new wxBoxSizer(wxVERTICAL);

    auto* actions = new wxStaticBoxSizer(wxHORIZONTAL, this, TextOf("ACTIONS"));
    m_actionBar = new Toolbar(actions->GetStaticBox(), 120, 44);
    AddButton(m_actionBar, ID_EMAIL_RECEIVE, "EMAIL_RECEIVE", "EMAIL_RECEIVE_HELP", 7053);
    AddButton(m_actionBar, ID_EMAIL_SEND_ALL, "EMAIL_SEND_ALL", "EMAIL_SEND_ALL_HELP", 7054);
    m_actionBar->AddSpacer(16);
    AddButton(m_actionBar, ID_EMAIL_NEW, "EMAIL_NEWMAIL", "EMAIL_NEWMAIL_HELP", 7052);
    m_actionBar->AddStretchSpacer(1);
    m_searchText = new wxTextCtrl(m_actionBar, ID_EMAIL_SEARCH_TEXT, wxString(), wxDefaultPosition, wxDefaultSize,
                                  wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB, wxDefaultValidator, "text");
    if (app.m_largeFont.IsOk())
        m_searchText->SetFont(app.m_largeFont);
    m_searchText->SetMinSize(wxSize(200, std::max(32, m_searchText->GetBestSize().y)));
    NameField(m_searchText, TextOf("EMAIL_SEARCH_HEADER"));
    m_actionBar->AddControl(m_searchText, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT);
    AddButton(m_actionBar, ID_EMAIL_SEARCH, "SEARCH", "EMAIL_SEARCH_HELP", 6362);
    actions->Add(m_actionBar, 1, wxEXPAND);
    main->Add(actions, 0, wxEXPAND | wxALL, 4);

    auto* folders = new wxStaticBoxSizer(wxHORIZONTAL, this, TextOf("EMAIL_FOLDERS"));
    auto* folderBar = new Toolbar(folders->GetStaticBox(), 120, 44);
    // The five folder buttons share this group id, which makes them one set of radio buttons.
    const int group = wxNewId();
    bitmapButton* inbox = AddFolderButton(folderBar, ID_EMAIL_INBOX, group, "EMAIL_INBOX", "EMAIL_INBOX_HELP", 7053);
    bitmapButton* outbox =
        AddFolderButton(folderBar, ID_EMAIL_OUTBOX, group, "EMAIL_OUTBOX", "EMAIL_OUTBOX_HELP", 7054);
    AddFolderButton(folderBar, ID_EMAIL_SENT, group, "EMAIL_SENT", "EMAIL_SENT_HELP", 7055);
    AddFolderButton(folderBar, ID_EMAIL_SEARCHRESULTS, group, "EMAIL_SEARCHRESULTS", "EMAIL_SEARCHRESULTS_HELP", 6362);
    folderBar->AddSpacer(10);
    AddFolderButton(folderBar, ID_EMAIL_TRASH, group, "EMAIL_TRASH", "EMAIL_TRASH_HELP", 6361);
    // SetFolder does not mark a folder button, so the mark is set here to agree with the
    // SetFolder(EMAIL_VIEW_INBOX) call further down. Code that changes the view by itself has to
    // do both.
    inbox->SetValue(true, false);
    for (bitmapButton* b : {inbox, outbox})
        if (app.m_largeFont.IsOk())
            b->GetBadge().font = app.m_largeFont;
    inbox->GetBadge().fillColour = wxColour(0, 255, 0);
    outbox->GetBadge().fillColour = wxColour(255, 255, 0);
    folders->Add(folderBar, 1, wxEXPAND);

    m_splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxSP_3DSASH | wxSP_LIVE_UPDATE, "splitter");
    m_splitter->SetBackgroundColour(background);
    // This minimum is also the lower bound that OnSashChanging and FitSash read back from the
    // splitter.
    m_splitter->SetMinimumPaneSize(200);
    auto* listPane = new wxPanel(m_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    auto* viewPane = new wxPanel(m_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL | wxNO_BORDER, "panel");

    auto* listBox = new wxStaticBoxSizer(wxVERTICAL, listPane, TextOf("EMAIL_LIST"));
    m_list = new EmailVListCtrl(listBox->GetStaticBox(), wxID_ANY);
    m_list->SetFont(EmailNormalFont());
    listBox->Add(m_list, 1, wxEXPAND | wxRIGHT, 4);
    listPane->SetSizer(listBox);

    auto* viewSizer = new wxBoxSizer(wxVERTICAL);
    m_viewPanel = new EmailEditViewPanel(viewPane, 0, 12);
    m_viewPanel->SetMainWindow(m_owner);
    viewSizer->Add(m_viewPanel, 1, wxEXPAND | wxLEFT | wxBOTTOM, 4);
    m_viewBar = new Toolbar(viewPane, 120, 44);
    AddButton(m_viewBar, ID_EMAIL_EMPTY_TRASH, "EMAIL_EMPTY_TRASH", "EMAIL_EMPTY_TRASH", 6361);
    AddButton(m_viewBar, ID_EMAIL_DELETE, "DELETE", "EMAIL_DELETE_HELP", 6354);
    AddButton(m_viewBar, ID_EMAIL_PRINT, "PRINT", "EMAIL_PRINT_HELP", 6353);
    m_viewBar->AddStretchSpacer(1);
    AddButton(m_viewBar, ID_EMAIL_EDIT, "EMAIL_EDIT", "EMAIL_EDIT_HELP", 7061);
    AddButton(m_viewBar, ID_EMAIL_FORWARD, "EMAIL_FORWARD", "EMAIL_FORWARD_HELP", 7063);
    AddButton(m_viewBar, ID_EMAIL_REPLY, "EMAIL_REPLY", "EMAIL_REPLY_HELP", 7062);
    AddButton(m_viewBar, ID_EMAIL_UNDELETE, "UNDELETE", "EMAIL_UNDELETE_HELP", 6355);
    viewSizer->Add(m_viewBar, 0, wxEXPAND | wxLEFT | wxBOTTOM, 4);
    viewPane->SetSizer(viewSizer);

    main->Add(folders, 0, wxEXPAND | wxALL, 4);
    m_splitter->SplitVertically(listPane, viewPane, sash);
    // m_userSash is the position the user wants and the one that gets saved; m_givenSash is the
    // position last known to be set. TakeUsersSash treats a difference between m_givenSash and the
    // splitter as a move by the user.
    m_userSash = m_givenSash = sash;
    // FitSash is put off until the splitter has handled its own size event, which Skip lets
    // through. Run at once, it would work from a layout that is about to change.
    m_splitter->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        CallAfter(&emailPanel::FitSash);
        event.Skip();
    });
    main->Add(m_splitter, 1, wxEXPAND | wxALL, 4);
    SetSizer(main);

    wxAcceleratorEntry selectAll(wxACCEL_CTRL, 'A', wxID_SELECTALL);
    SetAcceleratorTable(wxAcceleratorTable(1, &selectAll));
    // Must come after the list, the view panel, both bars and their buttons exist: it fills the
    // list, shows or hides buttons and fits the sash to the width they need.
    SetFolder(EMAIL_VIEW_INBOX); // reads the list and shows its first e-mail
    UpdateCounts();
    RestartReceiveTimer();
    SignalBus::Get().Connect(SIGNAL_EMAIL_OPTIONS_CHANGED, this);
    // Whenever the screen shows (also as the program's first screen), Up and Down move through
    // the mails at once. A window not yet active gives the focus where its toolkit puts it on
    // activation, so the list takes it again then.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        if (event.IsShown())
        {
            m_listFocusOwed = true;
            CallAfter(&emailPanel::FocusList);
        }
        event.Skip();
    });
    // wxWidgets drops this binding by itself when the panel, as the handling object, is destroyed.
    if (wxWindow* top = wxGetTopLevelParent(parent))
        top->Bind(wxEVT_ACTIVATE, &emailPanel::OnWindowActivate, this);
    CallAfter(&emailPanel::FocusList);
}

// Either early return leaves m_listFocusOwed as it was, so a focus still owed is tried again at
// the next activation. The walk upwards stops before the top-level window, whose own visibility
// therefore does not matter.
void emailPanel::FocusList()
{
    // Only while this screen is the one its window shows, and not while another window of ours
    // (a dialog) has the focus: taking it would bring the main window over that dialog.
    for (wxWindow* w = m_list; w && !w->IsTopLevel(); w = w->GetParent())
        if (!w->IsShown())
            return;
    if (wxWindow* focus = wxWindow::FindFocus(); focus && wxGetTopLevelParent(focus) != wxGetTopLevelParent(this))
        return;
    m_list->SetFocus();
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(this));
    m_listFocusOwed = !top || !top->IsActive();
}

// Skip comes first so that the window's other activation handlers still run. The focus is set
// through CallAfter, once the activation itself has been dealt with.
void emailPanel::OnWindowActivate(wxActivateEvent& event)
{
    event.Skip();
    if (event.GetActive() && m_listFocusOwed)
        CallAfter(&emailPanel::FocusList);
}

emailPanel::~emailPanel()
{
    DLOG("~emailPanel start");
    WriteNow();
    // The timer and the signal connection both lead back into this object, so they are ended
    // before its members go.
    m_receiveTimer.Stop();
    SignalBus::Get().Disconnect(this);
    DLOG("~emailPanel end");
}

// Label and tooltip are keys for TextOf, not finished texts. The button is entered in m_buttons
// under its id, which is how GetButton, and through it the show, enable and badge code, finds it
// later. Without an icon cache the button is made with a null bitmap.
bitmapButton* emailPanel::AddButton(Toolbar* bar, int id, const char* label, const char* tooltip, int icon)
{
    bitmapButton* b = bar->AddButton(id, TextOf(label), gIcons32 ? gIcons32->GetBitmap(icon) : nullptr,
                                     TextOf(tooltip), BB_LABEL_RIGHT);
    m_buttons[id] = b;
    return b;
}

bitmapButton* emailPanel::AddFolderButton(Toolbar* bar, int id, int group, const char* label, const char* tooltip,
                                          int icon)
{
    bitmapButton* b = bar->AddRadioButton(id, group, TextOf(label), gIcons32 ? gIcons32->GetBitmap(icon) : nullptr,
                                          TextOf(tooltip), BB_LABEL_RIGHT);
    m_buttons[id] = b;
    return b;
}

// Returns null for an id that was never added, so callers test the result before using it.
bitmapButton* emailPanel::GetButton(int id) const
{
    auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

// The timer's first tick comes a whole interval after it starts, so a receive at program start has
// to be asked for separately. A setting of zero or less turns off both.
void emailPanel::ReceiveAtStartup()
{
    if (wxGetApp().GetInt(SETTING_EMAIL_AUTORECEIVE) > 0)
        ReceiveInBackground();
}

bool emailPanel::Compose(const wxString& receiver, const wxString& subject, const wxString& body,
                         const wxString& attachment, int replyId, int forwardId)
{
    // The new mail is stored in the outbox before the dialog opens, because the dialog and the
    // copied attachments both need its id. The result is true only when the user kept the mail.
    // For replyId and forwardId, -1 means none.
    if (!gDB || !gDB->IsOpen())
        return false;
    lumoraApp& app = wxGetApp();
    ComposeFields fields{FormatMailbox(app.GetString(SETTING_EMAIL_REALNAME), app.GetString(SETTING_EMAIL_ADDRESS)),
                         receiver, subject, body};
    // Replying and forwarding work on the fields already filled from the arguments and the
    // account, so they have to run before AddEmail stores them.
    if (replyId != -1)
        ApplyReply(ReadMail(replyId), fields);
    if (forwardId != -1)
        ApplyForward(ReadMail(forwardId), fields);
    const int id = AddEmail(EMAIL_FOLDER_OUTBOX, wxString(), fields.sender, fields.receiver, fields.subject,
                            fields.body, wxString(), wxDateTime::Now());
    if (id < 0)
    {
        ShowNotice(TextOf("EMAIL_EDIT_SAVE_ERROR"), app.GetDisplayName(), wxOK | wxICON_ERROR,
                   m_owner ? m_owner->GetWindow() : this);
        return false;
    }
    // Copied before the composer lists the e-mail's attachments, so each is listed once.
    if (forwardId != -1)
        CopyAttachments(forwardId, id);
    int result = wxID_CANCEL;
    {
        // The inner block destroys the dialog first and the blur after it, so both are gone before
        // SendAll opens its progress window.
        ScreenBlurScope blur;
        EmailEditDialog dialog(blur.GetParent(), TextOf("EMAIL_NEW_CAPTION"), id, true);
        dialog.AddAttachmentFile(attachment);
        result = dialog.ShowModal();
    }
    // Events queued while the dialog was open are handled now, before the mail is removed or sent.
    wxTheApp->ProcessPendingEvents();
    if (result == wxID_CANCEL)
    {
        // Undoes the AddEmail call above, so a cancelled mail does not stay behind in the outbox.
        DeleteUnsavedMail(id);
        return false;
    }
    if (result == EmailEditDialog::ID_SAVE_AND_SEND)
        SendAll();
    ReloadList(true);
    return true;
}

// A key missing from the map counts as empty text, so callers pass only what they have. The keys
// read are receiver, subject, body_text and attachment.
bool emailPanel::ComposeFromFields(const std::map<wxString, wxString>& fields, int replyId, int forwardId)
{
    auto get = [&](const char* key) {
        auto it = fields.find(key);
        return it == fields.end() ? wxString() : it->second;
    };
    return Compose(get("receiver"), get("subject"), get("body_text"), get("attachment"), replyId, forwardId);
}

bool emailPanel::WriteConfig(wxConfigBase* config)
{
    DLOG("emailPanel::WriteConfig");
    if (config && m_splitter)
    {
        // What is saved is the user's wish, not the present position. If a narrow window has
        // squeezed a sash of 400 down to 391, 400 is still written. TakeUsersSash runs first so
        // that a move not yet noticed is included.
        TakeUsersSash();
        config->Write("/email_splitter_pos", m_userSash);
    }
    return true;
}

bool emailPanel::OnSignal(const int& code, int, const wxString&)
{
    if (code != SIGNAL_EMAIL_OPTIONS_CHANGED)
        return false;
    // The options cover both the badges on the folder buttons and the receive interval, so both
    // are brought up to date whichever of them changed.
    UpdateCounts();
    RestartReceiveTimer();
    return true;
}

// A setting of 2 gives 2 * 900000 ms, a tick every 30 minutes. Starting a running timer restarts
// it, so a changed option begins a full new interval. The product is an int and fits up to 2386
// steps.
void emailPanel::RestartReceiveTimer()
{
    const int steps = wxGetApp().GetInt(SETTING_EMAIL_AUTORECEIVE);
    if (steps > 0)
        m_receiveTimer.Start(steps * kReceiveStepMs, wxTIMER_CONTINUOUS);
    else
        m_receiveTimer.Stop();
}

void emailPanel::SetFolder(int view)
{
    // Set before ReloadList, which looks up the buttons to show by m_view. ReloadList gets false
    // because the list has just been read for the new view.
    m_view = view;
    m_list->SetView(view, true);
    m_viewPanel->SetViewFlags(view == EMAIL_VIEW_INBOX ? kViewFlagsInbox : kViewFlagsOther, false);
    ReloadList(false);
    m_list->DeselectAll();
    // An empty list has no row to select, so the buttons are then updated directly.
    if (m_list->GetItemCount() > 0)
        m_list->SelectIndex(0, true);
    else
        UpdateSelectionButtons();
}

// Makes the first selected mail current, or the top row when nothing is selected, or -1 when the
// list is empty. m_currentId can therefore name a mail that is not selected. Callers that want a
// certain mail shown must select it before calling this.
void emailPanel::ReloadList(bool reload)
{
    if (reload)
        m_list->Reload();
    const int first = m_list->GetFirstSelection();
    if (first >= 0)
        m_currentId = m_list->IdAt(first);
    else
        m_currentId = m_list->GetItemCount() > 0 ? m_list->IdAt(0) : -1;
    m_viewPanel->SetEmailId(m_currentId);

    // View 5, the trash, gives column 4, where only the undelete and empty-trash rows are true. A
    // view outside 1 to 5 gives -1, which hides every button in the table and the search field.
    const int column = m_view >= EMAIL_VIEW_INBOX && m_view <= EMAIL_VIEW_TRASH ? m_view - 1 : -1;
    for (const ViewButtons& row : kViewButtons)
        if (bitmapButton* b = GetButton(row.id))
            b->Show(column >= 0 && row.shown[column]);
    m_searchText->Show(column >= 0 && kViewButtons[7].shown[column]);
    m_viewBar->Layout();
    m_actionBar->Layout();
    Layout();
    // Follows the layout calls because the buttons now showing decide how much width the view bar
    // needs, and so how far right the sash may go.
    FitSash();
    UpdateSelectionButtons();
}

// Editing, printing, replying and forwarding act on one mail and need exactly one selected row.
// The other three are enabled from one row upwards.
void emailPanel::UpdateSelectionButtons()
{
    std::vector<int> ids;
    const int n = m_list->GetSelectedIds(ids);
    for (int id : {ID_EMAIL_EDIT, ID_EMAIL_PRINT, ID_EMAIL_REPLY, ID_EMAIL_FORWARD})
        if (bitmapButton* b = GetButton(id))
            b->Enable(n == 1);
    for (int id : {ID_EMAIL_DELETE, ID_EMAIL_UNDELETE, ID_EMAIL_EMPTY_TRASH})
        if (bitmapButton* b = GetButton(id))
            b->Enable(n >= 1);
}

void emailPanel::UpdateCounts()
{
    const bool overlays = wxGetApp().GetBool(SETTING_EMAIL_SHOW_BUTTON_OVERLAYS);
    const struct
    {
        int button;
        int (*count)();
    } counts[] = {
        {ID_EMAIL_INBOX, UnreadInboxCount},
        {ID_EMAIL_OUTBOX, OutboxCount},
    };
    for (const auto& c : counts)
    {
        bitmapButton* b = GetButton(c.button);
        if (!b)
            continue;
        // With overlays switched off the count is not queried at all, and -1 leads to the branch
        // that hides a badge. That branch redraws only if a badge was showing.
        const int n = overlays ? c.count() : -1;
        if (n > 0)
        {
            b->SetBadge(wxString::Format("%d", n), -1, -1);
        }
        else if (b->GetBadge().shown)
        {
            b->GetBadge().shown = false;
            b->Refresh();
        }
    }
}

// The balloon is opened from the event loop and not inside the handler that found no mails, so it
// comes after the refresh that ShowOutcome still has to do.
void emailPanel::ShowNoNewMails()
{
    CallAfter([this] {
        wxGetApp().ShowBalloonTip(TextOf("EMAIL_RECEIVE_HEADER"), TextOf("EMAIL_RECEIVE_NOMAILS_TEXT"),
                                  GetButton(ID_EMAIL_RECEIVE));
    });
}

int emailPanel::MoveSelected(int deleted)
{
    std::vector<int> ids;
    if (m_list->GetSelectedIds(ids) == 0 || !gDB)
        return -1;
    // The row to select next is looked up while the selected mails are still in the list; after
    // the move and a reload, ids.front() would no longer be there. ShowOutcome receives this id as
    // selectNext, with -1 for none.
    const int next = m_list->FindUnselectedId(ids.front());
    // All rows or none: a half-moved selection would surprise the user.
    SetMailsDeleted(ids, deleted != 0);
    return next;
}

void emailPanel::MarkAllAsRead()
{
    // Applies to the whole current view, whatever is selected. The rows stay the same, so a
    // repaint is enough and the selection survives.
    MarkFolderRead(m_view);
    UpdateCounts();
    UpdateSelectionButtons();
    Refresh();
}

void emailPanel::Search()
{
    const wxString phrase = m_searchText->GetValue();
    // The same limit as in EmailViewRows, tested here so that the user gets a hint and not an
    // empty list.
    if (phrase.length() < 3)
    {
        wxGetApp().ShowBalloonTip(TextOf("EMAIL_SEARCH_HEADER"), TextOf("EMAIL_SEARCH_PHRASE_TOO_SHORT"),
                                  m_searchText);
        return;
    }
    // SetSearch has to come before SetFolder: until then m_view still names the folder to search,
    // and SetFolder overwrites it with EMAIL_VIEW_SEARCH.
    wxBusyCursor busy;
    // The view change below reads the list; one search is enough.
    m_list->SetSearch(m_view, phrase, false);
    CheckBitmapButton(this, ID_EMAIL_SEARCHRESULTS, false);
    SetFolder(EMAIL_VIEW_SEARCH);
}

void emailPanel::OnCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    DLOG("emailPanel::OnCommand: %d %d", static_cast<int>(event.GetEventType()), id);
    // The event is not skipped, so it ends here even when the table has no entry for its id. An
    // abandoned command leaves the list and the selection untouched.
    const CommandOutcome outcome = RunCommand(id);
    if (outcome.abandoned)
        return;
    ShowOutcome(outcome);
    DLOG("emailPanel::OnCommand exit: %d %d", static_cast<int>(event.GetEventType()), id);
}

emailPanel::CommandOutcome emailPanel::RunCommand(int id)
{
    // What a command needs before it runs: a mail open (else it does nothing), or the mail
    // settings filled in (else the user is sent to them and the command is abandoned).
    enum class Needs { Nothing, OpenMail, Settings };
    using Run = CommandOutcome (*)(emailPanel&, int);
    // The table below is searched from the top and the first entry with a matching id runs. The
    // needs are checked in one place before run is called, so the functions may rely on them.
    struct Command
    {
        int id;
        Needs needs;
        Run run;
    };
    // These lambdas capture nothing, which lets them convert to plain function pointers; the panel
    // is passed in for that reason. The named ones each serve more than one id.
    static const Run selectAll = [](emailPanel& p, int) { p.SelectAll(); return CommandOutcome{}; };
    static const Run deleteSelected = [](emailPanel& p, int) { return p.DeleteSelected(); };
    // Rows are listed newest first, so the newer mail is the previous row.
    static const Run newer = [](emailPanel& p, int) { p.m_list->SelectPrevious(); return CommandOutcome{}; };
    static const Run older = [](emailPanel& p, int) { p.m_list->SelectNext(); return CommandOutcome{}; };
    static const Run search = [](emailPanel& p, int) { p.Search(); return CommandOutcome{}; };
    static const Run showFolder = [](emailPanel& p, int command) {
        // Relies on the five folder ids being consecutive and in the order of the views:
        // ID_EMAIL_INBOX + 4 gives 4 + 1 = 5, the trash.
        p.SetFolder(command - ID_EMAIL_INBOX + EMAIL_VIEW_INBOX);
        return CommandOutcome{};
    };
    static const Command commands[] = {
        {wxID_SELECTALL, Needs::Nothing, selectAll},
        {wxID_DELETE, Needs::Nothing, deleteSelected},
        {ID_EMAIL_DELETE, Needs::Nothing, deleteSelected},
        {ID_EMAIL_UNDELETE, Needs::OpenMail,
         [](emailPanel& p, int) { return CommandOutcome{.refresh = true, .selectNext = p.MoveSelected(0)}; }},
        {wxID_UP, Needs::Nothing, newer},
        {ID_EMAIL_NEWER, Needs::Nothing, newer},
        {wxID_DOWN, Needs::Nothing, older},
        {ID_EMAIL_OLDER, Needs::Nothing, older},
        {ID_EMAIL_SEARCH, Needs::Nothing, search},
        {ID_EMAIL_SEARCH_TEXT, Needs::Nothing, search},
        {ID_EMAIL_RECEIVE, Needs::Settings,
         [](emailPanel& p, int) { return CommandOutcome{.refresh = true, .newMails = p.ReceiveInForeground()}; }},
        {ID_EMAIL_SEND_ALL, Needs::Nothing, [](emailPanel& p, int) { return p.SendOutbox(); }},
        {ID_EMAIL_NEW, Needs::Settings,
         [](emailPanel& p, int) {
             // Compose returns false for a cancelled mail, which also spares the refresh.
             return CommandOutcome{.refresh = p.Compose(wxString(), wxString(), wxString(), wxString(), -1, -1)};
         }},
        {ID_EMAIL_INBOX, Needs::Nothing, showFolder},
        {ID_EMAIL_OUTBOX, Needs::Nothing, showFolder},
        {ID_EMAIL_SENT, Needs::Nothing, showFolder},
        {ID_EMAIL_SEARCHRESULTS, Needs::Nothing, showFolder},
        {ID_EMAIL_TRASH, Needs::Nothing, showFolder},
        {ID_EMAIL_PRINT, Needs::Nothing, [](emailPanel& p, int) { p.PrintCurrent(); return CommandOutcome{}; }},
        {ID_EMAIL_EDIT, Needs::OpenMail,
         [](emailPanel& p, int) {
             p.EditOutboxEmail(p.m_currentId);
             return CommandOutcome{.refresh = true};
         }},
        {ID_EMAIL_REPLY, Needs::OpenMail,
         [](emailPanel& p, int) {
             return CommandOutcome{
                 .refresh = p.Compose(wxString(), wxString(), wxString(), wxString(), p.m_currentId, -1)};
         }},
        {ID_EMAIL_FORWARD, Needs::OpenMail,
         [](emailPanel& p, int) {
             return CommandOutcome{
                 .refresh = p.Compose(wxString(), wxString(), wxString(), wxString(), -1, p.m_currentId)};
         }},
        {ID_EMAIL_EMPTY_TRASH, Needs::Nothing,
         [](emailPanel& p, int) {
             // No refresh is requested, because the deletion runs in a thread and OnDeleteStatus
             // reloads the list when it ends.
             if (AskYesNo(TextOf("EMAIL_EMPTY_TRASH_QUEST"), wxGetApp().GetDisplayName(),
                          gQuestionIcon | wxSTAY_ON_TOP, p.m_owner ? p.m_owner->GetWindow() : &p))
                 p.EmptyTrash();
             return CommandOutcome{};
         }},
    };
    for (const Command& command : commands)
    {
        if (command.id != id)
            continue;
        // Having no mail open gives a default outcome, for which ShowOutcome does nothing.
        // Incomplete settings, in contrast, mark the command as abandoned.
        if (command.needs == Needs::OpenMail && m_currentId == -1)
            return {};
        if (command.needs == Needs::Settings && !CheckSettings(true))
            return {.abandoned = true};
        return command.run(*this, id);
    }
    return {};
}

void emailPanel::SelectAll()
{
    // Freezing does more than stop flicker: OnListSelect returns early while the panel is frozen,
    // so selection events sent meanwhile do not load mails into the view. For the same reason the
    // buttons are updated by hand afterwards.
    Freeze();
    m_list->SelectAll();
    Thaw();
    UpdateSelectionButtons();
}

emailPanel::CommandOutcome emailPanel::DeleteSelected()
{
    if (m_currentId == -1)
        return {};
    // Shift deletes without asking, as elsewhere on the desktop.
    if (wxGetApp().GetBool(SETTING_EMAIL_DELETE_CONFIRMATION) && !wxGetKeyState(WXK_SHIFT) &&
        !AskYesNo(TextOf("EMAIL_DELETE_QUEST"), wxGetApp().GetDisplayName(), gQuestionIcon | wxSTAY_ON_TOP, this))
        return {.abandoned = true};
    return {.refresh = true, .selectNext = MoveSelected(1)};
}

emailPanel::CommandOutcome emailPanel::SendOutbox()
{
    // The command table lists sending with Needs::Nothing, so the settings are checked here,
    // before the outbox is counted.
    if (!CheckSettings(true))
        return {.abandoned = true};
    if (OutboxCount() == 0)
    {
        wxGetApp().ShowBalloonTip(TextOf("EMAIL_SEND_HEADER"), TextOf("EMAIL_SEND_NOMAILS_TEXT"),
                                  GetButton(ID_EMAIL_SEND_ALL));
        return {};
    }
    // SendAll checks the settings again because Compose and EditOutboxEmail call it without
    // passing through here.
    SendAll();
    return {.refresh = true};
}

void emailPanel::PrintCurrent()
{
    if (m_currentId == -1)
        return;
    // Without an owner there is no keyboard to put away, and printing goes ahead all the same.
    if (m_owner)
    {
        m_owner->SetKeyboardActive(false);
        m_owner->ShowKeyboard(false);
    }
    m_viewPanel->Print();
}

void emailPanel::ShowOutcome(const CommandOutcome& outcome)
{
    if (outcome.refresh)
    {
        // The order matters: reloading drops the rows that were moved, then the next mail is
        // selected, and ReloadList after that takes this selection as the current mail and shows
        // it.
        m_list->Reload();
        if (outcome.selectNext != -1)
        {
            m_list->DeselectAll();
            m_list->SelectId(outcome.selectNext, true);
        }
        ReloadList(true);
        UpdateCounts();
    }
    if (outcome.newMails > 0)
    {
        // Reached after a foreground receive that brought mails. The inbox button is marked
        // separately because SetFolder changes only the view.
        CheckBitmapButton(this, ID_EMAIL_INBOX, false);
        SetFolder(EMAIL_VIEW_INBOX);
    }
}

void emailPanel::OnListSelect(wxCommandEvent& event)
{
    // While SelectAll has the panel frozen, its selection events are ignored here.
    if (IsFrozen())
        return;
    m_currentId = m_list->IdAt(event.GetInt());
    m_viewPanel->SetEmailId(m_currentId);
    // Not while another module shows: the hidden list would take the keys from it.
    if (m_list->IsShownOnScreen())
        m_list->SetFocus();
    UpdateCounts();
    UpdateSelectionButtons();
}

void emailPanel::OnListDClick(wxCommandEvent& event)
{
    m_currentId = m_list->IdAt(event.GetInt());
    // Only mails in the outbox open for editing. In the other views a double click just makes the
    // row current.
    if (m_view == EMAIL_VIEW_OUTBOX && m_currentId != -1)
    {
        EditOutboxEmail(m_currentId);
        ReloadList(true);
    }
}

void emailPanel::OnListRightClick(wxCommandEvent& event)
{
    // Right clicks on the screen's buttons arrive here too; only the list has this menu.
    if (event.GetEventObject() != m_list)
    {
        event.Skip();
        return;
    }
    wxMenu menu(TextOf("NAV_EMAIL"));
    menu.Append(ID_EMAIL_MARK_ALL_READ, TextOf("EMAIL_MARK_ALL_AS_READ"));
    // The choice comes back as the return value and not as a menu event, so OnCommand does not see
    // this id.
    if (GetPopupMenuSelectionFromUser(menu) == ID_EMAIL_MARK_ALL_READ)
        MarkAllAsRead();
    else
        event.Skip();
}

void emailPanel::OnSashChanging(wxSplitterEvent& event)
{
    if (event.GetEventObject() != m_splitter)
    {
        event.Skip();
        return;
    }
    // The limited position is written back into the event, and the splitter uses it from there.
    // With a client width of 1000, a drag to 700 stops at 500.
    const int position =
        LimitEmailSash(m_splitter->GetClientSize().x, event.GetSashPosition(), m_splitter->GetMinimumPaneSize());
    event.SetSashPosition(position);
    // Only a drag asks first; the splitter's own moves (a smaller window) are not the user's.
    if (event.GetEventType() == wxEVT_SPLITTER_SASH_POS_CHANGING)
        m_userSash = position;
    // Recorded for both event types, so a position set by the splitter itself is not taken for the
    // user's when TakeUsersSash next compares.
    m_givenSash = position;
}

// Must run before code that sets the sash or saves it; otherwise a move not yet recorded would be
// overwritten or left out.
void emailPanel::TakeUsersSash()
{
    if (m_splitter && m_splitter->GetSashPosition() != m_givenSash)
        m_userSash = m_givenSash = m_splitter->GetSashPosition();
}

void emailPanel::FitSash()
{
    if (!m_splitter || !m_splitter->IsSplit())
        return;
    TakeUsersSash();
    const int width = m_splitter->GetClientSize().x;
    // Without a width there is nothing to fit yet, and the wish is kept for a later size event.
    if (width <= 0)
        return;
    // The view's buttons on one row, beside the view's border.
    const int room = width - m_splitter->GetSashSize() - (m_viewBar->GetOneRowWidth() + 4);
    // With width 1000, a sash of 5 and a button row of 600, room is 1000 - 5 - 604 = 391, so a
    // wish of 400 becomes 391. At width 1200 room is 591 and the sash returns to 400, because
    // m_userSash was not changed. At width 700 room is 91 and the minimum of 200 wins.
    const int position = std::max(std::min(m_userSash, room), m_splitter->GetMinimumPaneSize());
    if (position != m_splitter->GetSashPosition())
        m_splitter->SetSashPosition(position);
    // Read back from the splitter, which may have adjusted the requested position; the stored
    // value must match the real one or the next comparison would see a move by the user.
    m_givenSash = m_splitter->GetSashPosition();
}

void emailPanel::OnReceiveStatus(wxCommandEvent& event)
{
    const int count = static_cast<int>(event.GetExtraLong());
    // Other states, and runs without new mails, pass without a reload or a sound.
    if (event.GetInt() != 2 || count <= 0)
        return;
    ReloadList(true);
    UpdateCounts();
    // When another topic is showing, the main window gets the count; otherwise the balloon appears
    // at the receive button. Without an owner it is also the balloon.
    if (m_owner && m_owner->GetCurrentTopic() != kEmailTopic)
        m_owner->SetNewEmailCount(count);
    else
        ShowNewMailNotice(GetButton(ID_EMAIL_RECEIVE), count);
    PlaySystemSound("MailBeep");
}

void emailPanel::OnDeleteStatus(wxCommandEvent& event)
{
    if (event.GetInt() != 2 && event.GetInt() != 3)
        return;
    // States 2 and 3 both release the timer, which OnTimer has held back since EmptyTrash began.
    // The list is reloaded in either case.
    m_deleteRunning = false;
    ReloadList(true);
    UpdateCounts();
}

void emailPanel::OnTimer(wxTimerEvent&)
{
    if (!m_deleteRunning)
        ReceiveInBackground();
}

void emailPanel::ReceiveInBackground()
{
    // While another mail job holds the gate this tick is skipped; the next one tries again.
    if (!CheckSettings(false) || ThreadManager::Get().IsRunning("EmailReceiveThread") ||
        MailJobGate::Get().IsBusy())
        return;
    // There is no status object here; the thread gets this panel's name as the target of its
    // events. The account data is gathered now, before the thread starts.
    auto* thread = new EmailReceiveThread(nullptr, GetName(), TakePop3Snapshot("EMAIL_RECEIVE_PROGRESS"));
    thread->Start();
}

int emailPanel::ReceiveInForeground()
{
    // The thread writes to this object on the stack, so once it has started this function must not
    // return before IsFinal is true. That is why the loop below has no other exit, not even when
    // the session ends.
    EmailThreadStatus status;
    auto* thread = new EmailReceiveThread(&status, wxString(), TakePop3Snapshot("EMAIL_RECEIVE_PROGRESS"));
    if (!thread->Start())
        return 0;
    {
        // A run waiting for another mail job to end shows this dialog meanwhile.
        wxProgressDialog dialog(wxGetApp().GetDisplayName(), TextOf("EMAIL_RECEIVE_PROGRESS"), 100, nullptr,
                                wxPD_APP_MODAL | wxPD_AUTO_HIDE);
        dialog.Centre(wxBOTH);
        bool stopAsked = false;
        while (!status.IsFinal())
        {
            // Capped at 99 because a progress dialog with wxPD_AUTO_HIDE closes on reaching its
            // maximum of 100, and the run may still have work to finish.
            dialog.Update(std::clamp(status.percent.load(), 0, 99));
            WaitForMailRun(thread, status, 200, stopAsked);
        }
    }
    if (platform::SessionEnding())
        return 0; // nobody is there to read a notice
    if (status.status.load(std::memory_order_acquire) != EMAIL_THREAD_DONE)
    {
        ShowNotice(TextOf("EMAIL_RECEIVE_ERROR"), TextOf("EMAIL_RECEIVE_HEADER"), wxOK | wxICON_ERROR,
                   m_owner ? m_owner->GetWindow() : this);
        m_viewPanel->RedrawPage();
        return 0;
    }
    m_viewPanel->RedrawPage();
    // Read only for a run that ended as EMAIL_THREAD_DONE. The count is also the return value, and
    // a positive one makes ShowOutcome switch to the inbox.
    const int count = status.newMailCount.load();
    if (count > 0)
        ShowNewMailNotice(GetButton(ID_EMAIL_RECEIVE), count);
    else
        CallAfter([this] { ShowNoNewMails(); });
    return count;
}

void emailPanel::SendAll()
{
    if (!CheckSettings(true))
        return;
    // As in ReceiveInForeground, the thread uses this local object, so the loop must run until the
    // status is final.
    EmailThreadStatus status;
    auto* thread = new EmailSendThread(&status, wxString(), TakeSmtpSnapshot());
    if (!thread->Start())
        return;
    {
        // A run waiting for another mail job to end shows this dialog meanwhile.
        wxProgressDialog dialog(wxGetApp().GetDisplayName(), TextOf("EMAIL_CONNECTING_SERVER"), 101, nullptr,
                                wxPD_APP_MODAL | wxPD_AUTO_HIDE);
        dialog.Centre(wxBOTH);
        bool stopAsked = false;
        while (!status.IsFinal())
        {
            // Texts with placeholders get two numbers, the current mail and the total. The current
            // one counts from zero: current 2 and total 5 are filled in as 3 and 5.
            wxString text = status.GetText();
            if (text.Contains("%d"))
                text = wxString::Format(text, status.current.load() + 1, status.total.load());
            // The dialog's maximum is 101, so a percentage of 100 does not close it early. An
            // empty status text keeps the message already showing.
            dialog.Update(std::clamp(status.percent.load(), 0, 100), text.empty() ? dialog.GetMessage() : text);
            WaitForMailRun(thread, status, 100, stopAsked);
        }
    }
    if (platform::SessionEnding())
        return;
    const wxString message =
        SendResultMessage(status.status.load(std::memory_order_acquire), status.errorCode.load(),
                          status.sentCount.load(), status.failedCount.load(), status.total.load());
    // An empty message stands for success. The balloon is put off until the handler is done, while
    // an error is shown at once and waits for the user.
    if (message.empty())
        CallAfter([this] { ShowSendSuccess(); });
    else
        ShowNotice(message, TextOf("EMAIL_SEND_HEADER"), wxOK | wxICON_ERROR, m_owner ? m_owner->GetWindow() : this);
    m_viewPanel->RedrawPage();
}

void emailPanel::ShowSendSuccess()
{
    wxGetApp().ShowBalloonTip(TextOf("EMAIL_SEND_HEADER"), TextOf("EMAIL_SEND_SUCCESS"), GetButton(ID_EMAIL_SEND_ALL));
}

// Unlike in Compose, cancelling deletes nothing, since the mail was in the outbox before. The list
// is reloaded in any case.
void emailPanel::EditOutboxEmail(int id)
{
    int result = wxID_CANCEL;
    {
        ScreenBlurScope blur;
        EmailEditDialog dialog(blur.GetParent(), TextOf("EMAIL_EDIT"), id, false);
        result = dialog.ShowModal();
    }
    wxTheApp->ProcessPendingEvents();
    if (result == EmailEditDialog::ID_SAVE_AND_SEND)
        SendAll();
    ReloadList(true);
}

void emailPanel::EmptyTrash()
{
    // One run at a time: a second request while the thread is working is dropped without a notice.
    if (ThreadManager::Get().IsRunning("EmailDeleteThread"))
        return;
    // Holds back the receive timer until OnDeleteStatus reports the end of the run.
    m_deleteRunning = true;
    auto* thread = new EmailDeleteThread(nullptr, GetName(), TakePop3Snapshot("EMAIL_DELETE_PROGRESS"));
    // A thread that cannot start reports nothing: the timer must not stay off for good, and
    // the user is told that the trash is still full.
    if (!thread->Start())
    {
        m_deleteRunning = false;
        ReloadList(true);
        UpdateCounts();
        ShowNotice(TextOf("EMAIL_EMPTY_TRASH_ERROR"), wxGetApp().GetDisplayName(), wxOK | wxICON_ERROR,
                   m_owner ? m_owner->GetWindow() : this);
    }
}

void ShowNewMailNotice(wxWindow* window, int count)
{
    // The window may be null because callers pass on what GetButton returns, and a count below one
    // has nothing to announce.
    if (!window || count < 1)
        return;
    wxGetApp().ShowBalloonTip(TextOf("EMAIL_RECEIVE_HEADER"), wxString::Format(TextOf("EMAIL_NEWMAIL_RECEIVED"), count),
                              window);
}
