#pragma once
// The Email module screen: action buttons, folder buttons, the e-mail list and the view of the
// selected e-mail side by side under a splitter, the auto-receive timer and the badges on the
// inbox and outbox buttons.
#include <map>
#include <vector>

#include <wx/event.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "app/configwriter.h"
#include "app/signalbus.h"

class EmailEditViewPanel;
class EmailVListCtrl;
class MainWindowAccess;
class Toolbar;
class bitmapButton;
class wxSplitterEvent;
class wxSplitterWindow;
class wxTextCtrl;

// Whether the account is complete: address, POP3 login, password and server, SMTP login,
// password and server, checked in this order. A password store that cannot be read counts as
// empty. When something is missing and ask is true, the user is told and the settings window
// opens on its e-mail page.
bool CheckEmailSettings(MainWindowAccess* owner, bool ask);

// Results of the mail threads run in the background, queued to the screen: the int is the
// thread's state (2 done, 3 failed); for a receive that ended with 2 the extra long is the
// number of new e-mails.
wxDECLARE_EVENT(EVT_EMAIL_RECEIVE_STATUS, wxCommandEvent);
wxDECLARE_EVENT(EVT_EMAIL_DELETE_STATUS, wxCommandEvent);

// The ids of the screen's controls and commands.
enum EmailCommand
{
    ID_EMAIL_RECEIVE = 7050,
    ID_EMAIL_SEND_ALL = 7051,
    ID_EMAIL_NEW = 7052,
    ID_EMAIL_INBOX = 7053,
    ID_EMAIL_OUTBOX = 7054,
    ID_EMAIL_SENT = 7055,
    ID_EMAIL_SEARCHRESULTS = 7056,
    ID_EMAIL_TRASH = 7057,
    ID_EMAIL_DELETE = 7058,
    ID_EMAIL_UNDELETE = 7059,
    ID_EMAIL_PRINT = 7060,
    ID_EMAIL_EDIT = 7061,
    ID_EMAIL_REPLY = 7062,
    ID_EMAIL_FORWARD = 7063,
    ID_EMAIL_EMPTY_TRASH = 7065,
    ID_EMAIL_SEARCH_TEXT = 7070,
    ID_EMAIL_SEARCH = 6362,
    ID_EMAIL_MARK_ALL_READ = 6463,
    ID_EMAIL_NEWER = 7099,
    ID_EMAIL_OLDER = 7100,
};

class emailPanel : public wxPanel, public ConfigWriter, public SignalReceiver
{
public:
    emailPanel(MainWindowAccess* owner, wxWindow* parent);
    ~emailPanel() override;

    // Receives in the background once after start when auto-receive is on.
    void ReceiveAtStartup();
    // Writes a new e-mail (or a reply to, or a forward of, a stored one) in the composer; true
    // when the user kept it (saved, or saved and sent). The e-mail is an outbox row while the
    // composer is open; cancelling deletes it with its attachments.
    bool Compose(const wxString& receiver, const wxString& subject, const wxString& body,
                 const wxString& attachment, int replyId, int forwardId);
    bool ComposeFromFields(const std::map<wxString, wxString>& fields, int replyId, int forwardId);
    // See CheckEmailSettings.
    bool CheckSettings(bool ask) { return CheckEmailSettings(m_owner, ask); }

    bool WriteConfig(wxConfigBase* config) override;
    bool OnSignal(const int& code, int id, const wxString& text) override;

    // An EmailView value: lists that view and selects its first row.
    void SetFolder(int view);
    // Reads the list again when reload is set, then shows the current e-mail and the view's
    // buttons.
    void ReloadList(bool reload);
    void UpdateSelectionButtons();
    void UpdateCounts();
    void ShowNoNewMails();
    // Marks every e-mail of the folder shown as read; the search results and the trash are no
    // stored folder, so there it changes nothing.
    void MarkAllAsRead();

    int GetView() const { return m_view; }
    int GetCurrentId() const { return m_currentId; }
    EmailVListCtrl* GetList() const { return m_list; }
    EmailEditViewPanel* GetViewPanel() const { return m_viewPanel; }
    wxSplitterWindow* GetSplitter() const { return m_splitter; }
    wxTextCtrl* GetSearchText() const { return m_searchText; }
    const wxTimer& GetReceiveTimer() const { return m_receiveTimer; }
    bitmapButton* GetButton(int id) const;

private:
    // What a command leaves to do once it ran: the list reloaded (and the row selectNext
    // selected, -1 none), and after new mail the inbox shown. An abandoned command (a question
    // answered No, settings missing) leaves nothing.
    struct CommandOutcome
    {
        bool abandoned = false;
        bool refresh = false;
        int newMails = 0;
        int selectNext = -1;
    };
    // Gives the list the keyboard focus while this screen shows.
    void FocusList();
    void OnWindowActivate(wxActivateEvent& event);
    void OnCommand(wxCommandEvent& event);
    CommandOutcome RunCommand(int id);
    void SelectAll();
    CommandOutcome DeleteSelected();
    CommandOutcome SendOutbox();
    void PrintCurrent();
    void ShowOutcome(const CommandOutcome& outcome);
    void OnListSelect(wxCommandEvent& event);
    void OnListDClick(wxCommandEvent& event);
    void OnListRightClick(wxCommandEvent& event);
    void OnSashChanging(wxSplitterEvent& event);
    void OnReceiveStatus(wxCommandEvent& event);
    void OnDeleteStatus(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);

    // Moves the selected e-mails into the trash (deleted 1) or back (0); the id of the row to
    // select afterwards, -1 for none.
    int MoveSelected(int deleted);
    void Search();
    void RestartReceiveTimer();
    bitmapButton* AddButton(Toolbar* bar, int id, const char* label, const char* tooltip, int icon);
    bitmapButton* AddFolderButton(Toolbar* bar, int id, int group, const char* label, const char* tooltip, int icon);

    // Starts a receive without a dialog unless one runs or another mail job holds the gate;
    // the result arrives as EVT_EMAIL_RECEIVE_STATUS.
    void ReceiveInBackground();
    // The number of new e-mails (0 also after a failure, which the user has been told of).
    int ReceiveInForeground();
    // Sends the outbox behind a progress dialog and tells the user how it went.
    void SendAll();
    // The composer on an outbox e-mail.
    void EditOutboxEmail(int id);
    // "Emails were sent successfully!" over the send button, once the event loop runs again.
    void ShowSendSuccess();
    // Starts the delete thread; its result arrives as EVT_EMAIL_DELETE_STATUS.
    void EmptyTrash();
    // Takes a sash position set from elsewhere as the user's.
    void TakeUsersSash();
    // Shows the sash where the user put it, or as far left as the view's buttons need.
    void FitSash();

    MainWindowAccess* m_owner;
    int m_view = -1;
    int m_currentId = -1;
    // The list is to take the keyboard focus once the window is active.
    bool m_listFocusOwed = false;
    bool m_deleteRunning = false;
    wxTimer m_receiveTimer;
    EmailVListCtrl* m_list = nullptr;
    EmailEditViewPanel* m_viewPanel = nullptr;
    wxTextCtrl* m_searchText = nullptr;
    wxSplitterWindow* m_splitter = nullptr;
    // The sash where the user put it (stored), and where this screen last put it: on a narrow
    // screen the list gives way to the view's buttons in what is shown only.
    int m_userSash = 0;
    int m_givenSash = 0;
    Toolbar* m_actionBar = nullptr;
    Toolbar* m_viewBar = nullptr;
    std::map<int, bitmapButton*> m_buttons;

    wxDECLARE_EVENT_TABLE();
};

// Balloon over window announcing count new mails; nothing for a null window or count < 1.
void ShowNewMailNotice(wxWindow* window, int count);
