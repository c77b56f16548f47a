#include "email/emaileditdialog.h"

#include <utility>

#include <wx/config.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "app/addresses.h"
#include "app/app.h"
#include "app/debuglog.h"
#include "app/fileutils.h"
#include "app/notice.h"
#include "app/texts.h"
#include "data/db.h"
#include "data/mailqueries.h"
#include "data/mailtables.h"
#include "email/attachmentpanel.h"
#include "email/emaileditview.h"
#include "email/emaillist.h"
#include "email/receiverspanel.h"
#include "media/filedialog.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"

wxBEGIN_EVENT_TABLE(EmailEditDialog, wxDialog)
    EVT_BUTTON(wxID_ANY, EmailEditDialog::OnButton)
    EVT_CHAR_HOOK(EmailEditDialog::OnCharHook)
wxEND_EVENT_TABLE()

namespace {

AttachmentChooser gChooser;

bool ChooseWithFileDialog(wxWindow* parent, const wxString& root, const wxString& folder, wxString& path,
                          wxString& fileName, wxString& chosenFolder)
{
    wxArrayString masks;
    masks.Add("*");
    // Disk and stored attachments as sources, and the current-folder line.
    FileDialog dialog(parent, TextOf("ADD_ATTACHMENT"), wxFD_OPEN | wxFD_FILE_MUST_EXIST, 5, root, masks, folder,
                      wxString());
    if (dialog.ShowModal() != wxID_OK)
        return false;
    path = dialog.GetPath();
    fileName = dialog.GetFilename();
    chosenFolder = dialog.GetDirectory();
    return !path.empty();
}

} // namespace

AttachmentChooser SetAttachmentChooser(AttachmentChooser chooser)
{
    return std::exchange(gChooser, std::move(chooser));
}

EmailEditDialog::EmailEditDialog(wxWindow* parent, const wxString& caption, int emailId, bool confirmCancel)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
               "dialog"),
      m_emailId(emailId), m_confirmCancel(confirmCancel), m_rootFolder("$$$ROOTDIR$$$"), m_lastFolder(m_rootFolder)
{
    int fontSize = 12;
    if (wxConfigBase* config = wxConfigBase::Get(false))
        fontSize = static_cast<int>(config->ReadLong("/email_edit_fontsize", 12));
    SetFont(EmailNormalFont());

    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_editPanel = new EmailEditViewPanel(panel, 1, fontSize);
    sizer->Add(m_editPanel, 1, wxEXPAND | wxALL, 4);
    m_attachmentPanel = new AttachmentPanel(panel);
    sizer->Add(m_attachmentPanel, 0, wxEXPAND | wxALL, 4);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto button = [&](int id, int icon, const char* label, const char* tip, int minWidth) {
        auto* b = new bitmapButton(panel, id, gIcons32 ? gIcons32->GetBitmap(icon) : nullptr, TextOf(label),
                                   TextOf(tip), minWidth, 44, BB_LABEL_RIGHT);
        buttons->Add(b, 0, wxEXPAND | wxRIGHT | wxBOTTOM, 4);
        return b;
    };
    button(ID_CANCEL_BUTTON, 6351, "CANCEL", "CANCEL", 96);
    buttons->AddStretchSpacer(1);
    buttons->AddStretchSpacer(1);
    m_addAttachmentButton = button(ID_ADD_ATTACHMENT, 7066, "ADD_ATTACHMENT", "ADD_ATTACHMENT", -1);
    buttons->AddStretchSpacer(1);
    m_saveButton = button(ID_SAVE, 7068, "EMAIL_EDIT_SAVE", "EMAIL_EDIT_SAVE_HELP", 96);
    m_saveAndSendButton = button(ID_SAVE_AND_SEND, 7069, "EMAIL_EDIT_SAVE_AND_SEND", "EMAIL_EDIT_SAVE_AND_SEND_HELP", 96);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 4);
    panel->SetSizer(sizer);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, 1, wxEXPAND);
    SetSizer(top);

    m_editPanel->SetEmailId(m_emailId);
    LoadAttachments();
    wxGetApp().SizeAndCenterOnMainPanel(this, 0.75, 0.9, 800);
}

EmailEditDialog::~EmailEditDialog()
{
    WriteNow();
}

bool EmailEditDialog::WriteConfig(wxConfigBase* config)
{
    config->Write("/email_edit_fontsize", m_editPanel->GetFontSize());
    return true;
}

void EmailEditDialog::LoadAttachments()
{
    if (m_emailId < 0 || !gDB || !gDB->IsOpen())
        return;
    for (const MailAttachmentName& attachment : MailAttachmentNames(m_emailId))
        m_attachmentPanel->AddItem(attachment.fileName, attachment.id);
    m_attachmentPanel->Refresh();
}

bool EmailEditDialog::AcceptSize(long long size)
{
    const wxString caption = wxGetApp().GetDisplayName();
    if (size > kRefuseAbove)
    {
        ShowNotice(TextOf("EMAIL_ATTACHMENT_TOO_BIG_ERROR"), caption, wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    if (size > kAskAbove)
        return AskYesNo(TextOf("EMAIL_ATTACHMENT_TOO_BIG_WARNING"), caption, gQuestionIcon, this);
    return true;
}

bool EmailEditDialog::Attach(const wxString& path, const wxString& fileName)
{
    const int id = AddAttachmentFromFile(m_emailId, path, false, false);
    if (id < 0)
    {
        ShowNotice(TextOf("EMAIL_ATTACHMENT_ADD_ERROR"), wxGetApp().GetDisplayName(), wxOK | wxICON_ERROR, this);
        return false;
    }
    return m_attachmentPanel->AddItem(fileName, id);
}

bool EmailEditDialog::AddAttachmentFile(const wxString& path)
{
    if (m_emailId == -1 || path.empty())
        return false;
    // Files handed over by other screens obey the same limits as those chosen here.
    if (!AcceptSize(GetLocationSize(path)))
        return false;
    return Attach(path, GetFileNameOfPath(path));
}

void EmailEditDialog::AddAttachment()
{
    wxString path, fileName, folder;
    const bool chosen = gChooser ? gChooser(this, m_rootFolder, m_lastFolder, path, fileName, folder)
                                 : ChooseWithFileDialog(this, m_rootFolder, m_lastFolder, path, fileName, folder);
    if (!chosen || path.empty() || !AcceptSize(GetLocationSize(path)))
        return;
    if (Attach(path, fileName.empty() ? GetFileNameOfPath(path) : fileName) && !folder.empty())
        m_lastFolder = folder;
}

bool EmailEditDialog::CheckFields(wxString& errors) const
{
    const wxString sender = m_editPanel->GetSenderText()->GetValue();
    if (sender.empty())
        errors += TextOf("EMAIL_SENDER_EMPTY") + "\n\n";
    else if (!IsValidEmailAddress(sender))
        errors += TextOf("EMAIL_SENDER_INVALID") + "\n\n";
    EmailReceiversPanel* receivers = m_editPanel->GetReceiversPanel();
    if (receivers->GetReceivers().empty())
        errors += TextOf("EMAIL_RECEIVER_EMPTY") + "\n\n";
    else
        for (const wxString& receiver : receivers->GetReceiverList())
            if (!IsValidEmailAddress(receiver))
                errors += wxString::Format(TextOf("EMAIL_RECEIVER_INVALID"), receiver) + "\n\n";
    return errors.empty();
}

bool EmailEditDialog::Save()
{
    // One changed row: a row deleted meanwhile is no saved e-mail.
    return SaveComposedMail(m_emailId, m_editPanel->GetSenderText()->GetValue(),
                            m_editPanel->GetReceiversPanel()->GetReceivers(), m_editPanel->GetSubjectText()->GetValue(),
                            m_editPanel->GetBodyText()->GetValue(), wxDateTime::Now());
}

void EmailEditDialog::Cancel()
{
    const bool unsaved = !m_editPanel->GetBodyText()->GetValue().empty() ||
                         m_attachmentPanel->GetList()->GetItemCount() > 0;
    if (m_confirmCancel && unsaved &&
        !AskYesNo(TextOf("EMAIL_CANCEL_EDIT"), wxGetApp().GetDisplayName(), wxICON_EXCLAMATION, this))
        return;
    EndModal(wxID_CANCEL);
}

void EmailEditDialog::OnButton(wxCommandEvent& event)
{
    const int id = event.GetId();
    DLOG("EmailEditDialog::OnButton: %d", id);
    switch (id)
    {
    case ID_CANCEL_BUTTON:
    case wxID_CANCEL:
        Cancel();
        break;
    case ID_ADD_ATTACHMENT:
        AddAttachment();
        break;
    case ID_SAVE:
    case ID_SAVE_AND_SEND:
    {
        wxString errors;
        if (!CheckFields(errors))
        {
            ShowNotice(wxString::Format("%s\n\n%s", TextOf("EMAIL_CHECK_FIELDS"), errors),
                       wxGetApp().GetDisplayName(), wxOK | wxICON_EXCLAMATION, this);
            break;
        }
        // A text that was not written stays here, so it is not lost or sent in an old form.
        if (!Save())
        {
            ShowNotice(TextOf("EMAIL_EDIT_SAVE_ERROR"), wxGetApp().GetDisplayName(), wxOK | wxICON_ERROR, this);
            break;
        }
        EndModal(id);
        break;
    }
    default:
        event.Skip();
        break;
    }
}

void EmailEditDialog::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_ESCAPE)
    {
        event.Skip();
        return;
    }
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    cancel.SetEventObject(this);
    ProcessWindowEvent(cancel);
}
