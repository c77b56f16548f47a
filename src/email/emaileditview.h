#pragma once
// One stored e-mail beside the Email screen's list (view mode): its header with the buttons for
// the next newer (7099) and older (7100) e-mail, which the screen handles, the text and the HTML
// page in a notebook (or one page by "email_displayhtmlonly"), a page per picture, text and
// HTML attachment and a last page listing the others with Open and Save. Showing an e-mail
// marks it read. In edit mode (the composer's) it holds the fields of the e-mail being written:
// sender, receivers, subject with the subjects sent before as completions, and the body with
// its font size.
//
// The HTML views are WebKit views locked down for hostile mail (no page scripts, a content
// policy that allows pictures only from the database); they are made only when a page of an
// e-mail needs one, never at start-up. A page may navigate only to itself; a user's click on a
// web or mail address asks and hands it to the Internet screen or the composer.
#include <functional>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/panel.h>
#include <wx/textcompleter.h>

#include "app/signalbus.h"

struct MailAttachmentName;
class EmailReceiversPanel;
class StickyFontSizePanel;
class bitmapButton;
class qxStaticText;
class MainWindowAccess;
class StickyZoomPanel;
class wxNotebook;
class wxScrolledWindow;
class wxStaticBoxSizer;
class wxStaticText;
class wxTextCtrl;
class wxWebView;
class wxWebViewEvent;
class wxBookCtrlEvent;
class wxTextUrlEvent;

// Completes the subject from the subjects of sent e-mails, newest first.
// The pictures a view's pages carried in themselves as "data:" locations, served through the
// "dbfs:" scheme (and so the program's decoder) while the mail that carried them is shown.
class PagePictures
{
public:
    PagePictures() = default;
    PagePictures(const PagePictures&) = delete;
    PagePictures& operator=(const PagePictures&) = delete;
    ~PagePictures() { Release(); }
    // The location the page gets for the bytes.
    wxString Keep(std::string bytes);
    void Release();

private:
    std::vector<int> m_keys;
};

class EmailSubjectsCompleter : public wxTextCompleter
{
public:
    bool Start(const wxString& prefix) override;
    wxString GetNext() override;

private:
    wxArrayString m_candidates;
    size_t m_position = 0;
};

class EmailEditViewPanel : public wxPanel, public SignalEmitter
{
public:
    enum { ID_NEWER = 7099, ID_OLDER = 7100, ID_OPEN = 6456, ID_SAVE = 6457 };

    EmailEditViewPanel(wxWindow* parent, int editMode, int fontSize);
    ~EmailEditViewPanel() override;

    // Where web addresses, mail addresses and the iconizing while a program runs go.
    void SetMainWindow(MainWindowAccess* owner) { m_owner = owner; }

    // Shows the e-mail with this row id; -1 empties the panel. The same id again does nothing.
    void SetEmailId(int id);
    int GetEmailId() const { return m_emailId; }
    // 0x80: attachments offer an open button; 0x100: also a save button. With redisplay the
    // e-mail is shown again.
    void SetViewFlags(int flags, bool redisplay);
    int GetViewFlags() const { return m_viewFlags; }
    // Prints the mail's HTML page (in view mode also the page of a mail without HTML) with the
    // desktop's print dialog, once the page is loaded; false when no mail is shown.
    bool Print();

    wxString GetShownSubject() const;
    // The sender shown in a received or sent mail's header; empty while composing.
    wxString GetShownSender() const;
    wxString GetShownText() const;

    // For tests: the parts of the panel.
    wxNotebook* GetNotebook() const { return m_notebook; }
    wxWebView* GetWebView() const { return m_webView; }
    // Has the shown page drawn anew: after the modal windows of a mail run the web view paints
    // what they covered blank until its page changes.
    void RedrawPage();
    wxTextCtrl* GetBodyText() const { return m_bodyText; }
    int GetFixedPageCount() const { return m_fixedPageCount; }
    const wxArrayString& GetPageUrls() const { return m_pageUrls; }
    const wxArrayString& GetOtherUrls() const { return m_otherUrls; }
    int GetFontSize() const { return m_fontSize; }
    // Edit mode only (null in view mode): the fields the composer reads and saves.
    wxTextCtrl* GetSenderText() const { return m_senderText; }
    EmailReceiversPanel* GetReceiversPanel() const { return m_receiversPanel; }
    wxTextCtrl* GetSubjectText() const { return m_subjectText; }
    StickyFontSizePanel* GetFontSizePanel() const { return m_fontSizePanel; }
    StickyZoomPanel* GetZoomPanel() const { return m_zoomPanel; }
    bitmapButton* GetAttachmentSaveButton() const { return m_attachmentSaveButton; }
    bool IsAttachmentBarShown() const;
    // The name the bar above an attachment's page shows.
    wxString GetAttachmentName() const;
    // The page's HTML as last set on the content view (also before the view exists).
    const wxString& GetPageHtml() const { return m_pageHtml; }

    // What a click on Open or Save of an attachment does; public for tests.
    void OpenAttachment(const wxString& location);
    // The target folder's path when saved; empty otherwise.
    wxString SaveAttachment(const wxString& location);
    void OpenUrl(const wxString& url);

private:
    void ShowEmail();
    void ShowEditFields();
    void BuildViewHeader(wxSizer* main);
    void BuildEditHeader(wxSizer* main);
    void ApplyMode();
    void Clear();
    void BuildAttachmentPages(const std::vector<MailAttachmentName>& attachments);
    void FillOtherPage(wxScrolledWindow* list);
    void PreviewAttachment();
    void ShowMailPage();
    // Gives the content view html (empty: an empty page) unless it holds it already; makes the
    // view when create is set. False without a view.
    bool SetContentPage(const wxString& html, bool create);
    void RunPendingPrint();
    void PrintNow();
    void OnContentLoaded(wxWebViewEvent& event);
    // A locked-down view in parent, made on first need.
    wxWebView* CreateMailWebView(wxWindow* parent);
    void SetViewPage(wxWebView* view, const wxString& html);
    void AskMailto(const wxString& url);

    void OnButton(wxCommandEvent& event);
    void OnTextUrl(wxTextUrlEvent& event);
    void OnAttachmentSelect(wxBookCtrlEvent& event);
    void OnWebViewNavigating(wxWebViewEvent& event);
    void OnZoom(wxCommandEvent& event);
    void OnFontSize(wxCommandEvent& event);
    void OnSubjectCharHook(wxKeyEvent& event);

    MainWindowAccess* m_owner = nullptr;
    int m_editMode;
    int m_fontSize;
    int m_emailId = -1;
    int m_zoom = 100;
    int m_viewFlags = 128;
    bool m_htmlOnly = false;
    bool m_hasHtml = false;
    int m_fixedPageCount = 0;
    wxArrayString m_pageUrls;
    wxArrayString m_otherUrls;
    wxString m_pageHtml;
    PagePictures m_pagePictures;
    wxString m_viewHtml;        // what the content view was last given
    bool m_viewLoaded = false;  // and has loaded
    bool m_printPending = false;
    int m_pageSerial = 0;       // the mark of the page last given to the content view
    qxStaticText* m_senderLabel = nullptr;
    qxStaticText* m_receiverLabel = nullptr;
    qxStaticText* m_subjectLabel = nullptr;
    wxNotebook* m_notebook = nullptr;
    wxPanel* m_contentPanel = nullptr; // the one content page with "email_displayhtmlonly"
    wxPanel* m_htmlPage = nullptr;     // holds the web view (the Html page, or the content panel)
    wxTextCtrl* m_bodyText = nullptr;
    wxWebView* m_webView = nullptr;
    StickyZoomPanel* m_zoomPanel = nullptr;
    StickyFontSizePanel* m_fontSizePanel = nullptr;
    wxTextCtrl* m_senderText = nullptr;
    EmailReceiversPanel* m_receiversPanel = nullptr;
    wxTextCtrl* m_subjectText = nullptr;
    wxStaticBoxSizer* m_attachmentBar = nullptr;
    wxStaticText* m_attachmentName = nullptr;
    bitmapButton* m_attachmentSaveButton = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// A question with a check box under it ("do not ask again"), answered wxYES or wxNO; checked
// gets the box's state. Tests replace the box.
using CheckedQuestion = std::function<int(const wxString& message, const wxString& caption, long style,
                                          const wxString& yesLabel, const wxString& noLabel,
                                          const wxString& checkLabel, bool& checked)>;
CheckedQuestion SetCheckedQuestion(CheckedQuestion question);

// Where Save writes: the chosen target path, or empty when the user cancelled. The real one is
// the program's file dialog in folder with proposedName; tests replace it.
using SaveTargetChooser = std::function<wxString(const wxString& folder, const wxString& proposedName,
                                                 const wxString& extension)>;
SaveTargetChooser SetSaveTargetChooser(SaveTargetChooser chooser);

// What prints the mail's page once it is loaded: the web view's own print with the desktop's
// dialog by default; tests put their own in its place.
using MailPrintRunner = std::function<void(wxWebView* view)>;
MailPrintRunner SetMailPrintRunner(MailPrintRunner runner);
