/*
 * Shows the stored bookmarks as a clickable column and lets the user open, edit, delete and
 * re-order them. The panel keeps no bookmark data of its own: a click or the context menu turns a
 * row into an id with the list's IdAt, reads the entry by that id and acts on it. After an edit, a
 * delete or a new order the panel reloads its list itself; changes made elsewhere arrive as
 * SIGNAL_BOOKMARKS_CHANGED. The same list class also serves the re-ordering dialog, which gets it
 * from a factory the panel registers.
 */
#include "modules/bookmarkpanel.h"

#include <wx/button.h>
#include <wx/gbsizer.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/app.h"
#include "app/configwriter.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "app/textconv.h"
#include "app/texts.h"
#include "data/db.h"
#include "data/webtables.h"
#include "ui/bitmapbutton.h"
#include "ui/popupmenu.h"
#include "ui/rearrangedialog.h"
#include "ui/screenblur.h"
#include "ui/thumbnailcache.h"

namespace {

// Longest label, in characters, that goes into the context menu's title unshortened; a long page
// title would otherwise stretch the menu.
constexpr size_t kMenuTitleLength = 32;

} // namespace

// ---- the list ----

BookmarkListBox::BookmarkListBox(wxWindow* parent, wxWindowID id, bool rearrangeMode, const wxPoint& pos,
                                 const wxSize& size, long style)
    : DBVlist(parent, id, rearrangeMode, pos, size, style)
{
    // The row source has to be set before Reload below, which fills the list from it.
    SetRows(BookmarkRows());
    m_rowHeight = wxGetApp().ScaleLength(44);
    // The thumbnail cache delivers the page icons to this name.
    SetName(rearrangeMode ? "bookmarkpanel-sort" : "bookmarkpanel");
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    Reload();
}

// Paints one row as a button with the page icon at the left of the label. The icon is asked for
// under this list's name and row number, so that the cache knows where it belongs; until there is
// a usable one the row shows its label alone.
void BookmarkListBox::DrawRow(wxDC& dc, const wxRect& rect, size_t index, const ListedRow& row) const
{
    const BookmarkListRow bookmark = BookmarkListRowOf(row);
    wxBitmap picture;
    if (gThumbnailCache)
        picture = gThumbnailCache->GetSquareThumbnail("bookmark#" + bookmark.url, kPictureSize, true,
                                                      GetName(), static_cast<int>(index));
    const bool hover = m_hoverRow == static_cast<int>(index);
    // In the column a click opens the page and clears the selection; in the re-ordering dialog
    // the selected row is the one the arrows move, so it shows pressed.
    const bool pressed = (m_rearrangeMode && IsSelected(index)) || (hover && wxGetMouseState().LeftIsDown());
    DrawBitmapButton(dc, GetBackgroundColour(), rect, bookmark.label, picture.IsOk() ? &picture : nullptr,
                     BB_LABEL_RIGHT, pressed, hover, false, 2, 4, 2, 2, true, -1);
}

// ---- the edit dialog ----

wxBEGIN_EVENT_TABLE(BookmarkEditDialog, wxDialog)
    EVT_BUTTON(wxID_ANY, BookmarkEditDialog::OnButton)
wxEND_EVENT_TABLE()

BookmarkEditDialog::BookmarkEditDialog(wxWindow* parent, const wxString& url, const wxString& label)
    : wxDialog(parent, wxID_ANY, TextOf("BROWSER_ADD_BOOKMARK_HELP"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog")
{
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                              "panel");
    // Labels stand in column 0 and the fields span columns 1 to 3, so the two buttons in columns 2
    // and 3 line up under the right part of the fields.
    auto* grid = new wxGridBagSizer(4, 4);
    const int flags = wxALIGN_CENTER_VERTICAL | wxALL;
    const wxSize fieldSize(wxGetApp().ScaleLength(250), -1);
    grid->Add(new wxStaticText(panel, wxID_ANY, TextOf("URL")), wxGBPosition(0, 0), wxDefaultSpan, flags, 4);
    m_urlText = new wxTextCtrl(panel, wxID_ANY, url, wxDefaultPosition, fieldSize, 0, wxDefaultValidator, "text");
    grid->Add(m_urlText, wxGBPosition(0, 1), wxGBSpan(1, 3), flags, 4);
    grid->Add(new wxStaticText(panel, wxID_ANY, TextOf("LABEL")), wxGBPosition(1, 0), wxDefaultSpan, flags, 4);
    m_labelText = new wxTextCtrl(panel, wxID_ANY, label, wxDefaultPosition, fieldSize, 0, wxDefaultValidator, "text");
    grid->Add(m_labelText, wxGBPosition(1, 1), wxGBSpan(1, 3), flags, 4);
    auto* apply = new wxButton(panel, wxID_OK, TextOf("APPLY"));
    apply->SetDefault();
    grid->Add(apply, wxGBPosition(2, 2), wxDefaultSpan, flags, 4);
    grid->Add(new wxButton(panel, wxID_CANCEL, TextOf("CANCEL")), wxGBPosition(2, 3), wxDefaultSpan, flags, 4);
    panel->SetSizer(grid);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(outer);
    // The text fields take their true height only once shown: measured again then, so that the
    // buttons below them are not cut off.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        // Skipped so that the dialog's normal show handling still runs.
        event.Skip();
        if (event.IsShown())
            CallAfter([this] {
                // Best sizes are cached by the toolkit: without dropping those of the children and
                // of the panel, Fit would come to the same height as before.
                wxWindow* panel = m_urlText->GetParent();
                for (wxWindow* child : panel->GetChildren())
                    child->InvalidateBestSize();
                panel->InvalidateBestSize();
                Fit();
            });
    });
}

// Still valid after ShowModal has returned, as the text control lives as long as the dialog
// object; callers read both fields then.
wxString BookmarkEditDialog::GetUrl() const
{
    return m_urlText->GetValue();
}

wxString BookmarkEditDialog::GetBookmarkLabel() const
{
    return m_labelText->GetValue();
}

void BookmarkEditDialog::OnButton(wxCommandEvent& event)
{
    // The fields are taken as they are, empty ones too.
    if (event.GetId() == wxID_OK || event.GetId() == wxID_CANCEL)
    {
        SetReturnCode(event.GetId());
        // ShowModal returns the id of the pressed button, which callers compare with wxID_OK.
        EndDialog(event.GetId());
    }
}

// ---- the panel ----

wxBEGIN_EVENT_TABLE(BookmarkPanel, wxPanel)
    EVT_LISTBOX(wxID_ANY, BookmarkPanel::OnOpen)
    EVT_TOOL_RCLICKED(wxID_ANY, BookmarkPanel::OnContextMenu)
wxEND_EVENT_TABLE()

BookmarkPanel::BookmarkPanel(wxWindow* parent, Opener open, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxBORDER_NONE, "panel"), m_open(std::move(open))
{
    // ChangeOrder opens its dialog with the same name, "bookmarks"; the factory then makes a
    // second list in re-arrange mode, separate from the one in this column.
    RegisterRearrangeList("bookmarks", [](wxWindow* p) { return new BookmarkListBox(p, wxID_ANY, true); });
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, TextOf("BROWSER_BOOKMARKS"));
    box->GetStaticBox()->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_list = new BookmarkListBox(box->GetStaticBox(), wxID_ANY, false);
    box->Add(m_list, 1, wxEXPAND);
    // Mouse events do not travel up to parent windows, so the button's release is bound on the
    // list itself.
    m_list->Bind(wxEVT_LEFT_UP, &BookmarkPanel::OnListLeftUp, this);
    SetSizer(box);
    // Connected last: a signal leads to Reload, which needs m_list.
    SignalBus::Get().Connect(SIGNAL_BOOKMARKS_CHANGED, this);
}

BookmarkPanel::~BookmarkPanel()
{
    // Without this the bus would keep a pointer to a destroyed panel.
    SignalBus::Get().Disconnect(this);
}

// Reads the rows again and repaints; the list's own Reload is followed by Refresh so that changed
// labels show at once.
void BookmarkPanel::Reload()
{
    m_list->Reload();
    m_list->Refresh();
}

bool BookmarkPanel::OnSignal(const int& code, int id, const wxString& text)
{
    if (code == SIGNAL_BOOKMARKS_CHANGED)
        Reload();
    return true;
}

void BookmarkPanel::OnOpen(wxCommandEvent& event)
{
    // The entry is read by id rather than taken from the row, so a bookmark removed meanwhile
    // opens nothing. An empty address is possible, since the edit dialog accepts one, and is
    // passed over; an empty m_open would throw when called.
    const int id = m_list->IdAt(m_list->GetFirstSelection());
    BookmarkEntry bookmark;
    if (ReadBookmark(id, bookmark) && !bookmark.url.empty() && m_open)
        m_open(bookmark.url);
    // No selection stays, so the same bookmark can be clicked again.
    m_list->SelectIndex(-1, false);
}

// DrawRow looks at the mouse button while painting, so the row under the pointer must be painted
// once more after the release. The hover row is checked against the item count because the list
// may have become shorter since it was set.
void BookmarkPanel::OnListLeftUp(wxMouseEvent& event)
{
    // The row's pressed look goes with the button.
    if (const int row = m_list->GetHoverRow(); row >= 0 && row < static_cast<int>(m_list->GetItemCount()))
        m_list->RefreshRow(static_cast<size_t>(row));
    event.Skip();
}

void BookmarkPanel::OnContextMenu(wxCommandEvent& event)
{
    // The event's integer is the row that was clicked, not a bookmark id.
    const int id = m_list->IdAt(event.GetInt());
    BookmarkEntry bookmark;
    if (!ReadBookmark(id, bookmark))
    {
        event.Skip();
        return;
    }
    // Both references point into the local entry, which lives until the chosen command has
    // finished.
    const wxString& url = bookmark.url;
    const wxString& label = bookmark.label;
    DLOG("BookmarkPanel::OnContextMenu: %d", id);

    wxMenu menu(EllipsizeText(label, kMenuTitleLength));
    menu.Append(BOOKMARK_EDIT, TextOf("BOOKMARK_EDIT"));
    menu.Append(BOOKMARK_DELETE, TextOf("BOOKMARK_DELETE"));
    menu.Append(BOOKMARK_SET_STARTPAGE, TextOf("BOOKMARK_SET_STARTPAGE"));
    menu.AppendSeparator();
    menu.Append(BOOKMARK_CHANGE_ORDER, TextOf("CHANGE_ORDER"));
    const int chosen = ChooseFromPopupMenu(this, menu);
    switch (chosen)
    {
    case BOOKMARK_EDIT: EditBookmark(id, url, label); break;
    case BOOKMARK_DELETE: DeleteBookmark(id); break;
    case BOOKMARK_SET_STARTPAGE:
        // BrowserController::Home reads this setting at each press, so the new start page counts
        // from the next one.
        wxGetApp().SetString(SETTING_BROWSER_START_PAGE, url, true);
        SaveSettingsNow();
        break;
    case BOOKMARK_CHANGE_ORDER: ChangeOrder(); break;
    default: break;
    }
}

void BookmarkPanel::EditBookmark(int id, const wxString& url, const wxString& label)
{
    // Declared before the dialog because it supplies the dialog's parent; being destroyed in
    // reverse order, the dialog goes first and the blur after it.
    ScreenBlurScope blur;
    BookmarkEditDialog dialog(blur.GetParent(), url, label);
    dialog.Centre(wxBOTH);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Whatever stands in the two fields replaces the old values, so clearing the address leaves a
    // bookmark that OnOpen does not open.
    ChangeBookmark(id, dialog.GetUrl(), dialog.GetBookmarkLabel());
    Reload();
}

// Asks first; any answer but yes leaves the bookmark and the list untouched.
void BookmarkPanel::DeleteBookmark(int id)
{
    if (!AskYesNo(TextOf("BOOKMARK_DELETE_CONFIRM"), wxGetApp().GetDisplayName(), wxSTAY_ON_TOP | gQuestionIcon,
                  GetParent()))
        return;
    RemoveBookmark(id);
    Reload();
}

// The dialog works on its own list, so this column shows the new order only after the Reload that
// follows OK.
void BookmarkPanel::ChangeOrder()
{
    ScreenBlurScope blur;
    RearrangeDbTableDialog dialog(blur.GetParent(), "bookmarks");
    if (dialog.ShowModal() == wxID_OK)
        Reload();
}
