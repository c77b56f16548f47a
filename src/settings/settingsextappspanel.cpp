/*
 * Edits the list of external programs held in m_launchedApps, with the names on the left and the
 * chosen entry's fields on the right. List box and program list share their indexes, so FillList
 * rebuilds the box after a change, selects an entry and has ShowSelected copy it into the fields.
 * Edits stay in the fields until Apply writes them to the entry; Reset copies the entry over them
 * again. Apply and a confirmed Delete announce the change and save the settings.
 */
#include "settings/settingsextappspanel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gbsizer.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/app.h"
#include "app/configwriter.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "app/signalbus.h"
#include "app/texts.h"
#include "platform/widgets.h"
#include "settings/pagekit.h"

namespace {

// Created on first use and empty until SetProgramChooser fills it; an empty slot means the real
// file dialog.
settingsExtAppsPanel::ProgramChooser& ProgramChooserSlot()
{
    static settingsExtAppsPanel::ProgramChooser chooser;
    return chooser;
}

// An empty result means cancelled, whichever way the program was asked for.
wxString ChooseProgram(wxWindow* parent)
{
    if (ProgramChooserSlot())
        return ProgramChooserSlot()(parent);
    // Programs carry no extension here: every file is offered.
    wxFileDialog dialog(parent, TextOf("SA_CHOOSE_APP"), wxString(), wxString(), "*", wxFD_OPEN | wxFD_FILE_MUST_EXIST,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

wxStaticBoxSizer* Group(wxWindow* page, const char* titleKey)
{
    auto* group = new wxStaticBoxSizer(wxVERTICAL, page, TextOf(titleKey));
    group->GetStaticBox()->SetBackgroundStyle(wxBG_STYLE_PAINT);
    return group;
}

// Called after the program list has changed, so receivers that read it find the new entries.
void EmitChanged()
{
    SignalBus::Get().Emit(SIGNAL_EXTAPPS_CHANGED, -1, wxString());
}

} // namespace

// Drops the folder and the last extension: /opt/tools/viewer.sh gives "viewer", and a name without
// a dot stays whole.
wxString ProgramLabelFromPath(const wxString& path)
{
    return wxFileName(path).GetName();
}

// Hands back the previous chooser so that the caller can restore it; passing an empty one brings
// the file dialog back.
settingsExtAppsPanel::ProgramChooser settingsExtAppsPanel::SetProgramChooser(ProgramChooser chooser)
{
    ProgramChooser old = std::move(ProgramChooserSlot());
    ProgramChooserSlot() = std::move(chooser);
    return old;
}

wxBEGIN_EVENT_TABLE(settingsExtAppsPanel, wxPanel)
    EVT_CHECKBOX(wxID_ANY, settingsExtAppsPanel::OnControl)
    EVT_BUTTON(wxID_ANY, settingsExtAppsPanel::OnControl)
    EVT_LISTBOX(wxID_ANY, settingsExtAppsPanel::OnListBox)
wxEND_EVENT_TABLE()

settingsExtAppsPanel::settingsExtAppsPanel(wxWindow* book, MainWindowAccess* owner) : m_owner(owner)
{
    // Gives the page its parent, as the base was constructed without one, and so precedes the
    // first child.
    InitSettingsPage(this, book);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);

    wxStaticBoxSizer* left = Group(this, "SA_EXTAPPS_LONG");
    wxWindow* leftBox = left->GetStaticBox();
    m_list = new wxListBox(leftBox, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE,
                           wxDefaultValidator, "listBox");
    left->Add(m_list, 1, wxEXPAND | wxALL, 4);
    auto* listButtons = new wxBoxSizer(wxHORIZONTAL);
    listButtons->AddStretchSpacer();
    listButtons->Add(new wxButton(leftBox, ID_NEW, TextOf("NEW")), 0, wxRIGHT, 4);
    m_delete = new wxButton(leftBox, ID_DELETE, TextOf("DELETE"));
    listButtons->Add(m_delete, 0, wxLEFT, 4);
    left->Add(listButtons, 0, wxEXPAND | wxALL, 4);
    sizer->Add(left, 0, wxEXPAND);

    wxStaticBoxSizer* right = Group(this, "SA_CURRENT_APP");
    wxWindow* rightBox = right->GetStaticBox();
    auto* grid = new wxGridBagSizer(8, 8);
    auto label = [&](const char* key, int row) {
        grid->Add(new wxStaticText(rightBox, wxID_ANY, TextOf(key)), wxGBPosition(row, 0), wxDefaultSpan,
                  wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    };
    label("LABEL", 0);
    m_label = new wxTextCtrl(rightBox, ID_LABEL);
    grid->Add(m_label, wxGBPosition(0, 1), wxDefaultSpan, wxEXPAND);
    label("SA_PATH", 1);
    m_path = new wxTextCtrl(rightBox, ID_PATH);
    grid->Add(m_path, wxGBPosition(1, 1), wxDefaultSpan, wxEXPAND);
    m_choose = new wxButton(rightBox, ID_CHOOSE, "...", wxDefaultPosition, wxGetApp().ScaleSize(wxSize(48, 24)));
    // The button's text is just dots, so a screen reader needs a name that tells what it does.
    platform::SetAccessibleName(m_choose, TextOf("SA_CHOOSE_APP"));
    grid->Add(m_choose, wxGBPosition(1, 2), wxDefaultSpan, wxALIGN_BOTTOM);
    label("SA_PARAMETER", 2);
    m_parameter = new wxTextCtrl(rightBox, ID_PARAMETER);
    grid->Add(m_parameter, wxGBPosition(2, 1), wxDefaultSpan, wxEXPAND);
    grid->AddGrowableCol(1);
    right->Add(grid, 0, wxEXPAND);
    right->AddSpacer(16);
    m_startMaximized = new wxCheckBox(rightBox, ID_START_MAXIMIZED, TextOf("SA_START_MAXIMIZED"));
    m_useShellEx = new wxCheckBox(rightBox, ID_USE_SHELLEX, TextOf("SA_ALTERNATIVE_EXE"));
    m_showInMainNav = new wxCheckBox(rightBox, ID_SHOW_IN_MAIN_NAV, TextOf("SA_SHOWINMAINNAV"));
    for (wxCheckBox* box : {m_startMaximized, m_useShellEx, m_showInMainNav})
        right->Add(box, 0, wxLEFT | wxTOP, 4);
    right->AddStretchSpacer();
    auto* editButtons = new wxBoxSizer(wxHORIZONTAL);
    editButtons->AddStretchSpacer();
    m_reset = new wxButton(rightBox, ID_RESET, TextOf("RESET"));
    editButtons->Add(m_reset, 0, wxRIGHT, 4);
    m_apply = new wxButton(rightBox, ID_APPLY, TextOf("APPLY"));
    editButtons->Add(m_apply, 0, wxLEFT, 4);
    right->Add(editButtons, 0, wxEXPAND | wxBOTTOM, 4);
    sizer->Add(right, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);

    SetSizer(sizer);
    // Comes after the last control is made, because it ends in UpdateEditControls, which touches
    // the fields and buttons of both groups.
    FillList(0);
}

// Rebuilds the box and selects the wanted entry, or the last one when the index is too high: after
// deleting index 2 of three entries, two are left and index 1 is selected. With no entries the
// index becomes -1 and nothing is selected.
void settingsExtAppsPanel::FillList(int index)
{
    const launchedAppList& apps = wxGetApp().m_launchedApps;
    m_list->Clear();
    for (const LaunchedApp& app : apps)
        m_list->Append(app.label);
    const int count = static_cast<int>(m_list->GetCount());
    if (index >= count)
        index = count - 1;
    if (index >= 0)
    {
        // Selecting from code sends no list event, so the fields are filled by hand.
        m_list->SetSelection(index);
        ShowSelected();
    }
    // Needed for the empty list, where ShowSelected is not called and the controls still have to
    // be disabled.
    UpdateEditControls();
}

void settingsExtAppsPanel::ShowSelected()
{
    const launchedAppList& apps = wxGetApp().m_launchedApps;
    // The box is not sorted, so its position is also the index into the program list; sorting it
    // would show and change the wrong entries.
    const int i = m_list->GetSelection();
    if (i != wxNOT_FOUND && i < static_cast<int>(apps.size()))
    {
        const LaunchedApp& app = apps[i];
        m_label->ChangeValue(app.label);
        m_path->ChangeValue(app.path);
        m_parameter->ChangeValue(app.parameter);
        m_startMaximized->SetValue(app.startMaximized);
        m_useShellEx->SetValue(app.useShellExecute);
        m_showInMainNav->SetValue(app.showInMainNav);
    }
    UpdateEditControls();
}

// With nothing selected there is no entry to edit, delete or apply to. The New button is not in
// the list and stays usable.
void settingsExtAppsPanel::UpdateEditControls()
{
    const bool on = !m_list->IsEmpty() && m_list->GetSelection() != wxNOT_FOUND;
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_label, m_path, m_parameter, m_choose, m_startMaximized,
                                                         m_useShellEx, m_showInMainNav, m_delete, m_reset, m_apply})
        w->Enable(on);
}

// Edits not yet applied to the previous entry are replaced by the values of the new one.
void settingsExtAppsPanel::OnListBox(wxCommandEvent&)
{
    ShowSelected();
}

void settingsExtAppsPanel::OnControl(wxCommandEvent& event)
{
    lumoraApp& app = wxGetApp();
    launchedAppList& apps = app.m_launchedApps;
    // Read on entry for Apply; Delete reads it again after its question.
    const int selected = m_list->GetSelection();
    const bool hasSelection = selected != wxNOT_FOUND && selected < static_cast<int>(apps.size());
    DLOG("settingsExtAppsPanel::OnControl: %d", event.GetId());
    switch (event.GetId())
    {
    case ID_NEW:
    {
        LaunchedApp entry;
        entry.startMaximized = false;
        apps.push_back(entry);
        // The new entry goes to the end and is selected at once, its fields ready for typing.
        // Nothing is announced or saved until Apply.
        FillList(static_cast<int>(apps.size()) - 1);
        break;
    }
    case ID_DELETE:
        if (!AskYesNo(TextOf("SA_DELETE_ENTRY_Q"), app.GetDisplayName(), gQuestionIcon | wxSTAY_ON_TOP,
                      this))
            break;
        // The question may have taken a while: the selection is read again.
        if (const int i = m_list->GetSelection(); i != wxNOT_FOUND && i < static_cast<int>(apps.size()))
        {
            apps.erase(apps.begin() + i);
            // The entry that followed moves up to index i and is selected; after deleting the last
            // one, FillList steps back by one.
            FillList(i);
            EmitChanged();
            SaveSettingsNow();
        }
        break;
    case ID_CHOOSE:
    {
        const wxString path = ChooseProgram(this);
        if (path.empty())
            break;
        // Changes the field alone; the entry gets the path with Apply. A label is suggested only
        // if the field is empty, so a name the user typed is kept.
        m_path->ChangeValue(path);
        if (m_label->IsEmpty())
            m_label->ChangeValue(ProgramLabelFromPath(path));
        break;
    }
    case ID_RESET: ShowSelected(); break;
    case ID_APPLY:
        if (!hasSelection)
            break;
        {
            // A reference into the list, used just for these assignments; adding or erasing
            // entries while it is held could leave it dangling.
            LaunchedApp& entry = apps[selected];
            entry.label = m_label->GetValue();
            entry.path = m_path->GetValue();
            entry.parameter = m_parameter->GetValue();
            entry.startMaximized = m_startMaximized->GetValue();
            entry.useShellExecute = m_useShellEx->GetValue();
            entry.showInMainNav = m_showInMainNav->GetValue();
        }
        // Shows a changed label in the list and keeps the same entry selected.
        FillList(selected);
        app.modified = true;
        EmitChanged();
        SaveSettingsNow();
        break;
    default: break;
    }
}
