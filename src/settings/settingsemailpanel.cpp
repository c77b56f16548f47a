/*
 * Builds the account page and moves its values between the controls, the settings and the password
 * store. The constructor creates the controls and then calls Load; the password fields stay empty
 * until ReadPasswords runs, after which Load refreshes them too. Account edits live in the fields
 * alone until Save copies them back, while the receive period is stored as soon as it is chosen.
 * OnControl sorts clicks by control id, and a known address or the Ctrl + right-click menu can
 * fill both server blocks from the preset table.
 */
#include "settings/settingsemailpanel.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include "app/app.h"
#include "app/configwriter.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "app/passwords.h"
#include "app/signalbus.h"
#include "app/texts.h"
#include "settings/emailpresets.h"
#include "ui/bitmapcache.h"

namespace {

constexpr int kShowPasswordIcon = 6374;
constexpr int kFieldWidth = 200;
constexpr int kLabelWidth = 90;
constexpr int kPortWidth = 40;

// Trims both ends of a copy and leaves the field itself alone. Blanks inside the text stay, and a
// field holding nothing but blanks gives an empty string.
wxString Trimmed(const wxTextCtrl* field)
{
    wxString text = field->GetValue();
    return text.Trim(true).Trim(false);
}

// The label of a field: the key's text followed by ":". A fixed width lines the fields up; a
// text wider than that (another language, a larger font) widens it rather than being cut.
wxStaticText* MakeLabel(wxWindow* parent, const wxString& text, int width)
{
    // A width above 0 is scaled and kept, the style stopping the control from resizing itself to
    // its text. A width of 0 lets the label take the size of its text.
    auto* label = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition,
                                   width > 0 ? wxSize(wxGetApp().ScaleLength(width), -1) : wxDefaultSize,
                                   width > 0 ? wxST_NO_AUTORESIZE : 0, "staticText");
    if (width > 0)
    {
        const int needed = label->GetTextExtent(text).x;
        // With a scaled width of 90, a text measuring 120 raises the minimum to 120, while one of
        // 60 leaves the 90.
        if (needed > label->GetMinSize().x)
            label->SetMinSize(wxSize(needed, -1));
    }
    return label;
}

wxString LabelOf(const char* key)
{
    return TextOf(key) + ":";
}

} // namespace

// Command events climb from a child through its parents, so the wxID_ANY entries also catch the
// controls inside the static boxes. Mouse events do not climb: OnRightUp gets clicks on the bare
// page, not those on a field.
wxBEGIN_EVENT_TABLE(settingsEmailPanel, wxPanel)
    EVT_BUTTON(wxID_ANY, settingsEmailPanel::OnControl)
    EVT_TOGGLEBUTTON(wxID_ANY, settingsEmailPanel::OnControl)
    EVT_CHECKBOX(wxID_ANY, settingsEmailPanel::OnControl)
    EVT_RIGHT_UP(settingsEmailPanel::OnRightUp)
    EVT_CHOICE(wxID_ANY, settingsEmailPanel::OnControl)
wxEND_EVENT_TABLE()

wxTextCtrl* settingsEmailPanel::MakeText(wxWindow* parent, int id, const wxString& value, int width, long style)
{
    return new wxTextCtrl(parent, id, value, wxDefaultPosition, wxSize(wxGetApp().ScaleLength(width), -1), style,
                          wxDefaultValidator, "text");
}

settingsEmailPanel::settingsEmailPanel(wxWindow* book, MainWindowAccess* owner)
    : wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_THEME, "panel"),
      m_owner(owner)
{
    lumoraApp& app = wxGetApp();
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    auto* sender = new wxBoxSizer(wxHORIZONTAL);
    sender->Add(MakeLabel(this, LabelOf("EMAIL_SETTINGS_REALNAME"), kLabelWidth), 0, wxALIGN_CENTER_VERTICAL | wxLEFT,
                8);
    m_name = MakeText(this, SETTING_EMAIL_REALNAME, wxString(), kFieldWidth);
    sender->Add(m_name, 0, wxLEFT, 8);
    sender->Add(MakeLabel(this, LabelOf("EMAIL_SETTINGS_EMAIL"), 0), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
    m_address = MakeText(this, SETTING_EMAIL_ADDRESS, wxString(), kFieldWidth);
    sender->Add(m_address, 0, wxLEFT, 4);
    sizer->Add(sender, 0, wxEXPAND | wxALL, 8);
    sizer->AddSpacer(8);

    // One server group: host, port, SSL, StartTLS, login, password and its show button.
    struct Server
    {
        // References to the panel's own pointers, so that what the group builder creates lands
        // straight in members such as m_pop3Server, through which Load and Save reach it.
        wxTextCtrl*& host;
        wxTextCtrl*& port;
        wxCheckBox*& ssl;
        wxCheckBox*& startTls;
        wxTextCtrl*& login;
        wxTextCtrl*& password;
        wxBitmapToggleButton*& show;
    };
    // Lays out one server in a grid of two rows: host, port and both TLS boxes above, login,
    // password and show button below. Port, SSL and StartTLS take hostId + 1, + 2 and + 3 as ids
    // while OnControl compares with the setting constants, so the setting ids have to follow the
    // host's in that order. The default port is a first text that Load replaces at the end of the
    // constructor.
    const auto group = [&](const char* titleKey, const char* serverKey, int hostId, const char* defaultPort,
                           int loginId, int passwordId, int showId, Server s) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, TextOf(titleKey));
        wxWindow* parent = box->GetStaticBox();
        if (app.m_boldFont.IsOk())
            box->GetStaticBox()->SetFont(app.m_boldFont);
        auto* grid = new wxGridBagSizer(4, 4);
        grid->Add(MakeLabel(parent, LabelOf(serverKey), kLabelWidth), wxGBPosition(0, 0), wxDefaultSpan,
                  wxALIGN_CENTER_VERTICAL);
        s.host = MakeText(parent, hostId, wxString(), kFieldWidth);
        grid->Add(s.host, wxGBPosition(0, 1), wxDefaultSpan, wxEXPAND);
        grid->Add(MakeLabel(parent, LabelOf("EMAIL_SETTINGS_PORT"), 0), wxGBPosition(0, 2), wxDefaultSpan,
                  wxALIGN_CENTER_VERTICAL);
        s.port = MakeText(parent, hostId + 1, defaultPort, kPortWidth);
        // Wide enough for five digits inside the theme's padding.
        const int portWidth = s.port->GetSizeFromTextSize(s.port->GetTextExtent("00000").x).x;
        if (portWidth > s.port->GetSize().x)
            s.port->SetMinSize(wxSize(portWidth, -1));
        grid->Add(s.port, wxGBPosition(0, 3));
        grid->Add(MakeLabel(parent, "SSL:", 0), wxGBPosition(0, 4), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
        s.ssl = new wxCheckBox(parent, hostId + 2, wxString(), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                               "check");
        grid->Add(s.ssl, wxGBPosition(0, 5), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
        grid->Add(MakeLabel(parent, "StartTLS:", 0), wxGBPosition(0, 6), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
        s.startTls = new wxCheckBox(parent, hostId + 3, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "check");
        grid->Add(s.startTls, wxGBPosition(0, 7), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);

        grid->Add(MakeLabel(parent, LabelOf("EMAIL_SETTINGS_LOGIN"), kLabelWidth), wxGBPosition(1, 0), wxDefaultSpan,
                  wxALIGN_CENTER_VERTICAL);
        s.login = MakeText(parent, loginId, wxString(), kFieldWidth);
        grid->Add(s.login, wxGBPosition(1, 1), wxDefaultSpan, wxEXPAND);
        // The label spans columns 2 and 3 and the field columns 4 to 7, so the password ends level
        // with the StartTLS box above and the show button has column 8 to itself.
        grid->Add(MakeLabel(parent, LabelOf("EMAIL_SETTINGS_PASSWORD"), 0), wxGBPosition(1, 2), wxGBSpan(1, 2),
                  wxALIGN_CENTER_VERTICAL);
        s.password = MakeText(parent, passwordId, wxString(), kFieldWidth, wxTE_PASSWORD);
        grid->Add(s.password, wxGBPosition(1, 4), wxGBSpan(1, 4), wxEXPAND);
        // Without the icon list the button gets a blank bitmap of 16 by 16, so the page can still
        // be built.
        const wxBitmap icon = gIcons16 ? *gIcons16->GetBitmap(kShowPasswordIcon) : wxBitmap(16, 16);
        s.show = new wxBitmapToggleButton(parent, showId, icon, wxDefaultPosition,
                                          wxSize(app.ScaleLength(28) + 4, -1), 0, wxDefaultValidator, "check");
        s.show->SetToolTip(TextOf("EMAIL_SETTINGS_SHOW_PASSWORD"));
        grid->Add(s.show, wxGBPosition(1, 8), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
        box->Add(grid, 0, wxEXPAND);
        return box;
    };

    wxStaticBoxSizer* receive =
        group("EMAIL_SETTINGS_RECEIVE", "EMAIL_SETTINGS_POP3SERVER", SETTING_EMAIL_POP3SERVER, "110",
              SETTING_EMAIL_POP3_LOGIN, 6443, ID_EMAIL_SHOW_POP3_PASSWORD,
              {m_pop3Server, m_pop3Port, m_pop3Ssl, m_pop3StartTls, m_pop3Login, m_pop3Password, m_showPop3});
    wxWindow* receiveBox = receive->GetStaticBox();
    auto* autoRow = new wxBoxSizer(wxHORIZONTAL);
    autoRow->Add(MakeLabel(receiveBox, TextOf("EMAIL_SETTINGS_AUTORECEIVE"), 0), 0, wxALIGN_CENTER_VERTICAL);
    m_autoReceive = new wxChoice(receiveBox, SETTING_EMAIL_AUTORECEIVE, wxDefaultPosition,
                                 wxSize(app.ScaleLength(92) + 4, -1), 0, nullptr, 0, wxDefaultValidator, "choice");
    m_autoReceive->Append(TextOf("NEVER"));
    for (int minutes : {15, 30, 45, 60})
        m_autoReceive->Append(wxString::Format(TextOf("EMAIL_SETTINGS_AUTORECEIVE_PERIOD"), minutes));
    // The setting holds the position in the list, not the minutes: 0 is never, 1 is 15 minutes, 2
    // is 30 and 4 is 60. OnControl writes the position back, so an entry inserted before the end
    // would change what stored values mean, and the limit of 5 has to grow with the list. A value
    // outside 0 to 4 selects never.
    const int period = app.GetInt(SETTING_EMAIL_AUTORECEIVE);
    m_autoReceive->SetSelection(period >= 0 && period < 5 ? period : 0);
    autoRow->Add(m_autoReceive, 0, wxLEFT, 4);
    receive->Add(autoRow, 0, wxTOP, 4);
    // A box exists only for a registered setting (tests may run without the settings table).
    if (wxCheckBox* box = app.CreateCheckBox(receiveBox, SETTING_EMAIL_DELETEMAIL, wxDefaultSize))
        receive->Add(box, 0, wxTOP, 4);
    sizer->Add(receive, 0, wxEXPAND | wxALL, 4);
    sizer->AddSpacer(12);

    wxStaticBoxSizer* send =
        group("EMAIL_SETTINGS_SEND", "EMAIL_SETTINGS_SMTPSERVER", SETTING_EMAIL_SMTPSERVER, "25",
              SETTING_EMAIL_SMTP_LOGIN, 6450, ID_EMAIL_SHOW_SMTP_PASSWORD,
              {m_smtpServer, m_smtpPort, m_smtpSsl, m_smtpStartTls, m_smtpLogin, m_smtpPassword, m_showSmtp});
    sizer->Add(send, 0, wxEXPAND | wxALL, 4);
    sizer->AddSpacer(4);

    // These boxes have no member and take no part in Load or Save, so AskReset does not touch
    // them.
    for (int id : {SETTING_EMAIL_DISPLAYHTMLONLY, SETTING_EMAIL_EXTERNAL_PDF_VIEWER, SETTING_EMAIL_WARN_OPEN_ATTACHMENT,
                   SETTING_EMAIL_WARN_OPEN_URL, SETTING_EMAIL_SHOW_BUTTON_OVERLAYS, SETTING_EMAIL_DELETE_CONFIRMATION,
                   SETTING_EMAIL_ADD_FOOTER})
        if (wxCheckBox* box = app.CreateCheckBox(this, id, wxDefaultSize))
            sizer->Add(box, 0, wxALL, 4);
    sizer->AddSpacer(8);
    // The titles alone are bold: what is in the boxes keeps the page's font (the toolkit would
    // hand the title's font down to them).
    for (wxStaticBoxSizer* box : {receive, send})
        for (wxWindow* child : box->GetStaticBox()->GetChildren())
            child->SetFont(GetFont());
    SetSizer(sizer);

    // Focus events do not climb to the parent, so the event table could not catch this one and it
    // is bound on the field itself. Load comes last because it writes to the controls made above.
    m_address->Bind(wxEVT_KILL_FOCUS, &settingsEmailPanel::OnAddressChanged, this);
    Load();
}

// ChangeValue sends no text event, so filling the page does not pass for typing.
void settingsEmailPanel::Load()
{
    const lumoraApp& app = wxGetApp();
    m_name->ChangeValue(app.GetString(SETTING_EMAIL_REALNAME));
    m_address->ChangeValue(app.GetString(SETTING_EMAIL_ADDRESS));
    m_pop3Login->ChangeValue(app.GetString(SETTING_EMAIL_POP3_LOGIN));
    m_pop3Server->ChangeValue(app.GetString(SETTING_EMAIL_POP3SERVER));
    m_pop3Port->ChangeValue(app.GetString(SETTING_EMAIL_POP3PORT));
    m_pop3Ssl->SetValue(app.GetBool(SETTING_EMAIL_POP3SSL));
    m_pop3StartTls->SetValue(app.GetBool(SETTING_EMAIL_POP3STARTTLS));
    m_smtpLogin->ChangeValue(app.GetString(SETTING_EMAIL_SMTP_LOGIN));
    m_smtpServer->ChangeValue(app.GetString(SETTING_EMAIL_SMTPSERVER));
    m_smtpPort->ChangeValue(app.GetString(SETTING_EMAIL_SMTPPORT));
    m_smtpSsl->SetValue(app.GetBool(SETTING_EMAIL_SMTPSSL));
    m_smtpStartTls->SetValue(app.GetBool(SETTING_EMAIL_SMTPSTARTTLS));
    // The constructor's call comes before ReadPasswords, so building the page does not query the
    // password store. A later reset reads it again.
    if (m_passwordsRead)
        LoadPasswordFields();
}

void settingsEmailPanel::ReadPasswords()
{
    if (m_passwordsRead)
        return;
    // Set before the read, so a store that fails is not asked again at each further call. A reset
    // still tries it again through Load.
    m_passwordsRead = true;
    LoadPasswordFields();
}

void settingsEmailPanel::LoadPasswordFields()
{
    // A store that cannot be read leaves the field empty; as long as nobody types into it,
    // Save leaves the stored password alone.
    lumoraApp& app = wxGetApp();
    if (!app.GetPop3Password(m_storedPop3))
        m_storedPop3.clear();
    if (!app.GetSmtpPassword(m_storedSmtp))
        m_storedSmtp.clear();
    // Field and remembered text are equal from here on, which SavePassword takes as unchanged.
    m_pop3Password->ChangeValue(m_storedPop3);
    m_smtpPassword->ChangeValue(m_storedSmtp);
}

// Writes when the field differs from the remembered text. With "abc" remembered, "abc" writes
// nothing, "abd" goes to the setter, and an emptied field hands the setter an empty string. The
// flag picks the setter and has to match the field and the string passed with it.
bool settingsEmailPanel::SavePassword(wxTextCtrl* field, wxString& stored, bool smtp)
{
    const wxString typed = field->GetValue();
    if (typed == stored)
        return true;
    lumoraApp& app = wxGetApp();
    if (!(smtp ? app.SetSmtpPassword(typed) : app.SetPop3Password(typed)))
        return false;
    // Updated after a success alone: when the store refuses, the two texts still differ and the
    // next Save tries again.
    stored = typed;
    return true;
}

// Goes on when a password is refused, so the other values are set either way. Host, port and login
// are trimmed; the name, the address and the passwords are taken as typed, since a blank can
// belong to a password. The receive period is left out because OnControl has already stored it.
bool settingsEmailPanel::Save()
{
    lumoraApp& app = wxGetApp();
    // Blanks around a pasted host or login would break every session.
    for (wxTextCtrl* field : {m_pop3Login, m_pop3Server, m_pop3Port, m_smtpLogin, m_smtpServer, m_smtpPort})
        if (const wxString trimmed = Trimmed(field); trimmed != field->GetValue())
            field->ChangeValue(trimmed);

    app.SetString(SETTING_EMAIL_REALNAME, m_name->GetValue(), false);
    app.SetString(SETTING_EMAIL_ADDRESS, m_address->GetValue(), false);
    app.SetString(SETTING_EMAIL_POP3_LOGIN, m_pop3Login->GetValue(), false);
    bool stored = SavePassword(m_pop3Password, m_storedPop3, false);
    app.SetString(SETTING_EMAIL_SMTP_LOGIN, m_smtpLogin->GetValue(), false);
    // The call stands to the left of &&: the other way round, a refused POP3 password would cut
    // the expression short and the SMTP password would not be tried.
    stored = SavePassword(m_smtpPassword, m_storedSmtp, true) && stored;
    app.SetString(SETTING_EMAIL_POP3SERVER, m_pop3Server->GetValue(), false);
    app.SetString(SETTING_EMAIL_POP3PORT, m_pop3Port->GetValue(), false);
    app.SetBool(SETTING_EMAIL_POP3SSL, m_pop3Ssl->GetValue(), false);
    app.SetBool(SETTING_EMAIL_POP3STARTTLS, m_pop3StartTls->GetValue(), false);
    app.SetString(SETTING_EMAIL_SMTPSERVER, m_smtpServer->GetValue(), false);
    app.SetString(SETTING_EMAIL_SMTPPORT, m_smtpPort->GetValue(), false);
    app.SetBool(SETTING_EMAIL_SMTPSSL, m_smtpSsl->GetValue(), false);
    app.SetBool(SETTING_EMAIL_SMTPSTARTTLS, m_smtpStartTls->GetValue(), false);
    // One message covers both passwords and comes after the other values have been set.
    if (!stored)
    {
        DLOG("settingsEmailPanel::Save: a password was not stored");
        TellPasswordNotStored(this);
    }
    return stored;
}

// Yes goes back to the stored values, not to factory defaults, so servers filled in from a preset
// but not saved are dropped as well.
void settingsEmailPanel::AskReset()
{
    if (AskYesNo(TextOf("EMAIL_SETTINGS_CONFIRM_RESET"), wxGetApp().GetDisplayName(),
                 gQuestionIcon | wxSTAY_ON_TOP, nullptr))
        Load();
}

// The password style is given when a field is created, so showing or hiding builds a new control
// with the same parent, id and text. The pointer comes by reference because the member must point
// to the new control afterwards. A pointer taken earlier from GetPop3Password or GetSmtpPassword
// is dead after a switch.
void settingsEmailPanel::SetPasswordVisible(wxTextCtrl*& field, bool visible)
{
    // No password style means the text is readable now; when that already matches the wish, the
    // control is kept.
    if (((field->GetWindowStyle() & wxTE_PASSWORD) == 0) == visible)
        return;
    wxTextCtrl* shown = MakeText(field->GetParent(), field->GetId(), field->GetValue(), kFieldWidth,
                                 visible ? 0 : wxTE_PASSWORD);
    // A new control joins the end of the tab order; this puts it back between the login and the
    // show button.
    shown->MoveAfterInTabOrder(field);
    // The new field takes over the grid cell and its span before the old one is destroyed; Layout
    // then gives it its place and size.
    if (wxSizer* sizer = field->GetContainingSizer())
        sizer->Replace(field, shown, false);
    field->Destroy();
    field = shown;
    Layout();
}

// SetValue on a toggle button sends no event, so OnControl does not run and the fields have to be
// switched here too.
void settingsEmailPanel::MaskPasswords()
{
    m_showPop3->SetValue(false);
    m_showSmtp->SetValue(false);
    SetPasswordVisible(m_pop3Password, false);
    SetPasswordVisible(m_smtpPassword, false);
}

// Overwrites whatever the server controls hold but leaves login and password alone. Nothing is
// stored until Save. The table keeps ports as numbers, the fields as text.
void settingsEmailPanel::FillFromPreset(const EmailProviderPreset& row)
{
    m_pop3Server->ChangeValue(wxString::FromUTF8(row.pop3Host));
    m_pop3Port->ChangeValue(wxString::Format("%d", row.pop3Port));
    m_pop3Ssl->SetValue(row.pop3Ssl);
    m_pop3StartTls->SetValue(row.pop3StartTls);
    m_smtpServer->ChangeValue(wxString::FromUTF8(row.smtpHost));
    m_smtpPort->ChangeValue(wxString::Format("%d", row.smtpPort));
    m_smtpSsl->SetValue(row.smtpSsl);
    m_smtpStartTls->SetValue(row.smtpStartTls);
}

void settingsEmailPanel::OnControl(wxCommandEvent& event)
{
    const int id = event.GetId();
    DLOG("settingsEmailPanel::OnControl: %d %d", id, event.GetInt());
    // The clicked box already has its new state when the event arrives. AfterTlsClick gets both
    // states and which box was clicked, and its answer is put on both boxes. SetValue raises no
    // event, so this does not call itself again.
    const auto exclusive = [](wxCheckBox* ssl, wxCheckBox* startTls, bool sslBox) {
        const bool ticked = (sslBox ? ssl : startTls)->GetValue();
        const TlsChoice next = AfterTlsClick({ssl->GetValue(), startTls->GetValue()}, sslBox, ticked);
        ssl->SetValue(next.ssl);
        startTls->SetValue(next.startTls);
    };
    switch (id)
    {
    // Cases that return end the event here; those that break reach Skip below, so handlers further
    // up see the event as well.
    case SETTING_EMAIL_POP3SSL: exclusive(m_pop3Ssl, m_pop3StartTls, true); return;
    case SETTING_EMAIL_POP3STARTTLS: exclusive(m_pop3Ssl, m_pop3StartTls, false); return;
    case SETTING_EMAIL_SMTPSSL: exclusive(m_smtpSsl, m_smtpStartTls, true); return;
    case SETTING_EMAIL_SMTPSTARTTLS: exclusive(m_smtpSsl, m_smtpStartTls, false); return;
    case ID_EMAIL_SHOW_POP3_PASSWORD: SetPasswordVisible(m_pop3Password, m_showPop3->GetValue()); return;
    case ID_EMAIL_SHOW_SMTP_PASSWORD: SetPasswordVisible(m_smtpPassword, m_showSmtp->GetValue()); return;
    case SETTING_EMAIL_AUTORECEIVE:
        // Set and saved before the signal goes out, so a receiver that reads the setting finds the
        // new period.
        wxGetApp().SetInt(SETTING_EMAIL_AUTORECEIVE, m_autoReceive->GetSelection());
        SaveSettingsNow();
        SignalBus::Get().Emit(SIGNAL_EMAIL_OPTIONS_CHANGED, -1, wxString());
        break;
    case SETTING_EMAIL_SHOW_BUTTON_OVERLAYS: SignalBus::Get().Emit(SIGNAL_EMAIL_OPTIONS_CHANGED, -1, wxString()); break;
    default: break;
    }
    event.Skip();
}

void settingsEmailPanel::OnAddressChanged(wxFocusEvent& event)
{
    // Skipped first, so the field's own focus handling runs whichever way this method returns.
    event.Skip();
    const wxString address = Trimmed(m_address);
    // One filled server field is enough to stop the autofill, so servers entered by hand are not
    // overwritten. Fields with nothing but blanks count as empty.
    if (address.empty() || !Trimmed(m_pop3Server).empty() || !Trimmed(m_smtpServer).empty())
        return;
    const int row = FindEmailPreset(address);
    if (row < 0)
        return;
    FillFromPreset(gEmailPresets[row]);
    wxGetApp().ShowBalloonTip(TextOf("EMAIL_SETTINGS_TITLE"), TextOf("EMAIL_SETTINGS_AUTOFILLED"), m_smtpServer, 6000);
}

void settingsEmailPanel::OnRightUp(wxMouseEvent& event)
{
    if (!event.ControlDown())
        return;
    wxMenu menu(TextOf("EMAIL_SETTINGS_SELECT_PROVIDER"));
    for (int row = 0; row < gEmailPresetCount; ++row)
        menu.Append(ID_EMAIL_PROVIDER_MENU + row, wxString(gEmailPresets[row].displayName), wxString());
    // Opens slightly up and left of the click, so the pointer starts inside the menu. Row 2 has
    // the id 6149 + 2 = 6151, and taking the base off again gives the row.
    const int chosen = GetPopupMenuSelectionFromUser(menu, event.GetPosition() - wxPoint(10, 10));
    const int row = chosen - ID_EMAIL_PROVIDER_MENU;
    // Closing the menu without a choice gives wxID_NONE; the range check keeps the index inside
    // the table.
    if (chosen != wxID_NONE && row >= 0 && row < gEmailPresetCount)
        FillFromPreset(gEmailPresets[row]);
}
