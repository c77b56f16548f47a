/*
 * Builds the station form, fills it from the stored station and writes it back when the user
 * applies it. The constructor lays out the controls and calls LoadStation, which also remembers
 * the stored language code and the entry it was shown as. OnButton then drives the rest: it checks
 * the required fields, calls Save, starts the stream check and ends the modal loop. Save compares
 * the current language entry with the remembered one, so LoadStation has to run before it.
 */
#include "media/stationedit.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "app/texts.h"
#include "data/stationtables.h"

namespace {

// textKey is the key of the text shown in the choice, code is what goes into the station's row.
struct LanguageEntry
{
    const char* textKey;
    const char* code;
};

// "ch" is offered too: the lists know it, and saving must not drop it.
const LanguageEntry kLanguages[] = {
    {"LANGUAGE_DE", "de"}, {"LANGUAGE_EN", "en"}, {"LANGUAGE_AT", "at"}, {"LANGUAGE_CH", "ch"},
    {"LANGUAGE_FR", "fr"}, {"LANGUAGE_ES", "es"}, {"LANGUAGE_TR", "tr"}, {"LANGUAGE_OTHER", ""},
};
// The position of Other, which must stay the last entry: eight entries give 7. ChoiceOfCode
// searches only the entries before it and falls back to it.
constexpr int kOther = static_cast<int>(sizeof(kLanguages) / sizeof(kLanguages[0])) - 1;

// GetValue returns a copy, so the trimming at the right and then the left end leaves what the user
// sees in the field unchanged. A field holding only blanks comes back empty and counts as missing
// in OnButton.
wxString Trimmed(const wxTextCtrl* text)
{
    wxString value = text->GetValue();
    return value.Trim(true).Trim(false);
}

} // namespace

// wxID_ANY sends every button of the dialog to OnButton. As that never skips the event, wxDialog's
// own handling of OK and Cancel does not run, and OnButton has to end the dialog itself.
wxBEGIN_EVENT_TABLE(InternetStreamEditDialog, wxDialog)
    EVT_BUTTON(wxID_ANY, InternetStreamEditDialog::OnButton)
wxEND_EVENT_TABLE()

InternetStreamEditDialog::InternetStreamEditDialog(wxWindow* parent, int stationId, bool isTv)
    : wxDialog(parent, wxID_ANY, TextOf("MEDIA_STREAM"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog"),
      m_stationId(stationId), m_kind(isTv ? StationKind::Tv : StationKind::Radio)
{
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    const int width = wxGetApp().ScaleLength(250);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                              "panel");
    auto* grid = new wxGridBagSizer(4, 4);
    const int flags = wxALIGN_CENTER_VERTICAL | wxALL;
    auto label = [&](const char* key, int row) {
        grid->Add(new wxStaticText(panel, wxID_ANY, TextOf(key)), wxGBPosition(row, 0), wxDefaultSpan, flags, 4);
    };
    // Puts a label in column 0 and a text field across columns 1 to 3 of the same row.
    auto field = [&](const char* key, int row) {
        label(key, row);
        auto* text = new wxTextCtrl(panel, wxID_ANY, wxString(), wxDefaultPosition, wxSize(width, -1), 0,
                                    wxDefaultValidator, "text");
        grid->Add(text, wxGBPosition(row, 1), wxGBSpan(1, 3), flags, 4);
        return text;
    };
    m_nameText = field("NAME", 0);
    m_urlText = field("URL", 1);
    m_logoUrlText = field("LOGOURL", 2);
    label("LANGUAGE", 3);
    m_languageChoice = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxSize(width, -1), 0, nullptr, 0,
                                    wxDefaultValidator, "choice");
    // Appended in table order, so that an index in the choice is also an index in kLanguages.
    for (const LanguageEntry& l : kLanguages)
        m_languageChoice->Append(TextOf(l.textKey));
    grid->Add(m_languageChoice, wxGBPosition(3, 1), wxGBSpan(1, 3), flags, 4);
    auto* apply = new wxButton(panel, wxID_OK, TextOf("APPLY"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "button");
    apply->SetDefault();
    grid->Add(apply, wxGBPosition(4, 2), wxDefaultSpan, flags, 4);
    grid->Add(new wxButton(panel, wxID_CANCEL, TextOf("CANCEL"), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, "button"),
              wxGBPosition(4, 3), wxDefaultSpan, flags, 4);
    panel->SetSizer(grid);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    SetSizer(outer);

    // Filled before the dialog is fitted and centred; the fitted size then becomes the smallest
    // the dialog can have.
    LoadStation();
    outer->SetSizeHints(this);
    SetMinSize(GetSize());
    CentreOnScreen();
}

wxString InternetStreamEditDialog::CodeOfChoice(int index)
{
    return index >= 0 && index <= kOther ? wxString(kLanguages[index].code) : wxString();
}

// An empty or unknown code gives Other: "fr" gives 4, "xx" gives 7.
int InternetStreamEditDialog::ChoiceOfCode(const wxString& code)
{
    for (int i = 0; i < kOther; ++i)
        if (code == kLanguages[i].code)
            return i;
    return kOther;
}

void InternetStreamEditDialog::LoadStation()
{
    StationEntry entry;
    if (m_stationId != -1)
        ReadStationEntry(m_kind, m_stationId, entry);
    m_loadedCode = entry.language;
    m_loadedChoice = ChoiceOfCode(entry.language);
    m_languageChoice->SetSelection(m_loadedChoice);
    // ChangeValue sets the text without sending a text event, which SetValue would do.
    m_nameText->ChangeValue(entry.label);
    m_urlText->ChangeValue(entry.url);
    m_logoUrlText->ChangeValue(entry.logoUrl);
}

bool InternetStreamEditDialog::Save()
{
    const wxString name = Trimmed(m_nameText);
    const wxString url = Trimmed(m_urlText);
    const wxString logoUrl = Trimmed(m_logoUrlText);
    const int choice = m_languageChoice->GetSelection();
    // A code the choice does not know stays as it was unless the user picked another entry.
    const wxString code = choice == m_loadedChoice ? m_loadedCode : CodeOfChoice(choice == wxNOT_FOUND ? kOther : choice);

    if (SaveUserStation(m_kind, m_stationId, {code, name, url, logoUrl}))
        return true;
    DLOG("InternetStreamEditDialog::Save: no row of %s took the station (id %d)",
         m_kind == StationKind::Tv ? "tvstreams" : "radiostreams", m_stationId);
    ShowNotice(TextOf("MEDIA_STREAM_SAVE_FAILED"), wxGetApp().GetDisplayName(), wxOK | wxICON_ERROR | wxSTAY_ON_TOP,
               this);
    return false;
}

// A missing field or a failed save returns without EndModal, so the form stays open with what was
// typed.
void InternetStreamEditDialog::OnButton(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == wxID_CANCEL)
    {
        EndModal(wxID_CANCEL);
        return;
    }
    if (id != wxID_OK)
        return;
    // The name is checked before the address, and the first empty one gets the balloon. The logo
    // address may stay empty.
    for (wxTextCtrl* required : {m_nameText, m_urlText})
        if (Trimmed(required).empty())
        {
            wxGetApp().ShowBalloonTip(TextOf("DATA_INCOMPLETE"),
                                      TextOf(required == m_nameText ? "RADIO_EDIT_ENTER_NAME" : "RADIO_EDIT_ENTER_URL"),
                                      required, 4000);
            return;
        }
    if (!Save())
        return;
    wxGetApp().StartStreamCheck(true, wxString());
    EndModal(wxID_OK);
}
