/*
 * Builds a modal dialog around a FileCtrl, for picking an existing file or, with wxFD_SAVE, for
 * naming a new one. The constructor creates m_name in save mode alone, and later methods test that
 * pointer instead of the style to tell the two modes apart. List events, typing and folder
 * creation lead to UpdateOkButton, which holds the rules for a valid choice. The handlers that
 * accept a choice then ask whether m_ok is enabled before they end the dialog. The path getters
 * compute their result on demand from the list and the name field.
 */
#include "media/filedialog.h"

#include <algorithm>


#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "app/app.h"
#include "app/fileutils.h"
#include "app/notice.h"
#include "app/resources.h"
#include "app/texts.h"
#include "media/filectrl.h"
#include "platform/windowfront.h"

// Command events climb from the list through its parent windows to this table, so the dialog hears
// the list without a direct connection.
wxBEGIN_EVENT_TABLE(FileDialog, wxDialog)
    EVT_BUTTON(wxID_ANY, FileDialog::OnButton)
    EVT_LISTBOX(ID_FILEDIALOG_LIST, FileDialog::OnListBox)
    EVT_LISTBOX_DCLICK(ID_FILEDIALOG_LIST, FileDialog::OnListDClick)
wxEND_EVENT_TABLE()

FileDialog::FileDialog(wxWindow* parent, const wxString& title, int style, int fileCtrlFlags, const wxString& root,
                       const wxArrayString& masks, const wxString& startFolder, const wxString& fileName)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, "dialog"),
      m_style(style), m_flags(fileCtrlFlags)
{
    const bool save = (style & wxFD_SAVE) != 0;
    // Saving needs a disk folder, so the control gets no buttons for switching to the attachments.
    if (save)
        m_flags &= ~FCF_SOURCE_BUTTONS;
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_fileCtrl = new FileCtrl(panel, ID_FILEDIALOG_LIST, TextOf("MEDIA_FILES"), m_flags, root, startFolder, fileName,
                              masks);
    sizer->Add(m_fileCtrl, 1, wxEXPAND | wxALL, 4);
    if (save)
    {
        if (m_flags & FCF_NEWDIR_BUTTON)
        {
            m_newDir = new wxButton(panel, ID_FILEDIALOG_NEWDIR, TextOf("FILE_NEWDIR_BUTTON"), wxDefaultPosition,
                                    wxSize(-1, wxGetApp().ScaleByDisplayDpi(24)), wxBU_LEFT);
            const wxBitmap icon = LoadResourceBitmap("dir_new_png");
            m_newDir->SetBitmap(icon, wxLEFT);
            // Never lower than the icon with the button's own frame around it.
            m_newDir->SetMinSize(wxSize(-1, std::max(wxGetApp().ScaleByDisplayDpi(24), icon.GetHeight() + 16)));
            sizer->Add(m_newDir, 0, wxEXPAND | wxALL, 4);
        }
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(panel, wxID_ANY, TextOf("FILE_NAME")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
        m_name = new wxTextCtrl(panel, wxID_ANY, fileName, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
        row->Add(m_name, 1, wxEXPAND | wxALL, 4);
        sizer->Add(row, 0, wxEXPAND);
        m_name->Bind(wxEVT_TEXT_ENTER, &FileDialog::OnTextEnter, this);
        // Bound after the field has received its initial text: UpdateOkButton uses m_ok, which is
        // created further down.
        m_name->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateOkButton(); });
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(panel, wxID_CANCEL, TextOf("CANCEL")), 0, wxEXPAND | wxALL, 4);
    m_ok = new wxButton(panel, wxID_OK, TextOf("OK"));
    buttons->Add(m_ok, 0, wxEXPAND | wxALL, 4);
    sizer->Add(buttons, 0, wxEXPAND);
    panel->SetSizer(sizer);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    SetSizer(outer);
    // No event has set the button yet, so its first state is computed here, once both m_fileCtrl
    // and m_ok exist.
    UpdateOkButton();
    SetSize(wxGetApp().ScaleSize(wxSize(400, 600)));
    CentreOnParent();
    platform::CentreOnParentWhenMapped(this);
    if (m_name)
    {
        // What the user types when Save as shows is the file's name: the field has the focus,
        // its proposed name selected, before the dialog shows and again once it has.
        FocusName();
        Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
            event.Skip();
            // CallAfter delays the focus until the show event has been handled, so that focus
            // changes made while showing do not win.
            if (event.IsShown())
                CallAfter(&FileDialog::FocusName);
        });
    }
}

void FileDialog::FocusName()
{
    if (!m_name)
        return;
    m_name->SetFocus();
    m_name->SelectAll();
}

wxString FileDialog::SaveName() const
{
    if (!m_name)
        return wxString();
    // One path component: "../x" and "/etc/x" become a name inside the current folder.
    return CleanNewFileName(m_name->GetValue());
}

// In save mode the path is put together from the current folder and the cleaned name:
// "/media/docs" and "a.txt" give "/media/docs/a.txt". An unusable name gives an empty string, not
// the bare folder. Without the name field the selected row's path is returned, which may be a
// folder; UpdateOkButton keeps OK disabled for that.
wxString FileDialog::GetPath() const
{
    if (m_name)
    {
        const wxString name = SaveName();
        if (name.empty())
            return wxString();
        wxString folder = m_fileCtrl->GetDirectory();
        AppendPathSeparator(folder);
        return folder + name;
    }
    return m_fileCtrl->GetSelectedPath();
}

wxString FileDialog::GetFilename() const
{
    return m_name ? SaveName() : m_fileCtrl->GetSelectedName();
}

wxString FileDialog::GetDirectory() const
{
    return m_fileCtrl->GetDirectory();
}

void FileDialog::UpdateOkButton()
{
    // A folder starting with "$$$" is a marker such as the media folders' overview, not a place on
    // disk, so even a good name like "a.txt" leaves OK disabled there.
    if (m_name)
        m_ok->Enable(!SaveName().empty() && m_fileCtrl->GetSource() == FILESOURCE_DISK &&
                     !m_fileCtrl->GetDirectory().StartsWith("$$$"));
    else
    {
        const FileCtrlEntry* entry = m_fileCtrl->GetSelectedEntry();
        m_ok->Enable(entry && !entry->folder && !entry->name.empty());
    }
}

// Returns true when the folder exists afterwards, including when it was there before. Text that
// cleans to nothing, such as "..", brings the error notice, while empty text just returns false.
bool FileDialog::CreateFolder(const wxString& text)
{
    const wxString name = CleanNewFileName(text);
    const wxString folder = m_fileCtrl->GetDirectory();
    if (name.empty() || folder.StartsWith("$$$"))
    {
        if (!text.empty())
            ShowNotice(TextOf("FILE_NEWDIR_ERROR"), wxGetApp().GetDisplayName(), wxOK | wxICON_ERROR | wxSTAY_ON_TOP,
                       this);
        return false;
    }
    wxString path = folder;
    AppendPathSeparator(path);
    path += name + "/";
    if (!wxFileName::DirExists(path) && !wxFileName::Mkdir(path, 0777, wxPATH_MKDIR_FULL))
    {
        ShowNotice(TextOf("FILE_NEWDIR_ERROR"), wxGetApp().GetDisplayName(), wxOK | wxICON_ERROR | wxSTAY_ON_TOP,
                   this);
        return false;
    }
    // Rereading makes the new folder appear as a row; the dialog stays in the current folder and
    // does not enter it.
    m_fileCtrl->ReadDir(false, false);
    UpdateOkButton();
    return true;
}

void FileDialog::OnButton(wxCommandEvent& event)
{
    switch (event.GetId())
    {
    case wxID_OK:
        if (m_ok->IsEnabled())
            EndModal(wxID_OK);
        break;
    case wxID_CANCEL: EndModal(wxID_CANCEL); break;
    case ID_FILEDIALOG_NEWDIR:
    {
        wxTextEntryDialog dialog(nullptr, TextOf("FILE_NEWDIR_MSG"), wxGetApp().GetDisplayName(), wxString(),
                                 wxOK | wxCANCEL | wxCENTRE);
        if (dialog.ShowModal() == wxID_OK && !dialog.GetValue().empty())
            CreateFolder(dialog.GetValue());
        break;
    }
    // The table sends every button ID here, so the unhandled ones must be skipped or they would go
    // no further.
    default: event.Skip(); break;
    }
}

void FileDialog::OnListBox(wxCommandEvent& event)
{
    // Needed in save mode too: the selection does not count there, but the control's current
    // folder and source do.
    UpdateOkButton();
    event.Skip();
}

void FileDialog::OnListDClick(wxCommandEvent&)
{
    // Only a file row answers: a double click on a folder has already entered it.
    const FileCtrlEntry* entry = m_fileCtrl->GetSelectedEntry();
    if (!entry || entry->folder)
        return;
    // ChangeValue sends no text event, so the bound handler does not run and OK must be updated
    // explicitly below. In save mode a double click thus takes over the row's name and accepts it
    // at once.
    if (m_name)
        m_name->ChangeValue(entry->name);
    UpdateOkButton();
    if (m_ok->IsEnabled())
        EndModal(wxID_OK);
}

// The field has wxTE_PROCESS_ENTER, so Enter arrives here and accepts under the same condition as
// the OK button.
void FileDialog::OnTextEnter(wxCommandEvent&)
{
    if (!SaveName().empty() && m_ok->IsEnabled())
        EndModal(wxID_OK);
}
