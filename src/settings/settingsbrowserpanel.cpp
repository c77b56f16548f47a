/*
 * Builds the browser settings page and carries out its buttons. Clicks on check boxes and buttons
 * arrive in OnControl, which picks the action by control id, so setting ids and the panel's own
 * ids must not overlap. The start page is stored only on Apply, after NormalizeAddress has sorted
 * the text into empty, web or refused. The bookmark import hides the settings window first and
 * then gets its folder from a replaceable function, so that step can also run without a dialog.
 */
#include "settings/settingsbrowserpanel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/app.h"
#include "app/configwriter.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "app/signalbus.h"
#include "app/texts.h"
#include "data/webtables.h"
#include "modules/bookmarkimport.h"
#include "modules/browserrules.h"
#include "settings/pagekit.h"
#include "ui/mainwindow_access.h"

namespace {

// An empty string stands for cancel, which ImportBookmarks takes as the sign to stop.
wxString AskForShortcutFolder(wxWindow* parent)
{
    wxDirDialog dialog(parent, TextOf("SB_BOOKMARK_IMPORT"), wxGetHomeDir(), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

// The function-local static is built on first use and shared by all panels; it holds the dialog
// version until SetFolderChooser replaces it.
settingsBrowserPanel::FolderChooser& FolderChooserSlot()
{
    static settingsBrowserPanel::FolderChooser chooser = AskForShortcutFolder;
    return chooser;
}

} // namespace

settingsBrowserPanel::FolderChooser settingsBrowserPanel::SetFolderChooser(FolderChooser chooser)
{
    // Moving out leaves the slot in an unspecified state, so the next line must give it a value.
    // An empty chooser brings the folder dialog back, so ImportBookmarks can call the slot without
    // testing it.
    FolderChooser old = std::move(FolderChooserSlot());
    FolderChooserSlot() = chooser ? std::move(chooser) : FolderChooser(AskForShortcutFolder);
    return old;
}

wxBEGIN_EVENT_TABLE(settingsBrowserPanel, wxPanel)
    EVT_CHECKBOX(wxID_ANY, settingsBrowserPanel::OnControl)
    EVT_BUTTON(wxID_ANY, settingsBrowserPanel::OnControl)
wxEND_EVENT_TABLE()

settingsBrowserPanel::settingsBrowserPanel(wxWindow* book, MainWindowAccess* owner) : m_owner(owner)
{
    InitSettingsPage(this, book);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddSpacer(8);
    AddRegistryCheckBox(this, sizer, SETTING_BROWSER_SHOW_ZOOM_BUTTONS);

    auto* history = new wxBoxSizer(wxHORIZONTAL);
    AddRegistryCheckBox(this, history, SETTING_BROWSER_HISTORY_ENABLED);
    history->Add(new wxButton(this, ID_CLEAR_HISTORY, TextOf("SB_CLEAR_HISTORY")), 0, wxALL, 4);
    sizer->Add(history, 0, wxEXPAND);

    auto* start = new wxBoxSizer(wxHORIZONTAL);
    start->Add(new wxStaticText(this, wxID_ANY, TextOf("SB_START_PAGE")), 0, wxALIGN_CENTER | wxALL, 4);
    // The stored value is read here once; later changes from elsewhere reach the field through
    // RefreshStartPage.
    m_startPage = new wxTextCtrl(this, SETTING_BROWSER_START_PAGE, wxGetApp().GetString(SETTING_BROWSER_START_PAGE),
                                 wxDefaultPosition, wxSize(300, -1), 0, wxDefaultValidator, "text");
    start->Add(m_startPage, 0, wxALIGN_CENTER | wxALL, 4);
    start->Add(new wxButton(this, ID_START_PAGE_APPLY, TextOf("APPLY")), 0, wxALL, 4);
    sizer->Add(start, 0, wxEXPAND);

    sizer->AddSpacer(8);
    sizer->Add(new wxButton(this, ID_BOOKMARK_IMPORT, TextOf("SB_BOOKMARK_IMPORT")), 0, wxALL, 4);
    sizer->AddSpacer(8);

    // The web engine here is WebKit: the other engine's switch shows, with its note, and the
    // autofill switches that only that engine knows do not.
    auto* engine = new wxBoxSizer(wxHORIZONTAL);
    // Shown as it is stored, but not to be changed: this program has no second engine to switch to.
    if (wxCheckBox* box = AddRegistryCheckBox(this, engine, SETTING_BROWSER_USE_EDGE_CHROMIUM))
        box->Disable();
    engine->Add(new wxStaticText(this, wxID_ANY, TextOf("SB_EDGE_CHROMIUM_NOT_AVAILABLE")), 0, wxEXPAND | wxALL, 4);
    sizer->Add(engine, 0, wxEXPAND);
    SetSizer(sizer);
}

void settingsBrowserPanel::RefreshStartPage()
{
    // ChangeValue, unlike SetValue, sends no text event. Text typed but not applied is
    // overwritten.
    m_startPage->ChangeValue(wxGetApp().GetString(SETTING_BROWSER_START_PAGE));
}

void settingsBrowserPanel::ApplyStartPage()
{
    lumoraApp& app = wxGetApp();
    // Blanks around the text are cut first, so they do not count as part of the address.
    const BrowserAddress address = NormalizeAddress(m_startPage->GetValue().Strip(wxString::both));
    switch (address.kind)
    {
    case BrowserAddress::EMPTY:
        app.SetString(SETTING_BROWSER_START_PAGE, wxString(), false);
        SaveSettingsNow();
        break;
    case BrowserAddress::WEB:
        app.SetString(SETTING_BROWSER_START_PAGE, address.url, false);
        // The field takes the normalized form, so it shows exactly what was stored.
        m_startPage->ChangeValue(address.url);
        SaveSettingsNow();
        break;
    // The stored page and the typed text both stay, so the user can correct the entry.
    default:
        // Scripts, local files and mail links are no page to start with.
        ShowNotice(TextOf("SB_START_PAGE_REFUSED"), app.GetDisplayName(), wxOK | wxICON_WARNING, this);
        break;
    }
}

// The event is not skipped, so it goes no further than this panel, even for an id without a case.
void settingsBrowserPanel::OnControl(wxCommandEvent& event)
{
    DLOG("settingsBrowserPanel::OnControl: %d", event.GetId());
    switch (event.GetId())
    {
    case SETTING_BROWSER_SHOW_ZOOM_BUTTONS:
        SignalBus::Get().Emit(SIGNAL_BROWSER_OPTIONS_CHANGED, -1, wxString());
        break;
    case ID_START_PAGE_APPLY: ApplyStartPage(); break;
    case ID_CLEAR_HISTORY:
        if (ClearVisitedUrls())
            ShowNotice(TextOf("SB_HISTORY_CLEARED"), wxGetApp().GetDisplayName(), wxOK | wxICON_INFORMATION, this);
        break;
    case ID_BOOKMARK_IMPORT: ImportBookmarks(); break;
    default: break;
    }
}

void settingsBrowserPanel::ImportBookmarks()
{
    // The import is the main window's business: the settings window goes and stays away.
    m_owner->ShowSettings(false, -1);
    // Parent for the folder chooser and the import dialog, since the settings window that holds
    // this page has just been hidden.
    wxWindow* main = m_owner->GetWindow();
    const wxString folder = FolderChooserSlot()(main);
    if (folder.empty())
        return;
    BookmarkImportDialog dialog(main, wxGetApp().GetSizeOnMainPanel(500.0, 0.5), folder);
    dialog.ShowModal();
}
