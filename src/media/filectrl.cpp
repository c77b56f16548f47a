/*
 * Lists files from two sources, folders on disk and attachments in the database, and lets the user
 * browse, pick, delete and rename. FileCtrl owns the entries and the current folder; FileListBox
 * holds a pointer to the same vector and draws and hit-tests it by row number. ReadDir is where
 * the list is refilled: it clears, reads the chosen source, sorts, sets the item count and
 * restores selection and scrolling. A selection reaches FileCtrl::OnListBox, which enters a folder
 * or notes the file name. Row numbers and entry references hold only until the next ReadDir.
 */
#include "media/filectrl.h"
#include "app/appaccess.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include "app/app.h"
#include "app/datetexts.h"
#include "app/fileutils.h"
#include "app/notice.h"
#include "app/resources.h"
#include "app/sysutils.h"
#include "app/texts.h"
#include "app/virtualroots.h"
#include "data/blobs.h"
#include "data/crcfill.h"
#include "data/db.h"
#include "data/mailtables.h"
#include "data/mediatables.h"
#include "platform/files.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/popupmenu.h"
#include "ui/thumbnailcache.h"

namespace fs = std::filesystem;

// Followed by the attachment's id, a slash and its name, as in "dbfs:attachments/12/plan.pdf". The
// bare prefix is also recognised as a current folder that has no parent.
const char* const kAttachmentPathPrefix = "dbfs:attachments/";

namespace {

// Each placeholder stands with the text key of the name shown for it. One that ExpandVirtualRoots
// gives back unchanged is taken as not registered and skipped.
const char* const kRootPlaceholders[][2] = {
    {"$$$AUDIODIR$$$", "MEDIA_AUDIO"},   {"$$$IMAGEDIR$$$", "MEDIA_PICTURES"}, {"$$$LETTERDIR$$$", "MEDIA_LETTERS"},
    {"$$$OTHERDIR$$$", "MEDIA_OTHERS"}, {"$$$VIDEODIR$$$", "MEDIA_MOVIES"},
};

fs::path ToPath(const wxString& path)
{
    wxString p = path;
    // With a trailing separator the system would follow a link to a folder, while IsLink and the
    // removal need the link itself. A lone "/" stays, as stripping it would leave an empty path.
    if (p.length() > 1)
        StripTrailingSeparator(p);
    return fs::path(p.utf8_string());
}

wxString FromPath(const fs::path& path)
{
    return wxString::FromUTF8(path.string());
}

// The real location with links resolved; empty when it does not exist.
wxString RealPath(const wxString& path)
{
    std::error_code ec;
    const fs::path real = fs::canonical(ToPath(path), ec);
    if (ec)
        return wxString();
    wxString out = FromPath(real);
    // Lets the prefix test in IsRealPathInMediaFolders compare whole folder names: "/m/audio2/"
    // does not start with "/m/audio/".
    AppendPathSeparator(out);
    return out;
}

bool IsLink(const wxString& path)
{
    std::error_code ec;
    // When the path cannot be examined the answer is false, so it is treated as no link.
    return fs::is_symlink(ToPath(path), ec);
}

// The folder an entry lies in, with a trailing separator.
wxString ParentFolderOf(const wxString& path)
{
    // Stripped first, so that "/a/b/" is taken as the entry b lying in "/a/".
    wxString p = path;
    StripTrailingSeparator(p);
    return GetDirOfPath(p) + "/";
}

// A row of the 32-pixel set's icons: the icon inside the face, which lies 2 pixels inside the
// row and draws a frame of 2 at its edges.
int IconRowHeight()
{
    // The 8 are 2 + 2 pixels above and below the icon: an icon of 32 needs a row of 40. Without
    // the icon set only the scaled 32 counts.
    const int icon = gIcons32 && gIcons32->GetBitmap(6393) ? gIcons32->GetBitmap(6393)->GetHeight() : 0;
    return std::max(ScaledLength(32), icon + 8);
}

wxString DisplayName()
{
    return wxGetApp().GetDisplayName();
}

// Forgets every regular file below folder (links not followed), then removes the folder.
bool RemoveFolderAndForget(const wxString& folder)
{
    std::error_code ec;
    const fs::path root = ToPath(folder);
    // The records go first, because the walk needs the files still in place to find their paths.
    // An error ends the walk, but the removal below is tried all the same.
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
    {
        // An error code of its own, so that one entry whose type cannot be read does not end the
        // loop, which runs on ec. The type test follows links, hence the separate question whether
        // the entry is one.
        std::error_code typeError;
        if (it->is_regular_file(typeError) && !it->is_symlink(typeError))
            DeleteKnownFile(FromPath(it->path()));
    }
    ec.clear();
    fs::remove_all(root, ec);
    return !ec;
}

// Whether the folder holds anything at all, hidden entries included; -1 when it cannot be opened.
int FolderHasEntries(const wxString& folder)
{
    std::error_code ec;
    // Opening the iterator already moves it to the first entry, so a large folder is not read
    // through; an empty one gives the end iterator at once.
    fs::directory_iterator it(ToPath(folder), ec);
    if (ec)
        return -1;
    return it != fs::directory_iterator() ? 1 : 0;
}

} // namespace

// Removes one file (a link itself, never its target) and forgets it as imported once it is
// gone.
bool RemoveMediaFile(const wxString& path)
{
    const bool link = IsLink(path);
    // Asked before the record is deleted, since afterwards nothing would tell whether a failed
    // removal has to put it back. For a link the records are neither asked nor changed.
    const bool known = !link && IsKnownFile(path);
    if (!link)
        DeleteKnownFile(path);
    std::error_code ec;
    // remove also returns false, without an error, when nothing was there; that counts as not
    // removed.
    const bool removed = fs::remove(ToPath(path), ec) && !ec;
    if (!removed && known)
        AddKnownFile(path);
    return removed;
}

// ---- pure helpers ----

FileCtrlEntry::FileCtrlEntry(const wxString& p, const wxString& n, bool isFolder, int id, const wxDateTime& t)
    : path(p), name(n), folder(isFolder), fromDatabase(id != -1), attachmentId(id), m_time(t)
{
}

// Reads the time on the first call and keeps it, so listing a large folder costs no disk access
// per file. Database entries keep the time they were created with.
const wxDateTime& FileCtrlEntry::GetTime() const
{
    if (!m_timeRead && !m_time.IsValid() && !fromDatabase)
    {
        wxLogNull quiet;
        wxString plain = path;
        if (folder)
            StripTrailingSeparator(plain);
        const time_t modified = wxFileModificationTime(plain);
        // A failed query leaves the time invalid, and the tooltip then goes without it.
        if (modified > 0)
            m_time = wxDateTime(modified);
    }
    // Set after a failure too, so that a file without a readable time is not asked for again at
    // each hover.
    m_timeRead = true;
    return m_time;
}

// Folders come first, then names regardless of case: the files "b.txt" and "A.txt" and the folder
// "Music" end up as Music, A.txt, b.txt. SelectNext relies on the folders standing first.
void SortFileEntries(qxFileList& entries)
{
    // Each name is folded once: a case-blind comparison of every pair would look up the case
    // of each character again, N log N times.
    struct Key
    {
        bool folder;
        wxString name;
        size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        keys.push_back({entries[i]->folder, entries[i]->name.Lower(), i});
    // Stable, so names that differ only in case keep the order in which they were read.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.folder != b.folder)
            return a.folder;
        return a.name.compare(b.name) < 0;
    });
    qxFileList sorted;
    sorted.reserve(entries.size());
    // Each index occurs once among the keys, so each entry is moved exactly once.
    for (const Key& key : keys)
        sorted.push_back(std::move(entries[key.index]));
    // Only the contents are exchanged; the vector object that FileListBox points to stays the
    // same.
    entries.swap(sorted);
}

// Masks are extensions in lower case without the dot, or "*". "scan.tar.GZ" is tested as "gz", and
// a name without a dot is compared whole. An empty list of masks matches nothing.
bool FileNameMatchesMask(const wxString& name, const wxArrayString& masks)
{
    const int dot = name.Find('.', true);
    const wxString ext = (dot == wxNOT_FOUND ? name : name.Mid(dot + 1)).Lower();
    for (const wxString& mask : masks)
        if (mask == "*" || mask == ext)
            return true;
    return false;
}

wxString DisplayFileName(const wxString& name)
{
    // Also without what makes a name look like another ("invoice<RLO>txt.desktop").
    return ShownFileName(name);
}

wxString CleanNewFileName(const wxString& text)
{
    wxString name = text;
    ReplaceForbiddenFileNameChars(name, ' ');
    // "." and ".." name the folder itself and its parent, so they are no names for an entry.
    // RenameRow takes the empty result as invalid.
    if (name.empty() || name == "." || name == "..")
        return wxString();
    return name;
}

// Both sides are compared with their links resolved: a folder reached through a link counts by its
// real place, and a media folder that is itself a link still matches.
bool IsRealPathInMediaFolders(const wxString& folder)
{
    const wxString real = RealPath(ExpandVirtualRoots(folder));
    if (real.empty())
        return false;
    for (const auto& root : kRootPlaceholders)
    {
        const wxString expanded = ExpandVirtualRoots(root[0]);
        if (expanded == root[0])
            continue;
        const wxString rootReal = RealPath(expanded);
        // The test for empty is needed because any path starts with an empty string, so one media
        // folder missing on disk would let all paths pass.
        if (!rootReal.empty() && real.StartsWith(rootReal))
            return true;
    }
    return false;
}

// ---- FileListBox ----

wxBEGIN_EVENT_TABLE(FileListBox, wxVListBox)
    EVT_RIGHT_UP(FileListBox::OnRightUp)
    EVT_MOTION(FileListBox::OnMouse)
    EVT_ENTER_WINDOW(FileListBox::OnMouse)
    EVT_LEAVE_WINDOW(FileListBox::OnMouse)
    EVT_COMMAND(wxID_ANY, EVT_THUMBNAIL_READY, FileListBox::OnThumbnailReady)
wxEND_EVENT_TABLE()

FileListBox::FileListBox(FileCtrl* owner, wxWindow* parent, int id, qxFileList* entries)
    : wxVListBox(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                 wxString::Format("filelistbox_%04d", static_cast<int>(wxNewId()))),
      m_rowHeight(IconRowHeight()), m_pictureRowHeight(ScaledLength(48)), m_owner(owner), m_entries(entries)
{
    SetBackgroundColour(GetInheritedBackgroundColour(owner));
    UpdateIconSize();
}

// Takes the largest size that leaves 12 pixels of the row free, else 16: a row of 44 gives 32, a
// row of 40 gives 16.
void FileListBox::UpdateIconSize()
{
    m_iconSize = 16;
    for (int size : {64, 48, 32})
        if (size <= m_rowHeight - 12)
        {
            m_iconSize = size;
            break;
        }
}

// A row out of range clears the selection, which is never announced.
void FileListBox::SelectRow(int row, bool notify)
{
    if (row < 0 || row >= static_cast<int>(GetItemCount()))
        row = wxNOT_FOUND;
    SetSelection(row);
    if (notify && row != wxNOT_FOUND)
    {
        // Setting the selection by code sends no event, so one is made here. It is handled before
        // SelectRow returns, and for a folder that means the entries have been replaced by then.
        wxCommandEvent event(wxEVT_LISTBOX, GetId());
        event.SetEventObject(this);
        event.SetInt(row);
        m_owner->GetEventHandler()->ProcessEvent(event);
    }
}

// From the clearing in ReadDir until its SetItemCount the box still counts the old rows, so n is
// checked against the vector.
wxCoord FileListBox::OnMeasureItem(size_t n) const
{
    if (n < m_entries->size() && (*m_entries)[n]->kind == FILEKIND_PICTURE)
        return m_pictureRowHeight;
    return m_rowHeight;
}

wxBitmap FileListBox::IconFor(const FileCtrlEntry& entry) const
{
    if (entry.folder)
        return *gIcons32->GetBitmap(6393);
    switch (entry.kind)
    {
    case FILEKIND_PICTURE: return *gIcons32->GetBitmap(6304);
    case FILEKIND_VIDEO: return *gIcons32->GetBitmap(6306);
    case FILEKIND_AUDIO: return *gIcons32->GetBitmap(6305);
    default: break;
    }
    // The theme's icons by extension, asked for once per extension and size.
    static std::map<wxString, wxBitmap> cache;
    // The size is part of the key, for example "32:pdf", because boxes with other row heights
    // share this cache.
    const wxString key = wxString::Format("%d:", m_iconSize) + GetFileExtension(entry.name).Lower();
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, GetFileIcon(entry.name, m_iconSize, nullptr)).first;
    // An invalid icon is cached as well, so the theme is not asked again for it; the general file
    // icon stands in.
    return it->second.IsOk() ? it->second : *gIcons32->GetBitmap(6383);
}

void FileListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    if (n >= m_entries->size())
        return;
    const FileCtrlEntry& entry = *(*m_entries)[n];
    wxBitmap bitmap;
    if (entry.kind == FILEKIND_PICTURE && !entry.folder && gThumbnailCache)
    {
        // The row number goes along with the request; OnThumbnailReady takes a row from its event
        // and redraws only that one. Until then the general picture icon is drawn.
        bitmap = gThumbnailCache->GetSquareThumbnail(entry.path, m_pictureRowHeight - ScaledLength(12), true, GetName(),
                                                     static_cast<int>(n));
        if (!bitmap.IsOk())
            bitmap = *gIcons32->GetBitmap(6304);
    }
    else
        bitmap = IconFor(entry);
    DrawBitmapButton(dc, GetBackgroundColour(), rect, DisplayFileName(entry.name), &bitmap, BB_LABEL_RIGHT,
                     IsSelected(n), static_cast<int>(n) == m_hoverRow, false, 2, 4, 2, 2, true, -1);
}

void FileListBox::OnMouse(wxMouseEvent& event)
{
    int row = -1;
    if (!event.Leaving() && GetClientRect().Contains(event.GetPosition()))
        row = VirtualHitTest(event.GetPosition().y);
    // Motion events come in great numbers; only a change of row repaints and sets the tooltip.
    if (row != m_hoverRow)
    {
        const int old = m_hoverRow;
        m_hoverRow = row;
        // The list may have become shorter since the old row was noted.
        if (old >= 0 && old < static_cast<int>(GetItemCount()))
            RefreshRow(old);
        if (row >= 0)
            RefreshRow(row);
        wxString tip;
        if (row >= 0 && row < static_cast<int>(m_entries->size()) && !(*m_entries)[row]->folder)
        {
            const FileCtrlEntry& entry = *(*m_entries)[row];
            tip = DisplayFileName(entry.name);
            if (entry.GetTime().IsValid())
                tip += entry.GetTime().Format("\n%c");
        }
        // Over a folder or outside the rows the tip is empty, which removes the one shown before.
        SetToolTip(tip);
    }
    event.Skip();
}

// Decides whether a row may be deleted or renamed. DeleteRow and RenameRow ask again, because a
// menu or dialog has run in between and the list may have changed meanwhile.
bool FileListBox::HasMenu(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_entries->size()))
        return false;
    const FileCtrlEntry& entry = *(*m_entries)[row];
    if (entry.fromDatabase || entry.rootRow || m_owner->GetSource() != FILESOURCE_DISK)
        return false;
    // The media folders themselves get no menu, only what lies below them.
    if (IsVirtualRootFolder(entry.path) || !IsInVirtualRoot(entry.path))
        return false;
    // The entry's own folder must really be inside the media folders: a link is judged by
    // where it lies, not by where it points.
    return IsRealPathInMediaFolders(ParentFolderOf(entry.path));
}

void FileListBox::OnRightUp(wxMouseEvent& event)
{
    // Kept in a local, since the mouse goes on moving m_hoverRow while the menu is open.
    const int row = m_hoverRow;
    if (HasMenu(row))
    {
        wxMenu menu(DisplayFileName((*m_entries)[row]->name));
        menu.Append(ID_FILECTRL_DELETE, TextOf("FILE_DELETE"));
        menu.Append(ID_FILECTRL_RENAME, TextOf("FILE_RENAME"));
        const int chosen = ChooseFromPopupMenu(this, menu, event.GetPosition());
        if (chosen == ID_FILECTRL_DELETE)
            DeleteRow(row);
        else if (chosen == ID_FILECTRL_RENAME)
        {
            wxTextEntryDialog dialog(nullptr, TextOf("FILE_RENAME_MSG"), DisplayName(),
                                     DisplayFileName((*m_entries)[row]->name), wxOK | wxCANCEL | wxCENTRE);
            if (dialog.ShowModal() == wxID_OK && !dialog.GetValue().empty())
                RenameRow(row, dialog.GetValue());
        }
    }
    event.Skip();
}

void FileListBox::DeleteRow(int row)
{
    if (!HasMenu(row))
        return;
    const FileCtrlEntry& entry = *(*m_entries)[row];
    // Copied, because the question runs an event loop, and a ReadDir in that time would destroy
    // the entry.
    const wxString path = entry.path;
    const long style = gQuestionIcon | wxSTAY_ON_TOP;
    // A link to a folder takes the other branch: only the link is removed and the target keeps its
    // contents.
    if (entry.folder && !IsLink(path))
    {
        const int has = FolderHasEntries(path);
        if (has < 0)
            return;
        // An empty folder goes without a question; one that cannot be opened was left alone above.
        if (has > 0 && !AskYesNo(TextOf("FILE_DELETE_NON_EMPTY_DIR"), DisplayName(), style))
            return;
        {
            wxBusyCursor busy;
            RemoveFolderAndForget(path);
        }
    }
    else
    {
        if (!AskYesNo(TextOf("FILE_DELETE_FILE"), DisplayName(), style))
            return;
        RemoveMediaFile(path);
    }
    // Done whether or not the removal worked, so that the list shows what the disk holds.
    m_owner->ReadDir(false, true);
}

void FileListBox::RenameRow(int row, const wxString& newName)
{
    if (!HasMenu(row))
        return;
    const FileCtrlEntry& entry = *(*m_entries)[row];
    const wxString name = CleanNewFileName(newName);
    if (name.empty())
    {
        ShowNotice(TextOf("FILE_RENAME_INVALID"), DisplayName(), wxOK | wxICON_ERROR | wxSTAY_ON_TOP);
        return;
    }
    // Both paths are compared without a trailing separator: renaming the folder "/m/a/" to "b"
    // goes from "/m/a" to "/m/b", and an unchanged name ends here.
    wxString from = entry.path;
    StripTrailingSeparator(from);
    const wxString to = ParentFolderOf(from) + name;
    if (to == from)
        return;
    const int result = platform::RenameNoReplace(from, to);
    if (result == platform::RENAME_TARGET_EXISTS)
        ShowNotice(TextOf("FILE_RENAME_EXISTS"), DisplayName(), wxOK | wxICON_ERROR | wxSTAY_ON_TOP);
    m_owner->ReadDir(false, true);
}

void FileListBox::OnThumbnailReady(wxCommandEvent& event)
{
    // The list may have been read anew since the request, so the row is checked; at worst another
    // row is redrawn.
    const int row = event.GetInt();
    if (row >= 0 && row < static_cast<int>(GetItemCount()))
        RefreshRow(row);
}

// ---- FileCtrl ----

wxBEGIN_EVENT_TABLE(FileCtrl, wxPanel)
    EVT_BUTTON(ID_FILECTRL_DIRUP, FileCtrl::OnButton)
    EVT_BUTTON(ID_FILECTRL_SOURCE_DISK, FileCtrl::OnButton)
    EVT_BUTTON(ID_FILECTRL_SOURCE_ATTACHMENTS, FileCtrl::OnButton)
    EVT_LISTBOX(wxID_ANY, FileCtrl::OnListBox)
wxEND_EVENT_TABLE()

FileCtrl::FileCtrl(wxWindow* parent, int listId, const wxString& caption, int flags, const wxString& root,
                   const wxString& startFolder, const wxString& fileName, const wxArrayString& masks,
                   const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, wxID_ANY, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"), m_root(root),
      m_fileName(fileName), m_masks(masks)
{
    // GetParentDir tests against m_root by prefix; the separator keeps "/m/audio2/" from passing
    // for a folder below "/m/audio".
    AppendPathSeparator(m_root);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, caption);
    wxWindow* boxWindow = box->GetStaticBox();
    if (flags & FCF_SOURCE_BUTTONS)
    {
        // A fresh id, so that the radio buttons of two FileCtrls in one window do not form one
        // group.
        const int group = static_cast<int>(wxNewId());
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* disk = new bitmapRadioButton(boxWindow, ID_FILECTRL_SOURCE_DISK, group, gIcons32->GetBitmap(6381),
                                           TextOf("FC_SOURCE_HD"), TextOf("FC_SOURCE_HD_HELP"), -1, ScaledLength(44),
                                           BB_LABEL_RIGHT | BB_CHECKED);
        auto* mail = new bitmapRadioButton(boxWindow, ID_FILECTRL_SOURCE_ATTACHMENTS, group,
                                           gIcons32->GetBitmap(6382), TextOf("FC_SOURCE_DB"),
                                           TextOf("FC_SOURCE_DB_HELP"), -1, ScaledLength(44), BB_LABEL_RIGHT);
        row->Add(disk, 1, wxEXPAND | wxALL, 4);
        row->Add(mail, 1, wxEXPAND | wxALL, 4);
        box->Add(row, 0, wxEXPAND | wxALL, 4);
        // Wide enough for both labels in full.
        const int needed = disk->GetBestSize().x + mail->GetBestSize().x + 40;
        if (needed > size.x)
            SetMinSize(wxSize(needed, size.y));
    }
    if (flags & FCF_PATH_ROW)
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(boxWindow, wxID_ANY, TextOf("FC_CURRENT_PATH")), 0, wxEXPAND | wxRIGHT, 4);
        m_pathText = new wxStaticText(boxWindow, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                      wxST_ELLIPSIZE_START);
        row->Add(m_pathText, 1, wxEXPAND);
        box->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);
    }
    if (flags & FCF_FILE_ROW)
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(boxWindow, wxID_ANY, TextOf("FC_CURRENT_FILE")), 0, wxEXPAND | wxRIGHT, 4);
        m_fileText = new wxStaticText(boxWindow, wxID_ANY, wxString());
        row->Add(m_fileText, 1, wxEXPAND);
        box->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);
    }
    m_dirUp = new wxButton(boxWindow, ID_FILECTRL_DIRUP, TextOf("FILECTRL_DIRUP"), wxDefaultPosition,
                           wxSize(-1, wxGetApp().ScaleByDisplayDpi(32)), wxBU_LEFT);
    m_dirUp->SetFont(wxGetApp().m_boldFont.IsOk() ? wxGetApp().m_boldFont : GetFont().Bold());
    const wxBitmap up = LoadResourceBitmap("go_up_png");
    m_dirUp->SetBitmap(up, wxLEFT);
    // Never lower than the icon with the button's own frame around it.
    m_dirUp->SetMinSize(wxSize(-1, std::max(wxGetApp().ScaleByDisplayDpi(32), up.GetHeight() + 16)));
    box->Add(m_dirUp, 0, wxEXPAND | wxALL, 4);
    m_list = new FileListBox(this, boxWindow, listId, &m_entries);
    box->Add(m_list, 1, wxEXPAND | wxALL, 4);
    SetSizer(box);

    // Needs m_dirUp, and ReadDir needs m_list, so both come after the widgets. The folder is set
    // without a reload and the list is then read once.
    SetDirectory(startFolder, false, false);
    UpdateLabels();
    ReadDir(false, false);
    SignalBus::Get().Connect(SIGNAL_ATTACHMENT_CRCS_FILLED, this);
}

FileCtrl::~FileCtrl()
{
    // First: the filling thread may be calling OnSignal right now.
    SignalBus::Get().Disconnect(this);
}

// A media folder's placeholder is judged by where it really lies, and the root view is always
// open. A plain path has to pass twice: by its text and by its real place, which stops a link that
// leads out.
bool FileCtrl::CanEnter(const wxString& folder) const
{
    if (IsVirtualPath(folder) && !IsRootDirMarker(folder))
        return IsRealPathInMediaFolders(ExpandVirtualRoots(folder));
    if (IsRootDirMarker(folder))
        return true;
    return IsInVirtualRoot(folder) && IsRealPathInMediaFolders(folder);
}

void FileCtrl::SetDirectory(const wxString& folder, bool reload, bool notify)
{
    m_currentFolder = folder;
    if (!IsVirtualPath(m_currentFolder) && !CanEnter(m_currentFolder))
        m_currentFolder = m_root;
    // Comes after the fallback, so that a placeholder in m_root is expanded too.
    if (IsVirtualPath(m_currentFolder) && !IsRootDirMarker(m_currentFolder))
        m_currentFolder = ExpandVirtualRoots(m_currentFolder);
    // ReadDisk joins folder and name without a separator of its own and relies on this one.
    if (!IsVirtualPath(m_currentFolder))
        AppendPathSeparator(m_currentFolder);
    if (IsRootDirMarker(m_currentFolder))
        m_currentFolder = kRootDirMarker;
    m_dirUp->Enable(GetParentDir(nullptr));
    if (reload)
    {
        ReadDir(false, false);
        UpdateLabels();
    }
    if (notify)
    {
        auto* event = new wxFileCtrlEvent(wxEVT_FILECTRL_FOLDERCHANGED, this, GetId());
        // Carries the folder as it was asked for; after a fallback or an expansion m_currentFolder
        // differs from it.
        event->SetDirectory(folder);
        // Queued, so the listeners run once the present handler is through. The queue takes
        // ownership of the event.
        GetParent()->GetEventHandler()->QueueEvent(event);
    }
}

void FileCtrl::SetRootAndDirectory(const wxString& root, const wxString& folder, bool reload, bool notify)
{
    // Set first, because SetDirectory falls back to the root and checks the way up against it.
    m_root = root;
    SetDirectory(folder, reload, notify);
}

void FileCtrl::SetMasks(const wxArrayString& masks, bool reload)
{
    m_masks = masks;
    if (reload)
        ReadDir(false, false);
}

void FileCtrl::SetSource(FileSource source)
{
    m_source = source;
    // A click checks the button by itself; a source set by code has to be shown on it.
    CheckBitmapButton(this, source == FILESOURCE_DISK ? ID_FILECTRL_SOURCE_DISK : ID_FILECTRL_SOURCE_ATTACHMENTS,
                      false);
    ReadDir(false, false);
    UpdateLabels();
}

void FileCtrl::ReadRootView()
{
    for (const auto& root : kRootPlaceholders)
    {
        wxString folder = ExpandVirtualRoots(root[0]);
        if (folder == root[0])
            continue; // not registered
        AppendPathSeparator(folder);
        auto entry = std::make_unique<FileCtrlEntry>(folder, TextOf(root[1]), true, -1, wxDateTime());
        entry->kind = FILEKIND_FOLDER;
        // Takes delete and rename away from the row, whose name is a translated text and not the
        // folder's own.
        entry->rootRow = true;
        m_entries.push_back(std::move(entry));
    }
}

void FileCtrl::ReadDisk()
{
    // The folder listing alone says what most entries are; only links (and file systems that
    // do not tell) cost a look at the disk. Times are read when a row shows its tooltip.
    const wxString folder = m_currentFolder;
    platform::ListFolder(folder, [&](const platform::FolderEntry& found) {
        // Hidden entries are left out. The masks apply to files only; otherwise folders would
        // vanish and could not be entered.
        if (found.name.StartsWith(wxS(".")) || (!found.folder && !MatchesMask(found.name)))
            return;
        wxString path = folder + found.name;
        if (found.folder)
            path += wxS('/');
        auto entry = std::make_unique<FileCtrlEntry>(path, found.name, found.folder, -1, wxDateTime());
        entry->kind = found.folder ? FILEKIND_FOLDER : GetFileKindOfName(found.name);
        m_entries.push_back(std::move(entry));
    });
}

void FileCtrl::ReadAttachments()
{
    std::set<wxString> seen;
    bool missing = false;
    for (const ListedAttachment& a : ListVisibleAttachments())
    {
        // Noted before the mask is tested, so an attachment that is not shown can also start the
        // filling.
        missing = missing || a.crc.empty();
        // Equal contents are listed once, by checksum. The mask comes first on purpose: if "a.bak"
        // and "a.pdf" share a checksum and only pdf is wanted, the first must not mark it as seen
        // and so hide the second.
        if (!MatchesMask(a.fileName) || (!a.crc.empty() && !seen.insert(a.crc).second))
            continue;
        const wxString path = wxString::Format("%s%d/%s", kAttachmentPathPrefix, a.id, a.fileName);
        auto entry = std::make_unique<FileCtrlEntry>(path, a.fileName, false, a.id, a.created);
        entry->kind = GetFileKindOfName(a.fileName);
        m_entries.push_back(std::move(entry));
    }
    // Rows of earlier versions are listed as they are until their checksums are in.
    if (missing)
        StartAttachmentCrcFill();
}

bool FileCtrl::OnSignal(const int& code, int, const wxString&)
{
    // On the filling thread: the list is read again on the GUI thread.
    if (code == SIGNAL_ATTACHMENT_CRCS_FILLED)
        CallAfter([this] {
            // Tested when the call runs and not when the signal arrives, as the user may have gone
            // back to the disk by then.
            if (m_source == FILESOURCE_ATTACHMENTS)
                ReadDir(true, true);
        });
    return true;
}

void FileCtrl::ReadDir(bool keepSelection, bool keepScroll)
{
    wxLogNull quiet;
    const int oldRow = m_list->GetSelection();
    // The path is copied before the entries are cleared, since the row number alone cannot find
    // the entry again.
    const wxString oldPath = oldRow >= 0 && oldRow < static_cast<int>(m_entries.size()) ? m_entries[oldRow]->path
                                                                                         : wxString();
    const int oldTop = static_cast<int>(m_list->GetVisibleRowsBegin());
    // Selection and hover are dropped before the entries go, so that no old row number is applied
    // to the new list.
    m_list->SetSelection(wxNOT_FOUND);
    m_list->m_hoverRow = -1;
    m_entries.clear();
    if (m_source == FILESOURCE_ATTACHMENTS)
        ReadAttachments();
    else if (IsRootDirMarker(m_currentFolder))
        ReadRootView();
    else
        ReadDisk();
    SortFileEntries(m_entries);
    const int count = static_cast<int>(m_entries.size());
    m_list->SetItemCount(count);

    if (keepSelection && !oldPath.empty())
    {
        // The same entry stays selected quietly; only when it has gone does the row that took
        // its place get selected and announced, and only a file: a reload never enters a folder.
        auto same = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->path == oldPath; });
        if (same != m_entries.end())
            m_list->SelectRow(static_cast<int>(same - m_entries.begin()), false);
        else if (oldRow < count && !m_entries[oldRow]->folder)
            m_list->SelectRow(oldRow, true);
    }
    // When the list has become shorter than the old first row, it starts at the top.
    m_list->ScrollToRow(keepScroll && oldTop < count ? oldTop : 0);
    m_list->Refresh();
}

wxString FileCtrl::GetPathLabel() const
{
    if (m_source == FILESOURCE_ATTACHMENTS || m_currentFolder == kAttachmentPathPrefix)
        return TextOf("FC_SOURCE_DB");
    if (IsRootDirMarker(m_currentFolder))
        return "/";
    return DisplayFileName(GetVirtualDisplayPath(m_currentFolder));
}

void FileCtrl::UpdateLabels()
{
    if (m_pathText)
    {
        m_pathText->SetLabel(GetPathLabel());
        Layout();
    }
    if (m_fileText)
    {
        m_fileText->SetLabel(DisplayFileName(m_fileName));
        Layout();
    }
    // Repeated here because switching the source changes the answer without passing through
    // SetDirectory.
    m_dirUp->Enable(GetParentDir(nullptr));
}

// Tells whether there is a way up and, if parent is given, where it leads; parent stays untouched
// when there is none. With a null pointer it only decides whether the button is enabled.
bool FileCtrl::GetParentDir(wxString* parent) const
{
    if (m_source == FILESOURCE_ATTACHMENTS || m_currentFolder == kAttachmentPathPrefix ||
        IsRootDirMarker(m_currentFolder))
        return false;
    // Above a media folder comes the view of all media folders, not its real parent on disk.
    if (IsRootDirMarker(m_root) && IsVirtualRootFolder(m_currentFolder))
    {
        if (parent)
            *parent = kRootDirMarker;
        return true;
    }
    wxString up = m_currentFolder;
    StripTrailingSeparator(up);
    up = up.BeforeLast('/');
    // From "/m/" the steps give "/m", then an empty string, which stands for the file system's
    // root. A deeper "/m/a/" gives "/m" and then "/m/".
    if (up.empty() && m_currentFolder.StartsWith("/"))
        up = "/";
    AppendPathSeparator(up);
    // With the fixed root "/m/a/", going up from "/m/a/b/" is allowed, while "/m/" above the root
    // itself is refused.
    bool allowed;
    if (IsRootDirMarker(m_root))
        allowed = IsInVirtualRoot(m_currentFolder);
    else
        allowed = up.Lower().StartsWith(m_root.Lower());
    if (allowed && parent)
        *parent = up;
    return allowed;
}

bool FileCtrl::SelectNext(bool wrap)
{
    const int count = static_cast<int>(m_entries.size());
    if (count == 0)
        return false;
    int row = m_list->GetSelection() + 1; // -1 + 1: the first row
    if (row >= count)
    {
        if (!wrap)
            return false;
        // Folders come first: the first file follows them.
        row = 0;
        while (row < count && m_entries[row]->folder)
            ++row;
        // The list holds nothing but folders.
        if (row >= count)
            return false;
    }
    // A folder in the next row is not passed over: the selection stays and the caller gets false.
    if (m_entries[row]->folder)
        return false;
    m_list->SelectRow(row, true);
    return true;
}

bool FileCtrl::SelectPrevious(bool wrap)
{
    const int count = static_cast<int>(m_entries.size());
    if (count == 0)
        return false;
    const int selected = m_list->GetSelection();
    // With nothing selected it begins at the first row, as SelectNext does.
    int row = selected == wxNOT_FOUND ? 0 : selected - 1;
    if (row < 0)
    {
        if (!wrap)
            return false;
        // Folders sort first, so the last row is a file unless there are only folders.
        row = count - 1;
    }
    // Going up from the first file meets the last folder and ends here, also with wrap set.
    if (m_entries[row]->folder)
        return false;
    m_list->SelectRow(row, true);
    return true;
}

// Null without a selection. The pointer is good only until the next ReadDir, which destroys the
// entries.
const FileCtrlEntry* FileCtrl::GetSelectedEntry() const
{
    const int row = m_list->GetSelection();
    return row >= 0 && row < static_cast<int>(m_entries.size()) ? m_entries[row].get() : nullptr;
}

wxString FileCtrl::GetSelectedName() const
{
    const FileCtrlEntry* entry = GetSelectedEntry();
    return entry ? entry->name : wxString();
}

wxString FileCtrl::GetSelectedPath() const
{
    const FileCtrlEntry* entry = GetSelectedEntry();
    return entry ? entry->path : wxString();
}

void FileCtrl::OnButton(wxCommandEvent& event)
{
    switch (event.GetId())
    {
    case ID_FILECTRL_SOURCE_DISK:
    case ID_FILECTRL_SOURCE_ATTACHMENTS:
        // m_currentFolder is left as it is, so coming back from the attachments shows the same
        // folder again.
        m_source = event.GetId() == ID_FILECTRL_SOURCE_DISK ? FILESOURCE_DISK : FILESOURCE_ATTACHMENTS;
        ReadDir(false, false);
        UpdateLabels();
        break;
    case ID_FILECTRL_DIRUP:
    {
        wxString parent;
        if (GetParentDir(&parent))
            SetDirectory(parent, true, true);
        break;
    }
    default: event.Skip();
    }
}

void FileCtrl::OnListBox(wxCommandEvent& event)
{
    const FileCtrlEntry* entry = GetSelectedEntry();
    if (entry && entry->folder)
    {
        // Copied, because SetDirectory reads the new folder and destroys this entry on the way.
        const wxString path = entry->path;
        // A link whose target lies outside the media folders is not entered.
        if (CanEnter(path))
        {
            SetDirectory(path, true, true);
            // The name belonged to the folder just left. SetDirectory has already drawn the labels
            // with it, hence the update that follows.
            m_fileName.clear();
            UpdateLabels();
        }
        else
            m_list->SelectRow(-1, false);
    }
    else if (entry)
    {
        m_fileName = entry->name;
        UpdateLabels();
    }
    // Lets the selection travel on to the parent windows, which can then ask for the selected
    // entry; after entering a folder there is none.
    event.Skip();
}
