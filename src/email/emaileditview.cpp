/*
 * Shows one stored e-mail, either read-only with its attachments or as the composer's editable
 * fields; the edit mode given at construction decides which widgets exist. ShowEmail reads the row
 * of m_emailId, fills the labels or fields and, in the viewer, rebuilds the attachment pages. Page
 * positions tie things together: the fixed content pages come first, then a page per entry of
 * m_pageUrls, then one list page if m_otherUrls has entries. Costly content waits until its page
 * is selected. The "dbfs:" locations in mail pages are answered by one handler shared by all
 * panels, while clicks on links and attachment buttons end in the open, compose and save methods
 * near the end.
 */
#include "email/emaileditview.h"

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/gbsizer.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/webview.h>
#include <wx/weakref.h>

#include "app/addresses.h"
#include "app/app.h"
#include "app/configwriter.h"
#include "app/debuglog.h"
#include "app/execute.h"
#include "app/filekinds.h"
#include "app/fileutils.h"
#include "app/imageheader.h"
#include "app/notice.h"
#include "app/resources.h"
#include "app/svmanager.h"
#include "app/sysutils.h"
#include "app/textconv.h"
#include "app/texts.h"
#include "app/variants.h"
#include "data/blobs.h"
#include "data/db.h"
#include "data/dbfs.h"
#include "data/mailqueries.h"
#include "data/mailtables.h"
#include "email/emaillist.h"
#include "email/receiverspanel.h"
#include "email/emailviewrules.h"
#include "media/filedialog.h"
#include "media/imagepanel.h"
#include "media/mediascreen.h"
#include "platform/files.h"
#include "platform/textmargins.h"
#include "platform/webkit.h"
#include "platform/widgets.h"
#include "ui/accessiblenames.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/mainwindow_access.h"
#include "ui/picturethread.h"
#include "ui/screenblur.h"
#include "ui/statictext.h"
#include "ui/stickypanel.h"

// These are command events, which climb from a child to its parents, so one handler serves the
// buttons in the attachment bar as well as those made later in the notebook's list page. Link
// events come from m_bodyText, the one text control here made with wxTE_AUTO_URL.
wxBEGIN_EVENT_TABLE(EmailEditViewPanel, wxPanel)
    EVT_BUTTON(wxID_ANY, EmailEditViewPanel::OnButton)
    EVT_TEXT_URL(wxID_ANY, EmailEditViewPanel::OnTextUrl)
    EVT_NOTEBOOK_PAGE_CHANGED(wxID_ANY, EmailEditViewPanel::OnAttachmentSelect)
    EVT_COMMAND(wxID_ANY, EVT_ZOOM_CHANGED, EmailEditViewPanel::OnZoom)
    EVT_COMMAND(wxID_ANY, EVT_FONTSIZE_CHANGED, EmailEditViewPanel::OnFontSize)
wxEND_EVENT_TABLE()

namespace {

const char* const kTextPageName = "text";
// OnAttachmentSelect compares a page's window name with this one to find the holder of an HTML
// attachment; picture and text pages are told apart by their class instead.
const char* const kHtmlPageName = "htmlattachment";
const char* const kOtherPageName = "panel";
// An attachment's tab shows at most this many letters of its name.
constexpr size_t kTabLetters = 40;

// What tests put in place of the question box and the file dialog.
CheckedQuestion gQuestion;
SaveTargetChooser gSaveChooser;
// When set, PrintNow hands it the web view instead of calling the view's own Print.
MailPrintRunner gPrintRunner;

// Asks a yes/no question with a check box; the answer is wxYES or wxNO and the box's state comes
// back in checked. A replacement question is not given the parent window.
int AskChecked(const wxString& message, const wxString& caption, long style, const wxString& yesLabel,
               const wxString& noLabel, const wxString& checkLabel, bool& checked, wxWindow* parent)
{
    // Reset first, so that a replacement that leaves it alone cannot pass on a value from the
    // caller.
    checked = false;
    if (gQuestion)
        return gQuestion(message, caption, style, yesLabel, noLabel, checkLabel, checked);
    const YesNoAnswer answer =
        AskYesNo({message, caption, style, parent, yesLabel, noLabel, checkLabel, wxNORMAL_FONT});
    checked = answer.checked;
    return answer.yes ? wxYES : wxNO;
}

// Serves "dbfs:" to the web views: only a plain location, never one into an archive.
bool ReadDbfsLocation(const wxString& uri, std::string& bytes, wxString& mimeType)
{
    // In a wxFileSystem location "#" marks the step from a file into another handler, such as an
    // archive's, so a single one is enough to refuse it.
    if (!uri.StartsWith("dbfs:") || uri.Contains("#"))
        return false;
    wxFileSystem fs;
    std::unique_ptr<wxFSFile> file(fs.OpenFile(uri, wxFS_READ));
    if (!file || !file->GetStream())
        return false;
    wxInputStream* in = file->GetStream();
    char buffer[65536];
    // Reads blocks of up to 64 KB until the end. A read that brings nothing also ends the loop, or
    // a stream that fails without reporting its end would keep it running for good.
    while (!in->Eof())
    {
        in->Read(buffer, sizeof buffer);
        const size_t got = in->LastRead();
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    mimeType = file->GetMimeType();
    return true;
}

// Keep builds locations with this prefix and ServeDbfsLocation recognises them by it; both must
// use the same one.
const char* const kPagePicturePrefix = "dbfs:pagepicture/";

// One store for all panels: the scheme handler is registered once and gets only a location, not
// the panel whose page asked. An entry stays until the PagePictures that made it releases it.
std::map<int, std::string>& KeptPagePictures()
{
    static std::map<int, std::string> pictures;
    return pictures;
}

// The program's "cannot show" picture in place of a picture the decoder refused: the engine's
// own sign for a picture it did not get is a few pixels wide.
void AnswerCannotShow(const platform::SchemeAnswer& answer)
{
    const EmbeddedResource* picture = FindEmbeddedResource("image_missing_png");
    if (!picture)
        return answer(false, std::string(), wxString());
    answer(true, std::string(reinterpret_cast<const char*>(picture->data), picture->size), "image/png");
}

// What a mail's page gets for a "dbfs:" location. A picture in a format the program decodes
// reaches the page's engine only as the program's checked decoder makes it, encoded as PNG on
// the picture thread: the engine would decode every frame of an animation and any size a
// header hides. One the decoder refuses is not served: the "cannot show" picture is.
void ServeDbfsLocation(const wxString& uri, platform::SchemeAnswer answer)
{
    std::string bytes;
    wxString mimeType;
    long key = -1;
    // "dbfs:pagepicture/12" gives key 12 and is answered from memory. If what follows the prefix
    // is not a number, the location is tried as an ordinary file system one below.
    if (uri.StartsWith(kPagePicturePrefix) && uri.Mid(strlen(kPagePicturePrefix)).ToLong(&key))
    {
        const auto kept = KeptPagePictures().find(static_cast<int>(key));
        // The key is unknown once its mail was replaced; a late request from the old page then
        // fails.
        if (kept == KeptPagePictures().end())
            return answer(false, std::string(), wxString());
        // Copied, not moved: the page may ask for the same picture again, and the entry may be
        // released while the picture thread still works on these bytes.
        bytes = kept->second;
    }
    else if (!ReadDbfsLocation(uri, bytes, mimeType))
        return answer(false, std::string(), wxString());
    // The pages load only pictures from here: what the decoder does not know (WebP, SVG, ...)
    // would be decoded by the engine itself, and is not served.
    ImageHeaderInfo header;
    // Both conditions are needed for a refusal here. A picture of a known format whose header
    // could not be read still goes on to the decoder, which has the last word.
    if (!ReadImageHeader(MemoryByteReader(bytes.data(), bytes.size()), header) &&
        header.format == ImageFormat::Unknown)
        return AnswerCannotShow(answer);
    // The answer fails the load if the thread cannot start.
    EncodePictureAsPngInBackground(std::move(bytes), [answer](std::string png) {
        // No bytes means that the decoder gave no picture.
        if (png.empty())
            return AnswerCannotShow(answer);
        answer(true, std::move(png), "image/png");
    });
}

} // namespace

// Stores a picture's bytes and returns the location that the page uses in place of them. The key
// is noted in m_keys, so that Release can find it again.
wxString PagePictures::Keep(std::string bytes)
{
    static int next = 0;
    // The counter is shared by all panels and does not go back on Release: after
    // "dbfs:pagepicture/0" comes "dbfs:pagepicture/1", whichever panel asks. A page that is still
    // loading thus cannot be given a picture of a later mail under an old key.
    const int key = next++;
    KeptPagePictures()[key] = std::move(bytes);
    m_keys.push_back(key);
    return wxString::Format("%s%d", kPagePicturePrefix, key);
}

// Drops the pictures this object kept and leaves those of other panels in the shared store. Call
// it only when the page that refers to them is being replaced, as ShowEmail and Clear do.
void PagePictures::Release()
{
    for (int key : m_keys)
        KeptPagePictures().erase(key);
    m_keys.clear();
}

namespace {

// The row id comes before the name: id 12 with the name "a/b.png" gives
// "dbfs:attachments/12/a_b.png".
wxString AttachmentLocation(int id, const wxString& fileName)
{
    // The file system collapses "../" and reads a backslash as a separator before the handler sees the
    // location: the name part, which only gives the type, keeps no separator.
    wxString name = fileName;
    name.Replace("/", "_");
    name.Replace("\\", "_");
    return wxString::Format("dbfs:attachments/%d/%s", id, name);
}

// The folder the save dialog starts in. Kinds other than picture, video and audio share
// m_otherDir.
wxString MediaFolderOfKind(FileKind kind)
{
    lumoraApp& app = wxGetApp();
    switch (kind)
    {
    case FILEKIND_PICTURE: return app.m_picturesDir;
    case FILEKIND_VIDEO: return app.m_videosDir;
    case FILEKIND_AUDIO: return app.m_musicDir;
    default: return app.m_otherDir;
    }
}

// The parent for questions and notices. A panel without an owner falls back to the application's
// top window.
wxWindow* TopWindowOf(MainWindowAccess* owner)
{
    return owner ? owner->GetWindow() : wxTheApp->GetTopWindow();
}

} // namespace

// Returns the question set before, so that a test can put it back; an empty function brings back
// the real box. The print and save setters work the same way.
CheckedQuestion SetCheckedQuestion(CheckedQuestion question)
{
    return std::exchange(gQuestion, std::move(question));
}

MailPrintRunner SetMailPrintRunner(MailPrintRunner runner)
{
    return std::exchange(gPrintRunner, std::move(runner));
}

// Ends by calling ShowEmail and ApplyMode, so the header, notebook, body text and attachment bar,
// which those two use, must all exist by then. A non-zero editMode builds the composer, zero the
// viewer.
EmailEditViewPanel::EmailEditViewPanel(wxWindow* parent, int editMode, int fontSize)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      m_editMode(editMode), m_fontSize(fontSize)
{
    auto* main = new wxBoxSizer(wxVERTICAL);
    if (m_editMode)
        BuildEditHeader(main);
    else
        BuildViewHeader(main);

    m_notebook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_TOP, "notebook");
    m_notebook->SetDoubleBuffered(true);
    if (const EditionInfo* edition = wxGetApp().GetEdition())
        m_notebook->SetBackgroundColour(edition->BackgroundColour());
    if (wxImageList* icons16 = GetFileIconList())
        m_notebook->SetImageList(icons16);
    const int textIcon = GetFileIconIndex("ini");

    if (m_editMode)
    {
        m_fontSizePanel = new StickyFontSizePanel(this, m_fontSize, wxALIGN_RIGHT, wxPoint(0, 0), m_notebook);
        // Read back, so that the body font below follows the value the panel really holds.
        m_fontSize = m_fontSizePanel->GetValue();
    }
    else
    {
        // The stored zoom holds from the start: the text and the page take it at once.
        m_zoom = wxGetApp().GetInt(SETTING_EMAIL_VIEW_ZOOM);
        m_zoomPanel = new StickyZoomPanel(this, m_zoom, wxALIGN_RIGHT, wxPoint(0, 0), m_notebook);
        // Read back for the same reason: the text size here and the web view's zoom factor later
        // both come from this value.
        m_zoom = m_zoomPanel->GetValue();
        m_fontSize = ZoomFontSize(m_zoom);
        m_htmlOnly = wxGetApp().GetBool(SETTING_EMAIL_DISPLAYHTMLONLY);
    }
    wxWindow* textParent = m_notebook;
    // With this setting the viewer has a single content page, where the body text and the web view
    // share a sizer and one of them is seen at a time. Without it they are two notebook pages,
    // text at 0 and HTML at 1. The composer has just the text page.
    if (m_htmlOnly)
    {
        m_contentPanel = new wxPanel(m_notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
        m_contentPanel->SetSizer(new wxBoxSizer(wxVERTICAL));
        m_notebook->AddPage(m_contentPanel, TextOf("EMAIL_CONTENT"), false, textIcon);
        textParent = m_contentPanel;
        m_htmlPage = m_contentPanel;
    }
    m_bodyText = new wxTextCtrl(textParent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | (m_editMode ? 0 : wxTE_READONLY) | wxTE_AUTO_URL | wxTE_RICH2 |
                                    wxTE_PROCESS_TAB | wxTE_PROCESS_ENTER,
                                wxDefaultValidator, "text");
    m_bodyText->SetBackgroundColour(EmailBackgroundColour());
    platform::SetMultiLineTextMargins(m_bodyText, 8, 8);
    wxFont bodyFont = EmailNormalFont();
    bodyFont.SetPointSize(m_fontSize);
    m_bodyText->SetFont(bodyFont);
    if (m_htmlOnly)
        m_contentPanel->GetSizer()->Add(m_bodyText, 1, wxEXPAND);
    else if (m_editMode)
        m_notebook->AddPage(m_bodyText, TextOf("EMAIL_CONTENT_TEXT"), false, textIcon);
    else
    {
        m_notebook->AddPage(m_bodyText, TextOf("EMAIL_CONTENT_TEXT"), false, textIcon);
        // Stays an empty panel until ShowMailPage or Print needs the web view. Its sizer must
        // exist before that, because CreateMailWebView adds the view to it.
        m_htmlPage = new wxPanel(m_notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
        m_htmlPage->SetSizer(new wxBoxSizer(wxVERTICAL));
        m_notebook->AddPage(m_htmlPage, TextOf("EMAIL_CONTENT_HTML"));
    }
    // Two for the viewer with separate text and HTML pages, otherwise one. A page's position minus
    // this count is its index in m_pageUrls: with two fixed pages, position 3 belongs to
    // m_pageUrls[1].
    m_fixedPageCount = static_cast<int>(m_notebook->GetPageCount());
    // Named once it is a page: the toolkit asks a notebook's child for its tab.
    NameField(m_bodyText, TextOf("EMAIL_CONTENT"));
    main->Add(m_notebook, 1, wxEXPAND | wxTOP, 4);

    m_attachmentBar = new wxStaticBoxSizer(wxHORIZONTAL, this, TextOf("ATTACHMENT"));
    wxWindow* barBox = m_attachmentBar->GetStaticBox();
    // A long name is cut in the middle where the bar ends, never widening the view.
    m_attachmentName = new wxStaticText(barBox, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                        wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
    m_attachmentName->SetMinSize(wxSize(1, -1));
    m_attachmentBar->Add(m_attachmentName, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 2);
    m_attachmentBar->AddStretchSpacer();
    // Made without a location. PreviewAttachment puts the selected attachment's into m_tagText,
    // and OnButton ignores a click while that is empty.
    m_attachmentSaveButton = new bitmapButton(barBox, ID_SAVE, gIcons16 ? gIcons16->GetBitmap(6377) : nullptr,
                                              TextOf("FILE_SAVE"), wxString(), 96, 24, BB_LABEL_RIGHT);
    m_attachmentBar->Add(m_attachmentSaveButton, 0, wxRIGHT | wxBOTTOM, 2);
    main->Add(m_attachmentBar, 0, wxEXPAND | wxTOP, 2);
    // Hidden until PreviewAttachment finds an attachment page selected.
    main->Show(m_attachmentBar, false);

    SetSizer(main);
    ShowEmail();
    ApplyMode();
}

EmailEditViewPanel::~EmailEditViewPanel()
{
    // The notebook's pages go with it, taken out one by one.
    const platform::NotebookPagesLeaving leaving(m_notebook, true);
}

// Makes the three labels that exist in the viewer only. Clear and the GetShown methods test them
// for null to learn which mode they are in.
void EmailEditViewPanel::BuildViewHeader(wxSizer* main)
{
    auto* header = new wxStaticBoxSizer(wxVERTICAL, this, TextOf("EMAIL_HEADER"));
    wxWindow* box = header->GetStaticBox();
    auto* grid = new wxGridBagSizer(0, 4);
    const char* keys[] = {"EMAIL_FROM", "EMAIL_TO", "EMAIL_SUBJECT"};
    // Runs parallel to keys: the loop makes a caption and a label per row and stores the label
    // through this table, so the order of both arrays must match.
    qxStaticText** labels[] = {&m_senderLabel, &m_receiverLabel, &m_subjectLabel};
    for (int row = 0; row < 3; ++row)
    {
        // The colon is added here for the subject alone; the other two texts are used as they
        // come.
        const wxString caption = row == 2 ? TextOf(keys[row]) + ":" : TextOf(keys[row]);
        grid->Add(new wxStaticText(box, wxID_ANY, caption), wxGBPosition(row, 0), wxDefaultSpan,
                  wxALIGN_CENTER_VERTICAL | wxALL, 1);
        *labels[row] = new qxStaticText(box, wxID_ANY, wxString());
        grid->Add(*labels[row], wxGBPosition(row, 1), wxDefaultSpan, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 1);
    }
    m_subjectLabel->SetFont(m_subjectLabel->GetFont().Bold());
    const int ids[] = {ID_NEWER, ID_OLDER};
    const int icons[] = {6364, 6365};
    const char* tips[] = {"EMAIL_PREV_HELP", "EMAIL_NEXT_HELP"};
    for (int i = 0; i < 2; ++i)
    {
        auto* button = new bitmapButton(box, ids[i], gIcons32 ? gIcons32->GetBitmap(icons[i]) : nullptr,
                                        wxString(), TextOf(tips[i]), 42, 42, 0);
        // Spans the three text rows, so that a button 42 pixels high does not have to fit into the
        // first row alone.
        grid->Add(button, wxGBPosition(0, 2 + i), wxGBSpan(3, 1), wxALIGN_CENTER_VERTICAL | wxALL, 1);
    }
    // The column of the labels takes the spare width, which keeps the two buttons at the right
    // edge.
    grid->AddGrowableCol(1);
    header->Add(grid, 1, wxEXPAND);
    main->Add(header, 0, wxEXPAND);
}

// Makes the sender, receivers and subject fields, which exist in the composer only. ApplyMode and
// ShowEditFields use them without a null test, so they must run in edit mode alone.
void EmailEditViewPanel::BuildEditHeader(wxSizer* main)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    auto* header = new wxStaticBoxSizer(wxVERTICAL, panel, TextOf("EMAIL_HEADER"));
    wxWindow* box = header->GetStaticBox();
    auto* grid = new wxGridBagSizer(4, 0);
    grid->Add(new wxStaticText(box, wxID_ANY, TextOf("EMAIL_FROM")), wxGBPosition(0, 0), wxDefaultSpan,
              wxALIGN_CENTER_VERTICAL | wxALL, 2);
    m_senderText = new wxTextCtrl(box, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                  "text");
    grid->Add(m_senderText, wxGBPosition(0, 1), wxGBSpan(1, 2), wxEXPAND | wxALL, 2);
    grid->Add(new wxStaticText(box, wxID_ANY, TextOf("EMAIL_RECEIVER") + ":"), wxGBPosition(1, 0), wxDefaultSpan,
              wxALL, 2);
    m_receiversPanel = new EmailReceiversPanel(box);
    grid->Add(m_receiversPanel, wxGBPosition(1, 1), wxGBSpan(1, 2), wxEXPAND | wxALL, 2);
    grid->Add(new wxStaticText(box, wxID_ANY, TextOf("EMAIL_SUBJECT") + ":"), wxGBPosition(2, 0), wxDefaultSpan,
              wxALIGN_CENTER_VERTICAL | wxALL, 2);
    m_subjectText = new wxTextCtrl(box, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                   wxTE_PROCESS_ENTER | wxWANTS_CHARS, wxDefaultValidator, "text");
    // The text control takes ownership of the completer and deletes it.
    m_subjectText->AutoComplete(new EmailSubjectsCompleter);
    m_subjectText->Bind(wxEVT_CHAR_HOOK, &EmailEditViewPanel::OnSubjectCharHook, this);
    grid->Add(m_subjectText, wxGBPosition(2, 1), wxGBSpan(1, 2), wxEXPAND | wxALL, 2);
    grid->AddGrowableCol(1);
    header->Add(grid, 1, wxEXPAND);
    panel->SetSizer(header);
    main->Add(panel, 0, wxEXPAND);
}

// Setting the id already shown does nothing, even if its row has changed since; SetViewFlags with
// redisplay is the way to read the same mail again.
void EmailEditViewPanel::SetEmailId(int id)
{
    if (id == m_emailId)
        return;
    m_emailId = id;
    ShowEmail();
    ApplyMode();
}

// The flags are read when the rows of the other-files page are made. Without redisplay, rows that
// already exist keep the buttons they have.
void EmailEditViewPanel::SetViewFlags(int flags, bool redisplay)
{
    m_viewFlags = flags;
    if (redisplay)
    {
        ShowEmail();
        ApplyMode();
    }
}

// Starts a print of the mail's page; true means that it was accepted, not that it is done. The way
// goes from here or OnContentLoaded through RunPendingPrint to PrintNow, with m_printPending
// holding the request. False in the composer, for a mail without a prepared page, or when no web
// view can be made.
bool EmailEditViewPanel::Print()
{
    if (m_editMode || m_pageHtml.empty())
        return false;
    // The page may be hidden behind the Text page or still loading: it prints once it is loaded.
    if (!SetContentPage(m_pageHtml, true))
        return false;
    m_printPending = true;
    // A page that is already loaded sends no further load event, so the print must be started from
    // here; otherwise OnContentLoaded does it.
    if (m_viewLoaded)
        RunPendingPrint();
    return true;
}

// Asks the page for its mark and goes on to PrintNow only when it is the current one. With
// m_pageSerial at 7, the answer "7" prints; "6" or an empty answer leaves the request pending for
// the next load event.
void EmailEditViewPanel::RunPendingPrint()
{
    if (!m_printPending || !m_webView)
        return;
    // A new view may still report its first, empty page after ours was set, and the engine
    // reports a page loaded before it is laid out: print only once the page holds our mark and
    // is complete (asking lays it out).
    const wxString expected = wxString::Format("%d", m_pageSerial);
    // The script's answer may arrive after the panel is gone; the weak reference is null then.
    wxWeakRef<EmailEditViewPanel> self(this);
    const bool asked = platform::RunScriptThen(
        m_webView->GetNativeBackend(),
        "(function(){var m=document.querySelector('meta[name=\"lumora-page\"]');"
        "if(document.body)document.body.offsetHeight;"
        "return m&&document.readyState=='complete'?m.content:'';})()",
        [self, expected](const wxString& result) {
            // Two separate checks: the page that answered is the one asked about, and no newer
            // page was set while the answer was on its way.
            if (!self || result != expected || expected != wxString::Format("%d", self->m_pageSerial))
                return; // the page's own load event comes later
            // Leaves the engine's callback before the print dialog starts its own loop.
            self->CallAfter(&EmailEditViewPanel::PrintNow);
        });
    // Where the script could not be started, no answer will come, so the print goes ahead without
    // the check.
    if (!asked)
        PrintNow();
}

// Tests the request again because this may run through CallAfter: ShowEmail may have moved on to
// another mail in between and dropped it.
void EmailEditViewPanel::PrintNow()
{
    if (!m_printPending || !m_webView)
        return;
    // Cleared before printing. A load event that arrives during the print dialog's loop would
    // otherwise start a second print.
    m_printPending = false;
    if (gPrintRunner)
        gPrintRunner(m_webView);
    else
        m_webView->Print();
}

void EmailEditViewPanel::OnContentLoaded(wxWebViewEvent& event)
{
    event.Skip();
    if (event.GetEventObject() != m_webView)
        return;
    // May also be set by the view's first, empty page, which is why RunPendingPrint looks for the
    // mark and does not rely on this flag alone.
    m_viewLoaded = true;
    // The print dialog runs its own loop: not inside the engine's callback.
    if (m_printPending)
        CallAfter(&EmailEditViewPanel::RunPendingPrint);
}

// The label exists in the viewer only; in the composer the edit field answers.
wxString EmailEditViewPanel::GetShownSubject() const
{
    return m_subjectLabel ? m_subjectLabel->GetLabel() : m_subjectText->GetValue();
}

// Empty in the composer, where there is no such label.
wxString EmailEditViewPanel::GetShownSender() const
{
    return m_senderLabel ? m_senderLabel->GetLabel() : wxString();
}

wxString EmailEditViewPanel::GetShownText() const
{
    return m_bodyText->GetValue();
}

bool EmailEditViewPanel::IsAttachmentBarShown() const
{
    return GetSizer()->IsShown(m_attachmentBar);
}

// Sets the cursor after a mail was shown: in the composer into an empty subject first, otherwise
// to the start of the text. The viewer does not take the focus, so that it stays where the user
// has it, for instance in a list of mails.
void EmailEditViewPanel::ApplyMode()
{
    if (m_editMode && m_subjectText->IsEmpty())
        m_subjectText->SetFocus();
    else
    {
        m_bodyText->SetInsertionPoint(0);
        if (m_editMode)
            m_bodyText->SetFocus();
    }
    Layout();
}

// Serves both modes, hence the null tests: the labels are missing in the composer, the fields in
// the viewer.
void EmailEditViewPanel::Clear()
{
    for (qxStaticText* label : {m_senderLabel, m_receiverLabel, m_subjectLabel})
        if (label)
            label->SetLabel(wxString());
    for (wxTextCtrl* field : {m_senderText, m_subjectText})
        if (field)
            field->ChangeValue(wxString());
    m_bodyText->Clear();
    m_hasHtml = false;
    m_pageHtml.clear();
    // Goes together with emptying m_pageHtml, the page that referred to these pictures.
    m_pagePictures.Release();
}

// Makes a view for mail content, the mail's own page or an HTML attachment, and adds it to the
// parent's sizer, which must exist. Returns null when no view could be made or locked down;
// callers must be ready for that.
wxWebView* EmailEditViewPanel::CreateMailWebView(wxWindow* parent)
{
    static bool schemeRegistered = false;
    if (!schemeRegistered)
    {
        // Once per run and not per view: the scheme's handler serves the views of all panels.
        schemeRegistered = true;
        RegisterDbfsHandler();
        platform::RegisterUriScheme("dbfs", ServeDbfsLocation);
        platform::WatchNavigationGestures();
    }
    wxWebView* view = platform::MakeOwnContentWebView(parent);
    if (!view)
        return nullptr;
    if (!platform::LockDownWebView(view->GetNativeBackend()))
    {
        // A view that cannot be locked down never shows mail.
        view->Destroy();
        return nullptr;
    }
    const platform::WebViewEventTypes& events = platform::WebViewEvents();
    view->Bind(events.navigating, &EmailEditViewPanel::OnWebViewNavigating, this);
    // A link that asks for a new window goes through the same decision as one that navigates in
    // place.
    view->Bind(events.newWindow, &EmailEditViewPanel::OnWebViewNavigating, this);
    view->EnableContextMenu(false);
    view->EnableHistory(false);
    if (view->CanSetZoomType(wxWEBVIEW_ZOOM_TYPE_LAYOUT))
        view->SetZoomType(wxWEBVIEW_ZOOM_TYPE_LAYOUT);
    // The zoom is kept in percent, the view wants a factor: 150 becomes 1.5.
    view->SetZoomFactor(m_zoom / 100.0f);
    parent->GetSizer()->Add(view, 1, wxEXPAND);
    parent->Layout();
    return view;
}

// Accepts null, which CreateMailWebView may return: an HTML attachment's page then stays empty.
void EmailEditViewPanel::SetViewPage(wxWebView* view, const wxString& html)
{
    // The page's own location is "about:blank": the one place it may navigate to.
    if (view)
        view->SetPage(html, "about:blank");
}

// Puts a page on the content view, with create allowing the view to be made if there is none yet.
// False means that no view exists, which is no failure for a caller that only wanted it emptied.
bool EmailEditViewPanel::SetContentPage(const wxString& html, bool create)
{
    if (!m_webView && create)
    {
        m_webView = CreateMailWebView(m_htmlPage);
        if (m_webView)
            m_webView->Bind(platform::WebViewEvents().loaded, &EmailEditViewPanel::OnContentLoaded, this);
        if (m_webView && m_htmlOnly)
        {
            // Made for printing a mail without HTML: the text stays what is seen.
            m_contentPanel->GetSizer()->Show(m_webView, m_hasHtml);
            m_contentPanel->Layout();
        }
    }
    if (!m_webView)
        return false;
    const wxString page = html.empty() ? wxString("<html><body></body></html>") : html;
    // An unchanged page is not set again, so returning to the HTML page or printing what is on
    // view does not reload it. m_viewHtml is kept without the mark, or the growing serial would
    // make every comparison fail.
    if (page != m_viewHtml)
    {
        m_viewHtml = page;
        // Stays false until the load event, so that Print waits for the new page.
        m_viewLoaded = false;
        // Marked at the end (a doctype stays first), so that a print can tell this page from
        // one the view held before.
        SetViewPage(m_webView, page + wxString::Format("<meta name=\"lumora-page\" content=\"%d\">", ++m_pageSerial));
    }
    return true;
}

// Sets the mail's page on the content view when that view is to be seen; the view is made then.
// A hidden view holds an empty page, so that moving through the list fetches no pictures.
void EmailEditViewPanel::ShowMailPage()
{
    // With one shared page the presence of HTML decides, otherwise whether page 1 is selected. The
    // caller must therefore have set the selection first.
    const bool visible = (m_htmlOnly ? m_hasHtml : m_notebook->GetSelection() == 1) && m_emailId >= 0;
    // When hidden, create is false as well: no view is made just to hold an empty page.
    SetContentPage(visible ? m_pageHtml : wxString(), visible);
    if (m_htmlOnly)
    {
        m_contentPanel->GetSizer()->Show(m_bodyText, !m_hasHtml);
        if (m_webView)
            m_contentPanel->GetSizer()->Show(m_webView, m_hasHtml);
        m_contentPanel->Layout();
    }
}

// Fills the composer from the stored row. No id, a closed database or a missing row all end in
// Clear.
void EmailEditViewPanel::ShowEditFields()
{
    if (m_emailId >= 0 && gDB && gDB->IsOpen())
    {
        // Shown is read, in the composer too: a mail the user wrote is never unread in Sent.
        MarkMailRead(m_emailId);
        if (const std::optional<MailContent> mail = ReadMail(m_emailId))
        {
            // ChangeValue sends no text event, so filling the fields does not look like typing by
            // the user.
            m_senderText->ChangeValue(mail->sender);
            m_receiversPanel->SetReceivers(mail->receiver);
            m_subjectText->ChangeValue(mail->subject);
            // As written: the text is plain, and "&amp;" typed by the user must stay so.
            m_bodyText->ChangeValue(mail->text);
            return;
        }
    }
    Clear();
}

void EmailEditViewPanel::RedrawPage()
{
    // A passing change of the page's style makes the engine draw a new frame; the page's own
    // value comes back with it.
    if (m_webView && m_webView->IsShown())
        platform::RunScriptDetached(m_webView->GetNativeBackend(),
                                    "var s = document.documentElement.style, o = s.opacity; s.opacity = '0.99';"
                                    "requestAnimationFrame(function() { s.opacity = o; });");
}

// Shows the row of m_emailId from scratch and may be called again for the same mail. In the viewer
// the order matters: the old attachment pages go first, then the mail is read, new pages are
// added, the content page is selected, and only then do ShowMailPage and PreviewAttachment run,
// since both look at the selection.
void EmailEditViewPanel::ShowEmail()
{
    if (m_editMode)
    {
        ShowEditFields();
        Layout();
        return;
    }
    // A print asked for the mail shown before is dropped with it.
    m_printPending = false;
    // The notebook is not frozen while its pages change: wxGTK then left the text page showing
    // the mail shown before whenever the new mail brought pages of its own.
    if (static_cast<int>(m_notebook->GetPageCount()) > m_fixedPageCount)
    {
        const platform::NotebookPagesLeaving leaving(m_notebook);
        // Removes from the end, so that the content pages keep the positions the rest of the code
        // compares with.
        while (static_cast<int>(m_notebook->GetPageCount()) > m_fixedPageCount)
            m_notebook->DeletePage(m_notebook->GetPageCount() - 1);
    }
    // Must be emptied along with the pages: OnAttachmentSelect and PreviewAttachment find an entry
    // by page position, and a left-over one would belong to the mail shown before.
    m_pageUrls.clear();
    m_otherUrls.clear();

    // Stays false without an id, with a closed database or for a missing row; the panel is then
    // cleared and gets no attachment pages.
    bool shown = false;
    std::vector<MailAttachmentName> attachments;
    if (m_emailId >= 0 && gDB && gDB->IsOpen())
    {
        MarkMailRead(m_emailId);
        std::string html;
        if (const std::optional<MailContent> mail = ReadMail(m_emailId, html))
        {
            shown = true;
            m_senderLabel->SetLabel(mail->sender);
            m_receiverLabel->SetLabel(mail->receiver);
            m_subjectLabel->SetLabel(mail->subject);
            const wxString& text = mail->text;
            // Taken from the stored page before html is emptied below. The choice of content page
            // and ShowMailPage both rest on it.
            m_hasHtml = !html.empty();
            // The pictures a page carries in itself go first, from the page's bytes as stored:
            // the conversions then read the words only, not megabytes of picture data.
            m_pagePictures.Release();
            // Receives a picture taken out of the page and returns the "dbfs:pagepicture/"
            // location that stands for it.
            const auto keep = [this](std::string bytes) { return m_pagePictures.Keep(std::move(bytes)); };
            const wxString page = wxString::FromUTF8(TakeOutDataPictures(std::string_view(html), keep));
            // Assigning a new string gives the memory back, picture data included, before the
            // conversions start; clear() would usually keep it.
            html = std::string();
            // The stored text is preferred. Only when it is empty and the mail has HTML is the
            // text made from the page; with neither, the field ends up empty.
            m_bodyText->ChangeValue(text.empty() && m_hasHtml ? HtmlToPlainText(page) : DecodeHtmlEntities(text));

            // Without a stored page nothing can refer to related items, so the query is spared.
            const std::vector<MailRelatedItem> items =
                m_hasHtml ? MailRelatedItems(m_emailId) : std::vector<MailRelatedItem>();
            attachments = MailAttachmentNames(m_emailId);
            std::vector<MailPicture> pictures;
            // Chosen by file name alone; no attachment data is read here.
            for (const MailAttachmentName& attachment : attachments)
                if (GetFileKind(attachment.fileName) == FILEKIND_PICTURE)
                    pictures.push_back({attachment.id, attachment.fileName});
            // Also made for a mail with text only: Print needs a page, and the text view does not
            // use it.
            m_pageHtml = PrepareMailHtml(page, text, items, pictures, TextOf("ATTACHMENT_IMAGE"));
            DLOG("EmailEditViewPanel::ShowEmail: html text of %d characters", static_cast<int>(m_pageHtml.length()));
        }
    }
    if (!shown)
        Clear();

    if (shown)
        BuildAttachmentPages(attachments);
    // Position 1 is the HTML page only where text and HTML have separate pages; in every other
    // case the content is at 0.
    const int page = m_hasHtml && !m_htmlOnly ? 1 : 0;
    if (m_notebook->GetSelection() != page)
        m_notebook->ChangeSelection(page);
    ShowMailPage();
    PreviewAttachment();
    Layout();
}

// Adds pages behind the fixed ones and keeps m_pageUrls in step with them. With two fixed pages
// and a picture, a file without a preview and a text, the picture becomes page 2, the text page 3,
// and the list with the remaining file page 4.
void EmailEditViewPanel::BuildAttachmentPages(const std::vector<MailAttachmentName>& attachments)
{
    // Only names: a page reads its attachment's data when it is selected.
    for (const MailAttachmentName& row : attachments)
    {
        const wxString location = AttachmentLocation(row.id, row.fileName);
        const int image = GetFileIconIndex(GetFileExtension(row.fileName));
        wxWindow* page = nullptr;
        switch (PageOfKind(GetFileKind(row.fileName)))
        {
        case AttachmentPage::Picture: {
            auto* panel = new ImagePanel(m_notebook);
            panel->SetImagePath(location, false);
            page = panel;
            break;
        }
        case AttachmentPage::Text:
            page = new wxTextCtrl(m_notebook, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                  wxTE_MULTILINE | wxTE_READONLY | wxTE_PROCESS_TAB | wxTE_PROCESS_ENTER | wxTE_RICH2,
                                  wxDefaultValidator, kTextPageName);
            break;
        case AttachmentPage::Html: {
            auto* holder = new wxPanel(m_notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                       kHtmlPageName);
            // The web view made on first selection is added to this sizer.
            holder->SetSizer(new wxBoxSizer(wxVERTICAL));
            page = holder;
            break;
        }
        // No page of its own: page stays null, so neither a tab nor an entry in m_pageUrls is
        // added.
        case AttachmentPage::Other: m_otherUrls.Add(location); break;
        }
        if (page)
        {
            // As it is, whatever a sender hid in it, and short enough for the tab strip to
            // keep its other tabs in view.
            m_notebook->AddPage(page, ShownFileName(row.fileName, kTabLetters), false, image);
            m_pageUrls.Add(location);
        }
    }
    if (m_otherUrls.empty())
        return;

    // Its rows are made when it is first selected: icons, open commands and buttons for files
    // the user may never look at would slow every move onto the mail.
    auto* list = new wxScrolledWindow(m_notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxHSCROLL | wxVSCROLL, kOtherPageName);
    list->SetScrollRate(16, 48);
    m_notebook->AddPage(list, TextOf("EMAIL_ATTACHMENTS_OTHER"));
}

// Makes the rows of the list page once. The sizer set at the end doubles as the sign that they
// exist, so a second selection returns at once.
void EmailEditViewPanel::FillOtherPage(wxScrolledWindow* list)
{
    if (list->GetSizer())
        return;
    auto* grid = new wxGridBagSizer(8, 8);
    // Leaves 300 pixels for icon and buttons, but gives a name at least 200: a notebook 1000 wide
    // gives 700, one 400 wide gives 200.
    const int nameWidth = std::max(m_notebook->GetClientSize().x - 300, 200);
    int row = 0;
    for (const wxString& location : m_otherUrls)
    {
        const wxString name = ShownFileName(GetFileNameOfPath(location));
        bool hasOpenCommand = false;
        wxBitmap icon = GetFileIcon(location, 32, &hasOpenCommand);
        // The program's own icon steps in when none was found for the file. If that is missing
        // too, the row goes without one and the other columns keep their places.
        if (!icon.IsOk() && gIcons32 && gIcons32->GetBitmap(6383))
            icon = *gIcons32->GetBitmap(6383);
        if (icon.IsOk())
            grid->Add(new wxStaticBitmap(list, wxID_ANY, icon), wxGBPosition(row, 0), wxDefaultSpan,
                      wxLEFT | wxALIGN_CENTER_VERTICAL, 8);
        auto* label = new wxStaticText(list, wxID_ANY, name, wxDefaultPosition, wxSize(nameWidth, -1),
                                       wxST_ELLIPSIZE_MIDDLE, "staticText");
        label->SetToolTip(name);
        label->SetFont(*wxNORMAL_FONT);
        grid->Add(label, wxGBPosition(row, 1), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
        if (OffersOpenButton(m_viewFlags, name, hasOpenCommand))
        {
            auto* open = new bitmapButton(list, ID_OPEN, icon, TextOf("FILE_OPEN"), wxString(), 96, 40, BB_LABEL_RIGHT);
            // The button carries its file's location; OnButton has no other way to know which row
            // was clicked.
            open->m_tagText = location;
            grid->Add(open, wxGBPosition(row, 2), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
        }
        // This flag alone decides about saving, whatever the file's type; opening also depends on
        // the name and on whether there is a command for it.
        if (m_viewFlags & 0x100)
        {
            auto* save = new bitmapButton(list, ID_SAVE, gIcons32 ? gIcons32->GetBitmap(6377) : nullptr,
                                          TextOf("FILE_SAVE"), wxString(), 96, 40, BB_LABEL_RIGHT);
            save->m_tagText = location;
            grid->Add(save, wxGBPosition(row, 3), wxDefaultSpan, wxRIGHT | wxALIGN_CENTER_VERTICAL, 8);
        }
        ++row;
    }
    grid->AddGrowableCol(1);
    list->SetSizer(grid);
    // Fits the scrollable area to the new rows, so that scroll bars appear when they do not fit.
    list->FitInside();
}

// The whole name, even where the bar draws it shortened: the ellipsis affects the drawing, not the
// label.
wxString EmailEditViewPanel::GetAttachmentName() const
{
    return m_attachmentName->GetLabel();
}

// Shows the save bar for an attachment page and hides it for others. With two fixed pages and
// three entries, page 1 gives index -1 and the list page 5 gives index 3; both are out of range,
// and the list's rows have their own buttons.
void EmailEditViewPanel::PreviewAttachment()
{
    const int selection = m_notebook->GetSelection();
    const int index = selection - m_fixedPageCount;
    const bool attachment = index >= 0 && index < static_cast<int>(m_pageUrls.size());
    if (attachment)
    {
        m_attachmentSaveButton->m_tagText = m_pageUrls[index];
        m_attachmentName->SetLabel(ShownFileName(GetFileNameOfPath(m_pageUrls[index])));
    }
    GetSizer()->Show(m_attachmentBar, attachment);
    Layout();
}

void EmailEditViewPanel::OnAttachmentSelect(wxBookCtrlEvent& event)
{
    // Page events climb from child windows too, so one from another notebook must not be read as
    // ours. Changes while the notebook is frozen are ignored.
    if (event.GetEventObject() != m_notebook || m_notebook->IsFrozen())
        return;
    const int selection = event.GetSelection();
    if (!m_htmlOnly && selection == 1)
        ShowMailPage();
    const int index = selection - m_fixedPageCount;
    // One past the last entry is the list page, provided there are files for it.
    if (index == static_cast<int>(m_pageUrls.size()) && !m_otherUrls.empty())
    {
        if (auto* list = dynamic_cast<wxScrolledWindow*>(m_notebook->GetPage(selection)))
            FillOtherPage(list);
    }
    else if (index >= 0 && index < static_cast<int>(m_pageUrls.size()))
    {
        wxWindow* page = m_notebook->GetPage(selection);
        const wxString& location = m_pageUrls[index];
        if (auto* image = dynamic_cast<ImagePanel*>(page))
            image->LoadImage();
        else if (auto* text = dynamic_cast<wxTextCtrl*>(page))
        {
            // Read at the first selection; text already there is kept.
            if (text->IsEmpty())
                text->ChangeValue(ReadLocationText(location));
        }
        else if (page && page->GetName() == kHtmlPageName)
        {
            // An HTML attachment is read and set as a page, under the same lock-down as the mail.
            wxWebView* view = nullptr;
            // Looks for the view made at an earlier selection, so that returning to the page does
            // not add a second one.
            for (wxWindow* child : page->GetChildren())
                if ((view = platform::AsWebView(child)))
                    break;
            if (!view)
                view = CreateMailWebView(page);
            // Pictures inside the attachment are kept beside those of the mail and leave with them
            // when another mail is shown.
            const auto keep = [this](std::string bytes) { return m_pagePictures.Keep(std::move(bytes)); };
            SetViewPage(view, WithContentPolicy(TakeOutDataPictures(ReadLocationText(location), keep)));
        }
    }
    PreviewAttachment();
}

// Decides about every navigation and new window of the mail views. Whatever is not plainly allowed
// is vetoed; a web or mail link then takes its own way through OpenUrl or AskMailto, outside the
// view.
void EmailEditViewPanel::OnWebViewNavigating(wxWebViewEvent& event)
{
    wxWebView* view = platform::AsWebView(event.GetEventObject());
    const wxString url = event.GetURL();
    // Tells a navigation the user caused from one the page started by itself; without a view to
    // ask it counts as the page's.
    const bool user = view && platform::WasUserNavigation(view->GetNativeBackend(), url);
    const MailNavigationDecision decision = DecideMailNavigation(url, user);
    if (decision.action != MailNavigation::Allow)
        event.Veto();
    DLOG("EmailEditViewPanel::OnWebViewNavigating: %d %d", static_cast<int>(decision.action), user ? 1 : 0);
    // Questions wait until the engine's callback has returned.
    if (decision.action == MailNavigation::OpenUrl)
        CallAfter([this, target = decision.target] { OpenUrl(target); });
    else if (decision.action == MailNavigation::Mailto)
        CallAfter([this, target = decision.target] { AskMailto(target); });
}

void EmailEditViewPanel::OnTextUrl(wxTextUrlEvent& event)
{
    // The control also reports mouse moves and other buttons over a link; only a press of the left
    // one opens it.
    if (!event.GetMouseEvent().LeftDown())
    {
        event.Skip();
        return;
    }
    const wxString link = m_bodyText->GetRange(event.GetURLStart(), event.GetURLEnd());
    // Such a link has no scheme to decide by, so it goes to OpenUrl as written, with the same
    // question as other links.
    if (link.Lower().StartsWith("www."))
    {
        OpenUrl(link);
        return;
    }
    // The click itself is the user's act, hence true. A link that is neither for the browser nor
    // for mail does nothing.
    const MailNavigationDecision decision = DecideMailNavigation(link, true);
    if (decision.action == MailNavigation::OpenUrl)
        OpenUrl(decision.target);
    else if (decision.action == MailNavigation::Mailto)
        AskMailto(decision.target);
}

// Asks first unless the user turned the warning off, then hands the address to the owner. Without
// an owner nothing is opened.
void EmailEditViewPanel::OpenUrl(const wxString& url)
{
    if (wxGetApp().GetBool(SETTING_EMAIL_WARN_OPEN_URL))
    {
        bool always = false;
        if (AskChecked(TextOf("EMAIL_OPEN_URL"), TextOf("ATTENTION"), wxYES_NO | wxICON_INFORMATION, wxString(),
                       wxString(), TextOf("EMAIL_ALWAYS_OPEN_URL"), always, TopWindowOf(m_owner)) != wxYES)
            return;
        // Reached after a yes only: ticking the box and answering no changes no setting.
        if (always)
        {
            wxGetApp().SetBool(SETTING_EMAIL_WARN_OPEN_URL, false, true);
            SaveSettingsNow();
        }
    }
    if (m_owner)
        m_owner->OpenInBrowser(url);
}

void EmailEditViewPanel::AskMailto(const wxString& url)
{
    std::map<wxString, wxString> fields;
    ParseMailtoUrl(url, fields);
    if (!AskYesNo(wxString::Format(TextOf("EMAIL_OPEN_EMAIL"), fields["receiver"]), wxGetApp().GetDisplayName(),
                  wxICON_QUESTION | wxSTAY_ON_TOP, TopWindowOf(m_owner)))
        return;
    // Only receiver, subject and text: a link never attaches a file.
    std::map<wxString, wxString> safe;
    // Fields with other names are dropped. The receiver is always passed on, possibly empty,
    // because the lookup for the question above created its entry.
    for (const char* key : {"receiver", "subject", "body_text"})
        if (fields.count(key))
            safe[key] = fields[key];
    if (m_owner)
        m_owner->ComposeEmailFromMailto(safe);
}

void EmailEditViewPanel::OnButton(wxCommandEvent& event)
{
    auto* button = dynamic_cast<bitmapButton*>(event.GetEventObject());
    if (!button || (event.GetId() != ID_OPEN && event.GetId() != ID_SAVE))
    {
        event.Skip(); // the newer and older buttons reach the Email screen
        return;
    }
    // A copy, because the dialogs that follow run their own loops, in which the button may get
    // another location or be destroyed.
    const wxString location = button->m_tagText;
    if (location.empty())
        return;
    if (event.GetId() == ID_OPEN)
        OpenAttachment(location);
    else
        SaveAttachment(location);
}

// Extracts an attachment to a private copy and opens it: sound and film in the player window, the
// rest with the command for its type. Names of program files are refused, before extraction and
// again after it.
void EmailEditViewPanel::OpenAttachment(const wxString& location)
{
    const wxString name = GetFileNameOfPath(location);
    if (IsProgramFile(name))
    {
        ShowNotice(TextOf("ATTACHMENT_IS_PROGRAM"), TextOf("ATTACHMENT"), wxOK | wxICON_WARNING, TopWindowOf(m_owner));
        return;
    }
    const FileKind kind = GetFileKind(name);
    // Sound and film need no warning here, as they are not handed to another program.
    if (kind != FILEKIND_VIDEO && kind != FILEKIND_AUDIO && wxGetApp().GetBool(SETTING_EMAIL_WARN_OPEN_ATTACHMENT))
    {
        ScreenBlurScope blur;
        bool dontWarn = false;
        if (AskChecked(TextOf("EMAIL_ATTACHMENT_OPEN_WARNING"), TextOf("ATTENTION"),
                       wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION, TextOf("FILE_OPEN"), TextOf("CANCEL"),
                       TextOf("DONT_SHOW_WARNING_AGAIN"), dontWarn,
                       blur.GetParent() ? blur.GetParent() : TopWindowOf(m_owner)) != wxYES)
            return;
        // Counts only together with the choice to open, since any other answer has returned
        // already.
        if (dontWarn)
        {
            wxGetApp().SetBool(SETTING_EMAIL_WARN_OPEN_ATTACHMENT, false, true);
            SaveSettingsNow();
        }
    }
    // Always the private copy: a location that was not extracted is never handed on.
    const wxString path = gDB ? gDB->ExtractAttachmentToTemp(location) : wxString();
    // The copy's name may differ from the one in the location, and it is the copy that would be
    // started.
    if (!path.empty() && path != location && IsProgramFile(path))
    {
        ShowNotice(TextOf("ATTACHMENT_IS_PROGRAM"), TextOf("ATTACHMENT"), wxOK | wxICON_WARNING, TopWindowOf(m_owner));
        return;
    }
    if ((kind == FILEKIND_VIDEO || kind == FILEKIND_AUDIO) && !path.empty() && path != location &&
        wxFileName::FileExists(path))
    {
        // Sound and film play in our own player window, never in another program.
        ScreenBlurScope blur;
        if (!PlayInPlayerWindow(blur.GetParent() ? blur.GetParent() : TopWindowOf(m_owner), path))
            ShowNotice(TextOf("EMAIL_ATTACHMENT_OPEN_ERROR"), TextOf("ERROR"), wxOK | wxICON_ERROR,
                       TopWindowOf(m_owner));
        return;
    }
    // An empty list stands for both cases, nothing extracted and no command known for the type,
    // and leads to the same notice.
    const std::vector<wxString> command =
        path.empty() || path == location ? std::vector<wxString>() : GetOpenArguments(path);
    if (command.empty())
    {
        ShowNotice(TextOf("EMAIL_ATTACHMENT_OPEN_ERROR"), TextOf("ERROR"), wxOK | wxICON_ERROR, TopWindowOf(m_owner));
        return;
    }
    auto* top = dynamic_cast<wxTopLevelWindow*>(TopWindowOf(m_owner));
    if (top)
        top->Iconize(true);
    // Waits until the other program ends; the window minimised above is brought back only then.
    wxExecute2(command, wxString(), wxEXEC_SYNC, nullptr, kShowMaximized);
    if (top)
    {
        top->Iconize(false);
        wxTheApp->ProcessPendingEvents();
        top->Raise();
    }
}

SaveTargetChooser SetSaveTargetChooser(SaveTargetChooser chooser)
{
    return std::exchange(gSaveChooser, std::move(chooser));
}

// Saves a copy where the user chooses and returns that folder with a trailing separator. An empty
// string means cancelled or failed; a failure has been reported by then.
wxString EmailEditViewPanel::SaveAttachment(const wxString& location)
{
    const wxString path = gDB ? gDB->ExtractAttachmentToTemp(location) : wxString();
    wxWindow* top = TopWindowOf(m_owner);
    if (path.empty() || path == location)
    {
        ShowNotice(TextOf("EMAIL_ATTACHMENT_SAVE_ERROR"), TextOf("ERROR"), wxOK | wxICON_ERROR, top);
        return wxString();
    }
    const wxFileName source(path);
    const wxString folder = MediaFolderOfKind(GetFileKind(source.GetFullName()));
    // The copy's name is the attachment's safe name; a taken one is not proposed.
    const wxString proposed = FreeFileName(folder, source.GetFullName());
    wxString target;
    {
        ScreenBlurScope blur;
        wxWindow* parent = blur.GetParent() ? blur.GetParent() : top;
        if (gSaveChooser)
            target = gSaveChooser(folder, proposed, source.GetExt());
        else
        {
            wxArrayString masks;
            masks.Add(source.GetExt());
            FileDialog dialog(parent, TextOf("FILE_SAVE"), wxFD_SAVE, 9, folder, masks, folder, proposed);
            if (dialog.ShowModal() == wxID_OK)
                target = dialog.GetPath();
        }
        if (target.empty())
            return wxString();
        // Asked here for the replaced chooser as well as for the dialog. Declining ends the save
        // instead of offering the dialog again.
        if (wxFileName::Exists(target) &&
            !AskYesNo(TextOf("FILE_OVERWRITE_QUESTION"), wxGetApp().GetDisplayName(), wxICON_QUESTION,
                      parent))
            return wxString();
    }
    wxBusyCursor busy;
    std::string bytes;
    bool exists = false;
    // The extracted copy is read whole before the target is touched, so a failed read leaves an
    // existing file as it was. 0644 lets the owner write and others read.
    if (!platform::ReadFileBytes(path, bytes, exists) || !exists ||
        !platform::ReplaceFile(target, bytes.data(), bytes.size(), 0644))
    {
        ShowNotice(TextOf("EMAIL_ATTACHMENT_SAVE_ERROR"), TextOf("ERROR"), wxOK | wxICON_ERROR, top);
        return wxString();
    }
    const wxString targetFolder = wxFileName(target).GetPath(wxPATH_GET_SEPARATOR);
    // Sent only after a successful write, so that listeners can look at the folder again.
    SignalBus::Get().Emit(SIGNAL_MEDIA_FILES_CHANGED, -1, targetFolder);
    return targetFolder;
}

// Changes the text on view only; unlike OnZoom it stores nothing.
void EmailEditViewPanel::OnFontSize(wxCommandEvent& event)
{
    m_fontSize = event.GetInt();
    wxFont font = m_bodyText->GetFont();
    font.SetPointSize(m_fontSize);
    m_bodyText->SetFont(font);
}

// The field is made with wxWANTS_CHARS and so would keep the Tab key. This hook sees the key first
// and moves the focus on, or back with Shift; other keys go their usual way.
void EmailEditViewPanel::OnSubjectCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_TAB)
    {
        event.Skip();
        return;
    }
    m_subjectText->Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
}

// Called by the toolkit with what was typed so far. False says that there is nothing to offer.
bool EmailSubjectsCompleter::Start(const wxString& prefix)
{
    ListSubjects(m_candidates, prefix);
    m_position = 0;
    return !m_candidates.empty();
}

// Hands out one candidate per call; an empty string tells the toolkit that the list has ended.
wxString EmailSubjectsCompleter::GetNext()
{
    return m_position < m_candidates.size() ? m_candidates[m_position++] : wxString();
}

// Keeps text and page at the same zoom and stores the value at once, so that the next viewer
// opened starts with it.
void EmailEditViewPanel::OnZoom(wxCommandEvent& event)
{
    m_zoom = event.GetInt();
    wxGetApp().SetInt(SETTING_EMAIL_VIEW_ZOOM, m_zoom);
    SaveSettingsNow();
    m_fontSize = ZoomFontSize(m_zoom);
    // There may be no view yet; CreateMailWebView then takes the factor from m_zoom.
    if (m_webView)
        m_webView->SetZoomFactor(m_zoom / 100.0f);
    wxFont font = m_bodyText->GetFont();
    font.SetPointSize(m_fontSize);
    m_bodyText->SetFont(font);
}
