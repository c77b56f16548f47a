/*
 * Asks which kinds of file to take from a mounted volume, searches it and copies the finds into
 * one folder per kind. Continue stores the mask and calls RunImport, which asks for a sub-folder
 * name, checks that the volume opens, lets the traverser fill a list and hands that list to
 * CopyFound. Both passes share one progress view and one way of stopping: when it reports a press
 * of Cancel, UserStops asks, and a yes ends the pass. The known count starts in the search and
 * grows during copying, so the summary draws on both.
 */
#include "media/fileimport.h"

#include <iterator>

#include <wx/checkbox.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/time.h>

#include "app/app.h"
#include "app/configwriter.h"
#include "app/filekinds.h"
#include "app/fileutils.h"
#include "app/notice.h"
#include "app/progressview.h"
#include "app/textconv.h"
#include "app/texts.h"
#include "data/mediatables.h"
#include "platform/filecopy.h"
#include "platform/files.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/comboboxdialog.h"
#include "ui/editionicon.h"
#include "ui/statictext.h"

// The search waits for more than this, the copy for half of it, between two looks at the progress
// window. With -1 both look every time: any elapsed time exceeds -1, and -1 / 2 is 0 in integer
// division.
int FileImportDialog::s_progressStepMs = 200;

namespace {

constexpr int kIconCancel = 6351;
constexpr int kIconContinue = 6363;
// Limits both the names read from the configuration and the list after a new name is put in front.
constexpr size_t kRecentNames = 10;
// A piece of a copy between two looks at the progress window's Cancel button.
constexpr size_t kCopyPieceBytes = 1 << 20;

// Ties a toggle to its mask bit. The id is used twice, as window id and as the key of the icon in
// gIcons32, so changing one changes the other.
struct KindButton
{
    int id;
    int bit;
    const char* text;
};
// The position here is also the index into m_toggles, which has room for exactly five; a new row
// needs a larger array there.
constexpr KindButton kKindButtons[5] = {
    {ID_IMPORT_PICTURES, IMPORT_PICTURES, "MEDIA_PICTURES"},
    {ID_IMPORT_MUSIC, IMPORT_MUSIC, "MEDIA_AUDIO"},
    {ID_IMPORT_MOVIES, IMPORT_MOVIES, "MEDIA_MOVIES"},
    {ID_IMPORT_OTHER, IMPORT_OTHER, "FILE_IMPORT_OTHER"},
    {ID_IMPORT_ALL, IMPORT_ALL, "FILE_IMPORT_ALL_KNOWN"},
};

// Null while there are no config writers; the constructor then keeps its defaults, an empty mask
// and no recent names.
wxConfigBase* Config()
{
    return gConfigWriters ? gConfigWriters->GetConfig() : nullptr;
}

// Two digits with leading zeros: index 3 gives /file_import/dir_03. Reading and writing both go
// through here, so the keys cannot drift apart.
wxString RecentNameKey(size_t i)
{
    return wxString::Format("/file_import/dir_%02d", static_cast<int>(i));
}

long long NowMs()
{
    return wxGetLocalTimeMillis().GetValue();
}

// The Cancel button of the progress window was pressed: asks whether to stop. No makes the
// button work again.
bool UserStops(ProgressView& progress, wxWindow* parent)
{
    if (AskYesNo(TextOf("FILE_IMPORT_CANCEL"), wxGetApp().GetDisplayName(), gQuestionIcon | wxSTAY_ON_TOP, parent))
        return true;
    // Without this the cancelled state would remain and the next update would bring the question
    // up again.
    progress.Resume();
    return false;
}

// CopyFound treats these differently: the first two are recorded as imported, a failure is listed
// for the summary, and a cancelled copy is neither counted nor listed but ends the pass.
enum CopyOutcome { COPY_DONE, COPY_ALREADY_THERE, COPY_FAILED, COPY_CANCELLED };

} // namespace

// One handler takes the buttons of every id, so the kind toggles arrive there too and fall into
// its default case.
wxBEGIN_EVENT_TABLE(FileImportDialog, wxDialog)
    EVT_BUTTON(wxID_ANY, FileImportDialog::OnButton)
wxEND_EVENT_TABLE()

FileImportDialog::FileImportDialog(wxWindow* parent, const wxString& caption, const wxString& mountPath)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_mountPath(mountPath)
{
    lumoraApp& app = wxGetApp();
    if (wxConfigBase* config = Config())
    {
        m_mask = static_cast<int>(config->ReadLong("/file_import/mask", 0));
        m_keepFolderStructure = config->ReadLong("/file_import/keep_folder_structure", 0) != 0;
        for (size_t i = 0; i < kRecentNames; ++i)
        {
            const wxString name = config->Read(RecentNameKey(i), wxString());
            if (!name.empty())
                m_recentNames.Add(name);
        }
        // The names were once kept under keys of their own; they are dropped, not taken over.
        for (int i = 0; i < 10; ++i)
            config->DeleteEntry(wxString::Format("/file_import_dir_%02d", i), false);
    }

    SetEditionIcon(this);
    if (app.m_smallFont.IsOk())
        SetFont(app.m_smallFont);

    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new qxStaticText(panel, wxID_ANY, TextOf("FILE_IMPORT_TEXT"), wxDefaultPosition,
                                wxSize(app.ScaleLength(300), -1)),
               0, wxEXPAND | wxALL, 12);
    const int buttonWidth = app.ScaleLength(120), buttonHeight = app.ScaleLength(44);
    for (size_t i = 0; i < std::size(kKindButtons); ++i)
    {
        const KindButton& kind = kKindButtons[i];
        m_toggles[i] = new bitmapToggleButton(panel, kind.id, gIcons32 ? gIcons32->GetBitmap(kind.id) : nullptr,
                                              TextOf(kind.text), TextOf(kind.text), buttonWidth, buttonHeight,
                                              BB_LABEL_RIGHT);
        sizer->Add(m_toggles[i], 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
    }
    sizer->AddSpacer(24);
    m_skipKnown = new wxCheckBox(panel, wxID_ANY, TextOf("FILE_IMPORT_SKIP_KNOWN"));
    m_skipKnown->SetValue(true); // at every start; not stored
    sizer->Add(m_skipKnown, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
    sizer->AddSpacer(24);
    sizer->AddStretchSpacer();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new bitmapButton(panel, wxID_CANCEL, gIcons32 ? gIcons32->GetBitmap(kIconCancel) : nullptr,
                              TextOf("CANCEL"), TextOf("CANCEL"), buttonWidth, buttonHeight, BB_LABEL_RIGHT),
             0, wxEXPAND | wxLEFT | wxRIGHT, 12);
    row->AddStretchSpacer();
    m_continue = new bitmapButton(panel, wxID_OK, gIcons32 ? gIcons32->GetBitmap(kIconContinue) : nullptr,
                                  TextOf("CONTINUE"), TextOf("CONTINUE"), buttonWidth, buttonHeight, BB_LABEL_RIGHT);
    row->Add(m_continue, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
    sizer->Add(row, 0, wxEXPAND | wxBOTTOM, 12);
    panel->SetSizer(sizer);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    SetSizer(outer);

    for (size_t i = 0; i < std::size(kKindButtons); ++i)
        m_toggles[i]->SetValue((m_mask & kKindButtons[i].bit) != 0, false);
    // With a stored mask of 0, as on the first start, no toggle is down and Continue stays
    // disabled until one is pressed.
    m_continue->Enable(GetMaskFromToggles() != 0);
    Fit();
    wxGetApp().CenterOnMainPanel(this);
}

FileImportDialog::~FileImportDialog()
{
    // Has to happen in this destructor: a virtual call made from here still reaches this class's
    // WriteConfig with its members alive, while in the base destructor it no longer would.
    WriteNow();
}

bool FileImportDialog::WriteConfig(wxConfigBase* config)
{
    config->Write("/file_import/mask", static_cast<long>(m_mask));
    config->Write("/file_import/keep_folder_structure", m_keepFolderStructure ? 1L : 0L);
    // Writes as many keys as there are names, newest under 00, so the order of the list is kept
    // for the next start.
    for (size_t i = 0; i < m_recentNames.size(); ++i)
        config->Write(RecentNameKey(i), m_recentNames[i]);
    return true;
}

// The "all" toggle contributes its own bit 0x10 and does not set the other four; RunImport expands
// it. Pictures and other together give 0x01 | 0x08 = 0x09.
int FileImportDialog::GetMaskFromToggles() const
{
    int mask = 0;
    for (size_t i = 0; i < std::size(kKindButtons); ++i)
        if (m_toggles[i]->GetValue())
            mask |= kKindButtons[i].bit;
    return mask;
}

void FileImportDialog::OnButton(wxCommandEvent& event)
{
    switch (event.GetId())
    {
    case wxID_OK:
        // Must come before RunImport, which reads m_mask and not the toggles. Cancel skips this
        // line, so the mask written at the end is then the one from before.
        m_mask = GetMaskFromToggles();
        RunImport();
        // Continue ends the dialog whatever became of the import.
        EndModal(wxID_OK);
        break;
    case wxID_CANCEL:
        EndModal(wxID_CANCEL);
        break;
    default:
        m_continue->Enable(GetMaskFromToggles() != 0);
        m_continue->Refresh();
        break;
    }
}

// Loops until the name is usable or the user cancels. An empty name is accepted: it gets no
// separator and is not remembered, and the import then goes straight into the media folders.
bool FileImportDialog::AskImportName(wxString& name)
{
    const wxString title = wxGetApp().GetDisplayName();
    for (;;)
    {
        SingleComboboxDialog dialog(this, title, m_recentNames, TextOf("FILE_IMPORT_DIRECTORY"), wxString());
        dialog.Centre();
        if (dialog.ShowModal() != wxID_OK)
            return false;
        name = dialog.GetValue();
        // Runs before the test for dots and before the name is remembered, so the list holds names
        // as they are used for folders.
        ReplaceForbiddenFileNameChars(name, ' ');
        // Those would put the import beside or above the media folder.
        if (name != "." && name != "..")
            break;
        ShowNotice(TextOf("FILE_IMPORT_BAD_NAME"), title, wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP, this);
    }
    if (!name.empty())
    {
        // A name used again moves to the front instead of appearing twice: A, B, C with B entered
        // becomes B, A, C. The comparison respects case, so "Trip" and "trip" are two entries.
        const int old = m_recentNames.Index(name, true);
        if (old != wxNOT_FOUND)
            m_recentNames.RemoveAt(old);
        m_recentNames.Insert(name, 0);
        if (m_recentNames.size() > kRecentNames)
            m_recentNames.RemoveAt(kRecentNames, m_recentNames.size() - kRecentNames);
        // Done after the name went into the list, which must stay free of separators for the
        // duplicate search above to match next time.
        AppendPathSeparator(name);
    }
    return true;
}

// A true result means only that the search ran; it is also returned after a cancelled search or
// when some copies failed. False leaves the configuration of kinds as chosen but copies nothing.
bool FileImportDialog::RunImport()
{
    lumoraApp& app = wxGetApp();
    // The "all" bit wins over whatever else is set: 0x10 alone and 0x11 both become 0x0F. m_mask
    // itself keeps the bit, so the toggle is down again at the next start.
    const int kinds = (m_mask & IMPORT_ALL) ? (IMPORT_PICTURES | IMPORT_MUSIC | IMPORT_MOVIES | IMPORT_OTHER) : m_mask;
    wxArrayString extensions;
    if (kinds & IMPORT_PICTURES)
        MergeStringArrays(extensions, app.m_imageExtensions);
    if (kinds & IMPORT_MUSIC)
        MergeStringArrays(extensions, app.m_audioExtensions);
    if (kinds & IMPORT_MOVIES)
        MergeStringArrays(extensions, app.m_videoExtensions);
    if (kinds & IMPORT_OTHER)
        MergeStringArrays(extensions, app.m_documentExtensions);

    wxString name;
    if (!AskImportName(name))
        return false;
    // Each target ends in a separator, or in the name that already has one, because CopyOne joins
    // folder and file name without adding any: /music and "trip/" give /music/trip/.
    const auto target = [&name](wxString folder) {
        AppendPathSeparator(folder);
        return folder + name;
    };
    m_targetMusic = target(app.m_musicDir);
    m_targetPictures = target(app.m_picturesDir);
    m_targetOther = target(app.m_otherDir);
    m_targetMovies = target(app.m_videosDir);

    const wxString title = app.GetDisplayName();
    // The device found here is handed to the traverser, which compares every entry with it to stay
    // on this volume.
    const platform::EntryInfo root = platform::InspectEntry(m_mountPath);
    bool opened = false;
    if (root.type == platform::ENTRY_FOLDER)
    {
        wxLogNull quiet;
        // A trial opening, so that an unreadable volume gets the notice below rather than an empty
        // summary. The log is silenced for this block only, which keeps the toolkit from adding a
        // message of its own.
        opened = wxDir(m_mountPath).IsOpened();
    }
    if (!opened)
    {
        ShowNotice(wxString::Format(TextOf("FILE_IMPORT_DRIVE_ERROR"), m_mountPath), title,
                   wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP, this);
        return false;
    }

    // The 1000 is provisional: the search does not know its total and only pulses, and CopyFound
    // sets the real range once the files are counted.
    auto progress = CreateProgressView(title, wxString::Format(TextOf("FILE_IMPORT_PASS1"), 0), 1000, this,
                                       wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE);
    wxArrayString found;
    FileImportTraverser traverser(*progress, found, extensions, m_skipKnown->GetValue(), root.device);
    {
        // A folder that cannot be read is passed over without a message of the toolkit's own.
        wxLogNull quiet;
        wxDir(m_mountPath).Traverse(traverser, wxEmptyString,
                                    wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN | wxDIR_NO_FOLLOW);
    }

    int copied = 0;
    // Starts from the files skipped in the search; CopyFound adds those whose bytes are already in
    // the target folder.
    int known = traverser.m_knownCount;
    wxArrayString failed;
    if (!traverser.m_cancelled && !found.empty())
        CopyFound(found, *progress, copied, known, failed);
    // The traverser still holds a reference to this view, so from here on only its counters may be
    // used, not its stepping.
    progress.reset();

    // Files of the wanted kinds, known ones, copied ones. If the search skips 3 and lists 7, of
    // which 2 are already there and 5 are copied, this shows 10, 5 and 5. After a cancelled copy
    // the last two need not add up to the first.
    wxString summary = wxString::Format(TextOf("FILE_IMPORT_SUMMARY"),
                                        traverser.m_foundCount + traverser.m_knownCount, known, copied);
    if (!failed.empty())
        summary += "\n\n" + FailedCopiesText(failed);
    ShowNotice(summary, title, wxOK | (failed.empty() ? wxICON_INFORMATION : wxICON_WARNING) | wxSTAY_ON_TOP, this);
    return true;
}

// With 12 failures the text states 12, lists the first ten and ends with a line holding an
// ellipsis; with exactly ten there is no ellipsis.
wxString FailedCopiesText(const wxArrayString& names)
{
    // Enough names to recognise them; the count tells how many more there are.
    constexpr size_t kShownNames = 10;
    wxString list;
    for (size_t i = 0; i < names.size() && i < kShownNames; ++i)
        list += "\n" + names[i];
    if (names.size() > kShownNames)
        list += wxString::FromUTF8("\n…");
    return wxString::Format(TextOf("FILE_IMPORT_FAILED"), static_cast<int>(names.size())) + list;
}

namespace {

// Copies one file into folder under its own name, or a numbered one when that is taken by
// other bytes. During a long copy the progress window is asked now and then; Yes to the
// question ends the copy with nothing of it left.
CopyOutcome CopyOne(const wxString& source, const wxString& folder, ProgressView& progress, int value,
                    const wxString& message, wxWindow* parent)
{
    if (!EnsureDirExists(folder))
        return COPY_FAILED;
    const wxString name = GetFileNameOfPath(source);
    int n = 1;
    // Goes up through the numbered names until one is free. An entry with the same bytes at any
    // number on the way ends the search, so importing a file twice does not pile up numbered
    // copies.
    for (;; ++n)
    {
        const wxString taken = folder + NumberedFileName(name, n);
        if (platform::InspectEntry(taken).type == platform::ENTRY_NONE)
            break;
        if (platform::SameFileContent(source, taken))
            return COPY_ALREADY_THERE;
    }
    platform::PieceCopy copy(source, folder);
    if (!copy.IsOk())
        return COPY_FAILED;
    long long lastLook = NowMs();
    while (!copy.Done())
    {
        if (!copy.Step(kCopyPieceBytes))
            return COPY_FAILED;
        // Skipped once the last piece is written: a finished copy is committed rather than thrown
        // away, and a Cancel pressed then is noticed by the update in CopyFound.
        if (!copy.Done() && NowMs() - lastLook >= FileImportDialog::s_progressStepMs / 2)
        {
            lastLook = NowMs();
            if (!progress.Update(value, message) && UserStops(progress, parent))
                return COPY_CANCELLED;
        }
    }
    // Another name may have been taken meanwhile: the next free one then.
    for (;; ++n)
    {
        // Continues from the n found free above, since the lower numbers were seen to be taken by
        // other bytes. Only an existing target leads to another try; any other error would fail
        // for each number and never end.
        const int result = copy.CommitAs(NumberedFileName(name, n));
        if (result == platform::RENAME_DONE)
            return COPY_DONE;
        if (result != platform::RENAME_TARGET_EXISTS)
            return COPY_FAILED;
    }
}

} // namespace

void FileImportDialog::CopyFound(const wxArrayString& found, ProgressView& progress, int& copied, int& known,
                                 wxArrayString& failed)
{
    const int count = static_cast<int>(found.size());
    progress.SetRange(count);
    wxString root = m_mountPath;
    AppendPathSeparator(root);
    // Counts from 1 because i is also the number shown and the progress reached after the file;
    // during its copy the value is i - 1.
    for (int i = 1; i <= count; ++i)
    {
        const wxString& path = found[i - 1];
        wxString folder;
        switch (GetFileKind(path))
        {
        case FILEKIND_PICTURE: folder = m_targetPictures; break;
        case FILEKIND_VIDEO: folder = m_targetMovies; break;
        case FILEKIND_AUDIO: folder = m_targetMusic; break;
        default: folder = m_targetOther; break;
        }
        wxString below;
        // Appends the path between the drive's root and the file. With root /mnt/ and a parent
        // folder /mnt/a, below becomes "a/", which keeps the trailing separator CopyOne needs. For
        // a file in the root itself it is empty.
        if (m_keepFolderStructure && (GetDirOfPath(path) + "/").StartsWith(root, &below))
            folder += below;
        const wxString message = wxString::Format(TextOf("FILE_IMPORT_PASS2"), i, count);
        const CopyOutcome outcome = CopyOne(path, folder, progress, i - 1, message, this);
        if (outcome == COPY_CANCELLED)
            return;
        if (outcome == COPY_DONE)
            ++copied;
        else if (outcome == COPY_ALREADY_THERE)
            ++known;
        else if (outcome == COPY_FAILED)
        {
            wxString onDrive; // named as the user sees it on the drive
            failed.Add(path.StartsWith(root, &onDrive) ? onDrive : GetFileNameOfPath(path));
        }
        // Recorded only once its bytes are in the media folder.
        if (outcome == COPY_DONE || outcome == COPY_ALREADY_THERE)
            AddKnownFile(path);
        if (!progress.Update(i, message) && UserStops(progress, this))
            return;
    }
}

// Progress, found and extensions are kept as references and must outlive the traversal. The clock
// starts here, so the first pulse comes after a full interval.
FileImportTraverser::FileImportTraverser(ProgressView& progress, wxArrayString& found,
                                         const wxArrayString& extensions, bool skipKnown, uint64_t device)
    : m_progress(progress), m_found(found), m_extensions(extensions), m_skipKnown(skipKnown), m_device(device),
      m_lastStep(NowMs())
{
}

// Called once per file and per folder entered, but pulses only when the interval has passed. Once
// the user has agreed to stop, m_cancelled is never cleared, and RunImport reads it to leave out
// the copying.
bool FileImportTraverser::Step()
{
    const long long now = NowMs();
    if (now - m_lastStep <= FileImportDialog::s_progressStepMs)
        return true;
    m_lastStep = now;
    if (!m_progress.Pulse(wxString::Format(TextOf("FILE_IMPORT_PASS1"), m_foundCount)) &&
        UserStops(m_progress, wxTheApp->GetTopWindow()))
        m_cancelled = true;
    return !m_cancelled;
}

wxDirTraverseResult FileImportTraverser::OnFile(const wxString& filename)
{
    if (m_cancelled)
        return wxDIR_STOP;
    // Only regular files of the volume itself: a link may lead anywhere, and a FIFO or a
    // device would block or never end.
    const platform::EntryInfo entry = platform::InspectEntry(filename);
    // The extension is lowered but then compared with case, so the lists must hold lower-case
    // entries for PHOTO.JPG to match.
    if (entry.type == platform::ENTRY_FILE && entry.device == m_device &&
        m_extensions.Index(GetFileExtension(filename).Lower(), true) != wxNOT_FOUND)
    {
        if (m_skipKnown && IsKnownFile(filename))
            ++m_knownCount;
        else
        {
            m_found.Add(filename);
            ++m_foundCount;
        }
    }
    return Step() ? wxDIR_CONTINUE : wxDIR_STOP;
}

wxDirTraverseResult FileImportTraverser::OnDir(const wxString& dirname)
{
    if (m_cancelled)
        return wxDIR_STOP;
    // Not into links, other file systems mounted below, or a folder seen before.
    const platform::EntryInfo entry = platform::InspectEntry(dirname);
    // Comparing inodes alone is enough since the device was checked just before. Ignoring leaves
    // out this folder and goes on with its neighbours, whereas a stop would end the whole search.
    if (entry.type != platform::ENTRY_FOLDER || entry.device != m_device || !m_visited.insert(entry.inode).second)
        return wxDIR_IGNORE;
    return Step() ? wxDIR_CONTINUE : wxDIR_STOP;
}
