#include "ui/cursorqueries.h"

#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "ui/bitmapbutton.h"

namespace {

bool IsPlainWindow(const wxWindow* window)
{
    // By the exact class: a class derived from wxPanel that declares its own (a scrolled
    // window, an HTML window) may answer by position itself.
    const wxClassInfo* info = window->GetClassInfo();
    return info == wxCLASSINFO(wxPanel) || info == wxCLASSINFO(wxFrame) || info == wxCLASSINFO(wxWindow) ||
           info == wxCLASSINFO(bitmapButton) || info == wxCLASSINFO(bitmapRadioButton) ||
           info == wxCLASSINFO(bitmapToggleButton);
}

class CursorAnswer : public wxEventFilter
{
public:
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() != wxEVT_SET_CURSOR)
            return Event_Skip;
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (!window || !IsPlainWindow(window))
            return Event_Skip;
        // The window's own cursor, none (its parent's) when it has none: what it shows anyway.
        static_cast<wxSetCursorEvent&>(event).SetCursor(window->GetCursor());
        return Event_Processed;
    }
};

} // namespace

void AnswerCursorQueriesInPlainWindows()
{
    static CursorAnswer* filter = nullptr;
    if (filter)
        return;
    filter = new CursorAnswer;
    wxEvtHandler::AddFilter(filter);
}
