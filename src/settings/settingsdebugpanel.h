#pragma once
// The Debug page (only while the debug log is on): shows the log of this run, saves it as a
// text file, sends it to the maker's server after asking, and opens the data folder.
#include <functional>
#include <memory>
#include <string>

#include <wx/panel.h>

struct DebugSendTarget;
class wxTextCtrl;
class wxThreadEvent;

// The form body the server reads: "msg=" and the text, form-URL-encoded as UTF-8.
std::string DebugUploadBody(const wxString& text);

class settingsDebugPanel : public wxPanel
{
public:
    enum
    {
        ID_SAVE = 6251,
        ID_SEND = 6253,
        ID_OPEN_DATA_FOLDER = 6254,
    };

    explicit settingsDebugPanel(wxWindow* book);
    ~settingsDebugPanel() override;

    void RefreshLog();
    wxTextCtrl* GetLogField() const { return m_log; }
    // Whether a send is still on its way.
    bool IsSending() const { return m_sending; }

    // The save dialog: the chosen path, empty when cancelled. Tests put their own.
    using SaveTargetChooser = std::function<wxString(wxWindow* parent)>;
    static SaveTargetChooser SetSaveTargetChooser(SaveTargetChooser chooser);
    // Limits of the upload (seconds); tests shorten them.
    static void SetSendTimeouts(long connectSeconds, long stallSeconds);

private:
    void OnButton(wxCommandEvent& event);
    void OnSent(wxThreadEvent& event);
    void Save();
    void Send();

    wxTextCtrl* m_log = nullptr;
    bool m_sending = false;
    std::shared_ptr<DebugSendTarget> m_target; // where the upload reports

    wxDECLARE_EVENT_TABLE();
};
