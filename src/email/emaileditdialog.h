#pragma once
// The composer: the edit panel (sender, receivers, subject, body) over the attachment strip and
// four buttons. It works on an outbox row that exists before it opens: attachments become rows
// when they are added, the fields are written when the user saves. It ends with wxID_CANCEL,
// ID_SAVE or ID_SAVE_AND_SEND; a save that fails keeps it open.
#include <functional>

#include <wx/dialog.h>

#include "app/configwriter.h"

class AttachmentPanel;
class EmailEditViewPanel;
class bitmapButton;

class EmailEditDialog : public wxDialog, public ConfigWriter
{
public:
    enum { ID_CANCEL_BUTTON = 6351, ID_ADD_ATTACHMENT = 7067, ID_SAVE = 7068, ID_SAVE_AND_SEND = 7069 };
    // Files up to this size are attached without a question; above the hard limit never.
    static constexpr long long kAskAbove = 10485760;
    static constexpr long long kRefuseAbove = 26214400;

    EmailEditDialog(wxWindow* parent, const wxString& caption, int emailId, bool confirmCancel);
    ~EmailEditDialog() override;

    // Attaches a file or "dbfs:" location under the size rules of the add button; false when
    // nothing was attached.
    bool AddAttachmentFile(const wxString& path);
    // Lists the e-mail's stored attachments (after those listed already).
    void LoadAttachments();
    // Appends a line per finding to errors; true when there is none.
    bool CheckFields(wxString& errors) const;
    // Writes sender, receivers, subject and body; false when the row was not written.
    bool Save();

    bool WriteConfig(wxConfigBase* config) override;

    EmailEditViewPanel* GetEditPanel() const { return m_editPanel; }
    AttachmentPanel* GetAttachmentPanel() const { return m_attachmentPanel; }
    const wxString& GetLastFolder() const { return m_lastFolder; }

private:
    void OnButton(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void AddAttachment();
    // Applies the size rules; true when the file may be attached.
    bool AcceptSize(long long size);
    bool Attach(const wxString& path, const wxString& fileName);
    void Cancel();

    int m_emailId;
    bool m_confirmCancel;
    EmailEditViewPanel* m_editPanel = nullptr;
    AttachmentPanel* m_attachmentPanel = nullptr;
    bitmapButton* m_addAttachmentButton = nullptr;
    bitmapButton* m_saveButton = nullptr;
    bitmapButton* m_saveAndSendButton = nullptr;
    wxString m_rootFolder;
    wxString m_lastFolder;

    wxDECLARE_EVENT_TABLE();
};

// What the add button asks: the chosen location, its file name and folder; false when the user
// cancelled. The real one is the program's file dialog from root, starting in folder; tests
// replace it.
using AttachmentChooser = std::function<bool(wxWindow* parent, const wxString& root, const wxString& folder,
                                             wxString& path, wxString& fileName, wxString& chosenFolder)>;
AttachmentChooser SetAttachmentChooser(AttachmentChooser chooser);
