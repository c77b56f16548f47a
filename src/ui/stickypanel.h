#pragma once
// Small panels that float over a corner of their parent, or of a sibling window, and keep their
// place when it is resized: a fixed offset from the left or right (wxALIGN_RIGHT) and the top or
// bottom (wxALIGN_BOTTOM) edge. A notebook shows only its pages, so a panel meant for its corner
// is the notebook's sibling. The font-size and zoom overlays step through fixed values and
// announce each step to the parent with EVT_FONTSIZE_CHANGED or EVT_ZOOM_CHANGED (integer:
// the size in points or the percentage).
#include <wx/event.h>
#include <wx/panel.h>
#include <wx/weakref.h>

class wxStaticText;

wxDECLARE_EVENT(EVT_FONTSIZE_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(EVT_ZOOM_CHANGED, wxCommandEvent);

// The index of the first step that is not smaller than value; the last when all are smaller.
int FirstStepNotBelow(const int* steps, int count, int value);

class StickyPanel : public wxPanel
{
public:
    // over: the sibling whose corner it keeps, or null for the parent's.
    StickyPanel(wxWindow* parent, int alignment, const wxPoint& offset, wxWindow* over = nullptr);
    ~StickyPanel() override;

    // Moves the panel to its place at the parent's current size.
    void Reposition();

protected:
    void OnParentSize(wxSizeEvent& event);
    void OnSiblingMove(wxMoveEvent& event);

    wxWeakRef<wxWindow> m_stickTo;
    int m_alignment;
    wxPoint m_offset;
};

// A value with "-" and "+" buttons that step through a fixed list.
class StickyStepPanel : public StickyPanel
{
public:
    int GetValue() const { return m_steps[m_index]; }

protected:
    StickyStepPanel(wxWindow* parent, int alignment, const wxPoint& offset, wxWindow* over, const int* steps,
                    int count, int value, wxEventType announce, const char* format);
    // Adds the value text and the two buttons, in the order the panel shows them.
    // Each button shows a sign; its name says what it does for a screen reader.
    struct StepButton
    {
        int id;
        const char* sign;
        const char* nameKey;
    };
    void AddValueAndButtons(wxSizer* sizer, const StepButton& first, const StepButton& second);
    void Step(int delta);
    void UpdateValue(bool announce);

private:
    const int* m_steps;
    int m_count;
    int m_index;
    wxEventType m_announce;
    const char* m_format;
    wxStaticText* m_valueText = nullptr;
};

// Font sizes 8 to 48 points in ten steps; starts at the first step not below fontSize.
class StickyFontSizePanel : public StickyStepPanel
{
public:
    StickyFontSizePanel(wxWindow* parent, int fontSize, int alignment, const wxPoint& offset,
                        wxWindow* over = nullptr);
    static int MinusId();
    static int PlusId();
};

// Zoom 50 % to 150 % in seven steps; starts at the first step not below percent.
class StickyZoomPanel : public StickyStepPanel
{
public:
    StickyZoomPanel(wxWindow* parent, int percent, int alignment, const wxPoint& offset, wxWindow* over = nullptr);
    static int MinusId();
    static int PlusId();
};
