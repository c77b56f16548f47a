/*
 * Hides the progress window behind one process-wide factory slot: CreateProgressView asks the
 * installed factory and builds the wxProgressDialog wrapper only while the slot is empty. The
 * caller owns the view through a unique_ptr, so dropping it closes the window.
 */
#include "app/progressview.h"

#include <wx/progdlg.h>

namespace {

class DialogView : public ProgressView
{
public:
    DialogView(const wxString& title, const wxString& message, int maximum, wxWindow* parent, int style)
        : m_dialog(new wxProgressDialog(title, message, maximum, parent, style))
    {
        m_dialog->CentreOnScreen();
    }
    // Destroy instead of delete: wxWidgets frees a top-level window only once its pending events
    // are dealt with.
    ~DialogView() override { m_dialog->Destroy(); }

    bool Update(int value, const wxString& message) override { return m_dialog->Update(value, message); }
    bool Pulse(const wxString& message) override { return m_dialog->Pulse(message); }
    void Resume() override { m_dialog->Resume(); }
    void SetRange(int maximum) override { m_dialog->SetRange(maximum); }

private:
    wxProgressDialog* m_dialog;
};

ProgressViewFactory& Factory()
{
    static ProgressViewFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<ProgressView> CreateProgressView(const wxString& title, const wxString& message, int maximum,
                                                 wxWindow* parent, int style)
{
    if (Factory())
        return Factory()(title, message, maximum, parent, style);
    return std::make_unique<DialogView>(title, message, maximum, parent, style);
}

ProgressViewFactory SetProgressViewFactory(ProgressViewFactory factory)
{
    // Copied out before the slot is overwritten, so the caller can put the previous factory back.
    ProgressViewFactory old = Factory();
    Factory() = std::move(factory);
    return old;
}
