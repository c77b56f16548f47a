#pragma once
// The E-mail page of the settings window: the one mail account (sender, POP3 and SMTP servers,
// logins and passwords), the automatic receive period and the e-mail options.
#include <wx/panel.h>

class MainWindowAccess;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;
class wxBitmapToggleButton;
struct EmailProviderPreset;

enum
{
    ID_EMAIL_PROVIDER_MENU = 6149, // + row of the provider table
    ID_EMAIL_SHOW_POP3_PASSWORD = 6444,
    ID_EMAIL_SHOW_SMTP_PASSWORD = 6451,
};

class settingsEmailPanel : public wxPanel
{
public:
    settingsEmailPanel(wxWindow* book, MainWindowAccess* owner);

    // Stores the account. A password is written only when its field changed since it was
    // read; a refusing store is reported and the field keeps its text. False when a password
    // was not stored.
    bool Save();
    // Fills the account fields from the settings, and the passwords from the store once they
    // have been read (ReadPasswords).
    void Load();
    // Reads the passwords from the store the first time the page is seen; later calls do
    // nothing.
    void ReadPasswords();
    // The RESET question; Yes throws the unsaved account edits away.
    void AskReset();
    // Masks both passwords again and releases their show buttons.
    void MaskPasswords();
    // Fills both server blocks from a row of the provider table.
    void FillFromPreset(const EmailProviderPreset& row);

    wxTextCtrl* GetPop3Password() const { return m_pop3Password; }
    wxTextCtrl* GetSmtpPassword() const { return m_smtpPassword; }

private:
    void OnControl(wxCommandEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnAddressChanged(wxFocusEvent& event);
    void SetPasswordVisible(wxTextCtrl*& field, bool visible);
    void LoadPasswordFields();
    bool SavePassword(wxTextCtrl* field, wxString& stored, bool smtp);
    wxTextCtrl* MakeText(wxWindow* parent, int id, const wxString& value, int width, long style = 0);

    MainWindowAccess* m_owner;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_address = nullptr;
    wxTextCtrl* m_pop3Login = nullptr;
    wxTextCtrl* m_pop3Password = nullptr;
    wxTextCtrl* m_pop3Server = nullptr;
    wxTextCtrl* m_pop3Port = nullptr;
    wxCheckBox* m_pop3Ssl = nullptr;
    wxCheckBox* m_pop3StartTls = nullptr;
    wxTextCtrl* m_smtpLogin = nullptr;
    wxTextCtrl* m_smtpPassword = nullptr;
    wxTextCtrl* m_smtpServer = nullptr;
    wxTextCtrl* m_smtpPort = nullptr;
    wxCheckBox* m_smtpSsl = nullptr;
    wxCheckBox* m_smtpStartTls = nullptr;
    wxChoice* m_autoReceive = nullptr;
    wxBitmapToggleButton* m_showPop3 = nullptr;
    wxBitmapToggleButton* m_showSmtp = nullptr;

    // The passwords as read from the store (or last stored); a field that still holds this
    // text is not written back.
    bool m_passwordsRead = false;
    wxString m_storedPop3;
    wxString m_storedSmtp;

    wxDECLARE_EVENT_TABLE();
};
