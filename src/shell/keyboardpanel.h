#pragma once
// Room for the on-screen keyboard below the module pages. The keyboard itself is another
// program; the panel starts it when first needed and tells it where to sit and when to show
// or hide. Only an enabled panel sends "show", "hide" and its place on its own.
#include <memory>

#include <wx/panel.h>
#include <wx/timer.h>

#include "app/configwriter.h"
#include "shell/keyboardlink.h"

class TastiaPanel : public wxPanel, public ConfigWriter
{
public:
    TastiaPanel(wxWindow* parent, bool enabled);
    ~TastiaPanel() override;

    // Queues and delivers; true when every queued command arrived. Commands sent while the
    // program comes up wait and go once it takes them.
    bool SendCommand(const wxString& command);
    // Sends the panel's screen rectangle when it is large enough and differs from the last one
    // that arrived.
    void SendGeometry();
    // Shows the keyboard when this program is in front and the panel shown, else hides it;
    // only while the panel is active and enabled.
    void UpdateVisibility();
    void Enlarge();
    void Shrink();
    void SetActive(bool active) { m_active = active; }
    bool IsActive() const { return m_active; }
    int GetKeyboardHeight() const { return m_height; }
    KeyboardLink& GetLink() { return *m_link; }

    bool WriteConfig(wxConfigBase* config) override;

    // Forgets the last place delivered (tests start each case afresh).
    static void ForgetLastGeometry();

private:
    void OnSize(wxSizeEvent& event);
    void OnShow(wxShowEvent& event);
    void OnPumpTimer(wxTimerEvent& event);
    void ApplyHeight();
    // Keeps the pump running while commands wait for the program.
    void AfterSend();

    std::unique_ptr<KeyboardLink> m_link;
    wxTimer m_pumpTimer;
    int m_minHeight, m_maxHeight, m_height = 200;
    bool m_active = false;
};
