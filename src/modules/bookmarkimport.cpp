/*
 * Finds web shortcuts below a folder and lets the user tick which of them become bookmarks.
 * ScanShortcuts walks the tree with ShortcutCollector, reads each file's address and drops what is
 * not a web address, is already a bookmark or was listed before. The dialog owns the resulting
 * entries; its list box draws them and flips their ticks through a pointer to the same vector.
 * Nothing is stored until OK, which adds the ticked entries and then emits
 * SIGNAL_BOOKMARKS_CHANGED.
 */
#include "modules/bookmarkimport.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include <wx/button.h>
#include <wx/convauto.h>
#include <wx/dc.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/tokenzr.h>
#include <wx/settings.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/signalbus.h"
#include "app/texts.h"
#include "data/webtables.h"
#include "platform/filecopy.h"
#include "platform/files.h"
#include "ui/bitmapcache.h"
#include "ui/editionicon.h"
#include "ui/statictext.h"
#include "ui/thumbnailcache.h"

namespace {

constexpr int kCheckedIcon = 6368;
constexpr int kUncheckedIcon = 6369;
constexpr int kPictureSize = 16;
const char* const kListName = "bookmarkimportpanel";

// Chosen from the file name alone; it decides later which ini group ReadShortcutUrl looks in.
enum class ShortcutKind
{
    None,
    InternetShortcut,
    DesktopEntry
};

ShortcutKind KindOf(const wxString& path)
{
    // Only the part after the last dot counts, in any case, so "News.URL" is an internet shortcut.
    const wxString ext = wxFileName(path).GetExt().Lower();
    if (ext == "url")
        return ShortcutKind::InternetShortcut;
    if (ext == "desktop")
        return ShortcutKind::DesktopEntry;
    return ShortcutKind::None;
}

bool IsWebAddress(const wxString& url)
{
    // Shortcuts can also point to files or other schemes; these two prefixes are the only ones let
    // through.
    const wxString lower = url.Lower();
    return lower.StartsWith("http:") || lower.StartsWith("https:");
}

// Collects the shortcut files below the folder: regular files only, never through a link, and
// each folder once (a folder mounted twice cannot make a loop either).
class ShortcutCollector : public wxDirTraverser
{
public:
    explicit ShortcutCollector(std::vector<wxString>& files) : m_files(files) {}

    wxDirTraverseResult OnFile(const wxString& path) override
    {
        // The name is tested first, so that files of other kinds cost no InspectEntry call.
        if (KindOf(path) == ShortcutKind::None)
            return wxDIR_CONTINUE;
        if (platform::InspectEntry(path).type != platform::ENTRY_FILE)
            return wxDIR_CONTINUE;
        m_files.push_back(path);
        // The limit counts shortcut files found, not entries offered: files later dropped as
        // duplicates or known bookmarks use it up as well. Reaching it ends the whole walk.
        return static_cast<int>(m_files.size()) >= kMaxShortcutFiles ? wxDIR_STOP : wxDIR_CONTINUE;
    }
    wxDirTraverseResult OnDir(const wxString& path) override
    {
        const platform::EntryInfo entry = platform::InspectEntry(path);
        // An inode number is unique only within its device, hence the pair. The insert fails for a
        // folder already visited; wxDIR_IGNORE then skips that folder while the walk goes on.
        if (entry.type != platform::ENTRY_FOLDER || !m_seen.insert({entry.device, entry.inode}).second)
            return wxDIR_IGNORE;
        return wxDIR_CONTINUE;
    }
    // Traverse does not report the folder it starts in to OnDir. Without this call, meeting the
    // start folder again further down would walk it a second time.
    void MarkSeen(const wxString& path)
    {
        const platform::EntryInfo entry = platform::InspectEntry(path);
        m_seen.insert({entry.device, entry.inode});
    }

private:
    std::vector<wxString>& m_files;
    std::set<std::pair<uint64_t, uint64_t>> m_seen;
};

// The file's bytes when it is a regular file of at most kMaxShortcutFileBytes.
bool ReadSmallFile(const wxString& path, std::string& bytes)
{
    // The data is appended piece by piece to what bytes already holds, so the caller passes an
    // empty string. The size is tested before the append: a file of exactly the limit passes, and
    // the piece that would exceed it is refused and the read given up.
    return platform::ReadRegularFile(path, [&bytes](const void* data, size_t length) {
        if (bytes.size() + length > static_cast<size_t>(kMaxShortcutFileBytes))
            return false;
        bytes.append(static_cast<const char*>(data), length);
        return true;
    });
}

// The value of key in [group] of an ini text: the first one, names compared in any case as the
// shortcut files' home system does. Empty when there is none.
wxString IniValue(const wxString& text, const wxString& group, const wxString& key)
{
    wxString current;
    // Both line end characters are delimiters and empty tokens are skipped, so any mix of line
    // ends works.
    wxStringTokenizer lines(text, "\r\n", wxTOKEN_STRTOK);
    while (lines.HasMoreTokens())
    {
        wxString line = lines.GetNextToken().Trim().Trim(false);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[')
        {
            // Lines before the first header leave the group empty and so match no named group. A
            // group that appears twice is searched in both places.
            current = line.Mid(1).BeforeFirst(']').Trim().Trim(false);
            continue;
        }
        // Split at the first equals sign only, as addresses may hold more of them: "URL=a=b" gives
        // the name "URL" and the value "a=b". The whole name must match, so a localized "URL[de]"
        // is not taken for "URL".
        wxString name = line.BeforeFirst('=');
        if (current.CmpNoCase(group) == 0 && line.Find('=') != wxNOT_FOUND &&
            name.Trim().Trim(false).CmpNoCase(key) == 0)
            return line.AfterFirst('=').Trim().Trim(false);
    }
    return wxString();
}

} // namespace

wxString ReadShortcutUrl(const std::string& bytes, bool desktopEntry)
{
    if (bytes.empty())
        return wxString();
    // The whole text at once: a byte order mark picks UTF-8, -16 or -32; without one UTF-8,
    // else Latin-1. (The toolkit's ini stream reader stops at the first NUL of UTF-16.)
    wxLogNull quiet;
    const wxString text(bytes.data(), wxConvAuto(), bytes.size());
    if (!desktopEntry)
        return IniValue(text, "InternetShortcut", "URL");
    // Desktop entries also describe programs and folders; only links carry an address. Unlike the
    // names, this value is compared with its case.
    if (IniValue(text, "Desktop Entry", "Type") != "Link")
        return wxString();
    return IniValue(text, "Desktop Entry", "URL");
}

wxString CleanShortcutName(const wxString& name)
{
    wxString clean;
    clean.reserve(name.length());
    for (wxUniChar c : name)
    {
        const wxUint32 v = c.GetValue();
        // Drops the control characters 0x00 to 0x1F and 0x7F to 0x9F without a replacement, so a
        // tab between "a" and "b" leaves "ab". The no-break space 0xA0 is kept.
        if (v < 0x20 || (v >= 0x7F && v < 0xA0))
            continue;
        clean += c;
    }
    return clean.Trim().Trim(false);
}

std::vector<BookmarkImportEntry> ScanShortcuts(const wxString& folder,
                                               const std::function<bool(const wxString& url)>& isBookmark)
{
    std::vector<BookmarkImportEntry> entries;
    if (folder.empty() || platform::InspectEntry(folder).type != platform::ENTRY_FOLDER)
        return entries;
    wxDir dir(folder);
    if (!dir.IsOpened())
        return entries;
    std::vector<wxString> files;
    ShortcutCollector collector(files);
    // Must come before Traverse, see MarkSeen.
    collector.MarkSeen(folder);
    {
        wxLogNull quiet; // an unreadable sub-folder is passed over
        dir.Traverse(collector, wxString(), wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
    }
    // Directory order is arbitrary; sorting by full path makes the list's order stable and decides
    // which of several files with the same address gives the name. It comes after the file limit,
    // so it does not influence which files were collected.
    std::sort(files.begin(), files.end());
    std::unordered_set<std::string> listed;
    for (const wxString& path : files)
    {
        std::string bytes;
        // A file that cannot be read or is too large is passed over; the scan goes on with the
        // next.
        if (!ReadSmallFile(path, bytes))
            continue;
        const wxString url = ReadShortcutUrl(bytes, KindOf(path) == ShortcutKind::DesktopEntry);
        // The callback may be empty, in which case no address counts as known.
        if (url.empty() || !IsWebAddress(url) || (isBookmark && isBookmark(url)))
            continue;
        // Compared byte by byte: two addresses that differ only in case or in a final slash are
        // both offered.
        if (!listed.insert(std::string(url.utf8_str())).second)
            continue;
        BookmarkImportEntry entry;
        // GetName removes only the last extension: "News.site.url" becomes "News.site".
        entry.name = CleanShortcutName(wxFileName(path).GetName());
        entry.url = url;
        entries.push_back(entry);
    }
    return entries;
}

// ---- the list ----

wxBEGIN_EVENT_TABLE(BookmarkImportListBox, wxVListBox)
    EVT_LEFT_DOWN(BookmarkImportListBox::OnLeftDown)
    // The toolkit turns the second of two quick clicks into a double click only.
    EVT_LEFT_DCLICK(BookmarkImportListBox::OnLeftDown)
    EVT_LEFT_UP(BookmarkImportListBox::OnLeftUp)
    EVT_MOTION(BookmarkImportListBox::OnMouseMove)
    EVT_ENTER_WINDOW(BookmarkImportListBox::OnMouseMove)
    EVT_LEAVE_WINDOW(BookmarkImportListBox::OnMouseMove)
    EVT_COMMAND(wxID_ANY, EVT_THUMBNAIL_READY, BookmarkImportListBox::OnThumbnailReady)
wxEND_EVENT_TABLE()

BookmarkImportListBox::BookmarkImportListBox(wxWindow* parent, std::vector<BookmarkImportEntry>* entries)
    : wxVListBox(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN, kListName),
      m_rowHeight(wxGetApp().ScaleLength(24)), m_entries(entries)
{
    SetFont(parent->GetFont());
    // The row count is taken once, here. The vector has to be filled before the list is made and
    // keep its size afterwards; changing ticks is fine.
    SetItemCount(m_entries ? m_entries->size() : 0);
}

BookmarkImportEntry* BookmarkImportListBox::GetEntry(size_t index) const
{
    // Gives null for an index past the end or a list without entries, which drawing and clicking
    // rely on.
    return m_entries && index < m_entries->size() ? &(*m_entries)[index] : nullptr;
}

void BookmarkImportListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    const BookmarkImportEntry* entry = GetEntry(n);
    if (!entry)
        return;
    wxBitmap picture;
    // May give no bitmap; the row is then drawn without one. The list's name and the row go along
    // with the request, and OnThumbnailReady repaints the row an event names.
    if (gThumbnailCache)
        picture = gThumbnailCache->GetSquareThumbnail("bookmark#" + entry->url, kPictureSize, true, GetName(),
                                                      static_cast<int>(n));
    const lumoraApp& app = wxGetApp();
    // The row under the mouse is grey; others take the edition's colour, or the list's own without
    // an edition.
    const wxColour fill = m_hoverRow == static_cast<int>(n)
                              ? wxColour(192, 192, 192)
                              : (app.GetEdition() ? app.GetEdition()->BackgroundColour() : GetBackgroundColour());
    dc.SetPen(wxPen(fill, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(fill, wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(rect);

    int x = rect.x + 8;
    const wxBitmap* check = gIcons16 ? gIcons16->GetBitmap(entry->ticked ? kCheckedIcon : kUncheckedIcon) : nullptr;
    if (check && check->IsOk())
    {
        dc.DrawBitmap(*check, x, rect.y + (rect.height - check->GetHeight()) / 2, true);
        // Replaces the first offset of 8: a check mark 16 wide puts the picture at 32. Without a
        // check mark the picture starts at 8.
        x = rect.x + check->GetWidth() + 16;
    }
    const int pictureWidth = picture.IsOk() ? picture.GetWidth() : 0;
    if (picture.IsOk())
        dc.DrawBitmap(picture, x, rect.y + (rect.height - picture.GetHeight()) / 2, true);
    // Leaves room for the 8 pixels before the text and 8 after it. In a row 400 wide starting at
    // 0, with check mark and picture 16 wide each, x is 32 and the width 400 - 16 - 32 - 16 = 336;
    // the text runs from 56 to 392. A very narrow row gives 0 instead of a negative width.
    const int width = std::max(0, rect.width - pictureWidth - x - 16);
    const wxString name = wxControl::Ellipsize(entry->name, dc, wxELLIPSIZE_END, width);
    dc.SetTextForeground(GetForegroundColour());
    dc.DrawLabel(name, wxRect(x + pictureWidth + 8, rect.y, width, rect.height), wxALIGN_CENTER_VERTICAL);
}

void BookmarkImportListBox::OnLeftDown(wxMouseEvent& event)
{
    // Acts on the row OnMouseMove last noted, not on the click's own position; -1 means none. The
    // event is not skipped, so the base class does not select the row. As a double click comes
    // here too, two quick clicks flip the tick twice and leave it as it was.
    if (BookmarkImportEntry* entry = m_hoverRow >= 0 ? GetEntry(static_cast<size_t>(m_hoverRow)) : nullptr)
    {
        entry->ticked = !entry->ticked;
        RefreshRow(static_cast<size_t>(m_hoverRow));
    }
}

void BookmarkImportListBox::OnMouseMove(wxMouseEvent& event)
{
    int row = -1;
    // Leaving the window always gives -1, whatever position the event carries. VirtualHitTest also
    // gives -1 below the last row.
    if (event.GetEventType() != wxEVT_LEAVE_WINDOW && wxRect(GetClientSize()).Contains(event.GetPosition()))
        row = VirtualHitTest(event.GetY());
    if (row != m_hoverRow)
    {
        // Both the row left and the row entered need repainting, and only when the row changes, so
        // moving within a row repaints nothing.
        if (m_hoverRow >= 0 && m_hoverRow < static_cast<int>(GetItemCount()))
            RefreshRow(static_cast<size_t>(m_hoverRow));
        if (row >= 0)
            RefreshRow(static_cast<size_t>(row));
        m_hoverRow = row;
    }
    // Lets the base class handle the mouse event as well.
    event.Skip();
}

void BookmarkImportListBox::OnThumbnailReady(wxCommandEvent& event)
{
    const int row = event.GetInt();
    // The event arrives some time after the request, so its row is checked against the present
    // count.
    if (row >= 0 && row < static_cast<int>(GetItemCount()))
        RefreshRow(static_cast<size_t>(row));
}

// ---- the dialog ----

wxBEGIN_EVENT_TABLE(BookmarkImportDialog, wxDialog)
    EVT_BUTTON(wxID_ANY, BookmarkImportDialog::OnButton)
wxEND_EVENT_TABLE()

BookmarkImportDialog::BookmarkImportDialog(wxWindow* parent, const wxSize& size, const wxString& folder)
    : wxDialog(parent, wxID_ANY, TextOf("BOOKMARK_IMPORT_TITLE"), wxDefaultPosition, size,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX, "dialog")
{
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    SetEditionIcon(this);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                              "panel");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new qxStaticText(panel, wxID_ANY, TextOf("BOOKMARK_IMPORT_INFO"), wxDefaultPosition, wxSize(480, -1)),
               0, wxEXPAND | wxALL, 4);

    // Has to precede the list box, which reads the number of entries in its constructor. Addresses
    // already bookmarked are left out here.
    m_entries = ScanShortcuts(folder, [](const wxString& url) { return BookmarkExists(url); });
    DLOG("BookmarkImportDialog: %d shortcuts offered", static_cast<int>(m_entries.size()));
    m_list = new BookmarkImportListBox(panel, &m_entries);
    sizer->Add(m_list, 1, wxEXPAND | wxBOTTOM, 4);

    auto* choose = new wxBoxSizer(wxHORIZONTAL);
    choose->Add(new wxButton(panel, BOOKMARK_IMPORT_SELECT_ALL, TextOf("SELECT_ALL")), 0, wxEXPAND | wxLEFT | wxRIGHT,
                4);
    choose->Add(new wxButton(panel, BOOKMARK_IMPORT_SELECT_NONE, TextOf("SELECT_NONE")), 0,
                wxEXPAND | wxLEFT | wxRIGHT, 4);
    choose->AddStretchSpacer();
    sizer->Add(choose, 0, wxEXPAND | wxBOTTOM, 4);
    sizer->AddSpacer(16);

    auto* end = new wxBoxSizer(wxHORIZONTAL);
    end->AddStretchSpacer();
    end->Add(new wxButton(panel, wxID_CANCEL, TextOf("CANCEL")), 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    end->Add(new wxButton(panel, wxID_OK, TextOf("CONTINUE")), 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    sizer->Add(end, 0, wxEXPAND | wxBOTTOM, 4);
    panel->SetSizer(sizer);
    Centre(wxBOTH);
}

void BookmarkImportDialog::Finish(int code)
{
    // EndDialog merely hides a dialog that is not shown modally, without storing the code, so it
    // is set first.
    SetReturnCode(code);
    EndDialog(code);
}

void BookmarkImportDialog::SelectAll(bool ticked)
{
    // Changes the entries directly; the list shows the new ticks once repainted.
    for (BookmarkImportEntry& entry : m_entries)
        entry.ticked = ticked;
    m_list->Refresh();
}

void BookmarkImportDialog::OnButton(wxCommandEvent& event)
{
    // Receives the clicks of all four buttons. The event is not skipped, so the toolkit's own
    // handling of OK and Cancel does not run and Finish alone closes the dialog.
    switch (event.GetId())
    {
    case BOOKMARK_IMPORT_SELECT_ALL: SelectAll(true); break;
    case BOOKMARK_IMPORT_SELECT_NONE: SelectAll(false); break;
    case wxID_OK:
        // The bookmarks are added before the signal, so that receivers reloading on it find them;
        // one signal covers the whole batch.
        for (const BookmarkImportEntry& entry : m_entries)
            if (entry.ticked)
                AddBookmark(entry.url, entry.name, entry.name);
        // Also with nothing ticked: the bookmark column reloads either way.
        SignalBus::Get().Emit(SIGNAL_BOOKMARKS_CHANGED, -1, wxString());
        Finish(wxID_OK);
        break;
    // Ticks are simply dropped with the dialog; no bookmark is added and no signal sent.
    case wxID_CANCEL: Finish(wxID_CANCEL); break;
    default: break;
    }
}
