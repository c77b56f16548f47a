/*
 * Keeps small panels at a fixed offset from a corner of the window they stick to, and lets the
 * user step through a list of values in them. Size events of that window, and move events of a
 * sibling, end in Reposition. A button click runs Step, then UpdateValue, which rewrites the text,
 * refits and repositions the panel and sends the event last. AddValueAndButtons must have run
 * before Step, because UpdateValue needs the value text and the sizer.
 */
#include "ui/stickypanel.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/appaccess.h"
#include "app/texts.h"
#include "ui/accessiblenames.h"
#include "ui/bitmapcache.h"

wxDEFINE_EVENT(EVT_FONTSIZE_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_ZOOM_CHANGED, wxCommandEvent);

namespace {

constexpr int kFontSizes[] = {8, 10, 12, 14, 18, 22, 24, 30, 36, 48};
constexpr int kZoomSteps[] = {50, 75, 90, 100, 110, 125, 150};
constexpr int ICON_ZOOM = 6410;

wxSize ButtonSize()
{
    return ScaledSize(wxSize(32, 22));
}

} // namespace

// Relies on steps in ascending order. Among the font sizes, 16 gives index 4 (18), while 60 is
// above them all and gives index 9 (48). A count of 0 would give -1, so the list must not be
// empty.
int FirstStepNotBelow(const int* steps, int count, int value)
{
    for (int i = 0; i < count; ++i)
        if (steps[i] >= value)
            return i;
    return count - 1;
}

StickyPanel::StickyPanel(wxWindow* parent, int alignment, const wxPoint& offset, wxWindow* over)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      m_stickTo(over ? over : parent), m_alignment(alignment), m_offset(offset)
{
    // A sibling can move while the parent keeps its size, so it needs the move handler too; a
    // parent that moves carries the panel along.
    m_stickTo->Bind(wxEVT_SIZE, &StickyPanel::OnParentSize, this);
    if (over)
        over->Bind(wxEVT_MOVE, &StickyPanel::OnSiblingMove, this);
}

StickyPanel::~StickyPanel()
{
    // A sibling may be gone already; the parent is still there.
    if (!m_stickTo)
        return;
    m_stickTo->Unbind(wxEVT_SIZE, &StickyPanel::OnParentSize, this);
    if (m_stickTo != GetParent())
        m_stickTo->Unbind(wxEVT_MOVE, &StickyPanel::OnSiblingMove, this);
}

void StickyPanel::Reposition()
{
    if (!m_stickTo)
        return;
    const bool sibling = m_stickTo != GetParent();
    // Move takes parent coordinates. A sibling's rectangle is already in them, whereas the
    // parent's own rectangle would add its position in its container, so its client area from 0,0
    // is used.
    const wxRect target = sibling ? m_stickTo->GetRect() : wxRect(m_stickTo->GetClientSize());
    const wxSize own = GetClientSize();
    // GetRight is the last pixel inside, hence the + 1. With a client width of 400, offset 10 and
    // own width 100, x is 399 + 1 - 10 - 100 = 290, which leaves 10 pixels free at the right.
    const int x = (m_alignment & wxALIGN_RIGHT) ? target.GetRight() + 1 - m_offset.x - own.x : target.x + m_offset.x;
    const int y = (m_alignment & wxALIGN_BOTTOM) ? target.GetBottom() + 1 - m_offset.y - own.y : target.y + m_offset.y;
    Move(x, y);
    // Above the sibling it floats over, whatever was made after it.
    if (sibling)
        Raise();
}

void StickyPanel::OnParentSize(wxSizeEvent& event)
{
    Reposition();
    event.Skip(); // the parent's own size handling still runs
}

void StickyPanel::OnSiblingMove(wxMoveEvent& event)
{
    Reposition();
    event.Skip();
}

// Keeps the steps and format pointers without copying, so both must outlive the panel. The format
// must take exactly one int. A start value between two steps is rounded up: a zoom of 105 starts
// at 110.
StickyStepPanel::StickyStepPanel(wxWindow* parent, int alignment, const wxPoint& offset, wxWindow* over,
                                 const int* steps, int count, int value, wxEventType announce, const char* format)
    : StickyPanel(parent, alignment, offset, over), m_steps(steps), m_count(count),
      m_index(FirstStepNotBelow(steps, count, value)), m_announce(announce), m_format(format)
{
}

void StickyStepPanel::AddValueAndButtons(wxSizer* sizer, const StepButton& first, const StepButton& second)
{
    m_valueText = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText");
    sizer->Add(m_valueText, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    for (const StepButton& step : {first, second})
    {
        // 32 x 22, or larger where the theme's padding needs it to show the sign at all.
        auto* button = new wxButton(this, step.id, step.sign, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                                    wxDefaultValidator, "button");
        NameField(button, TextOf(step.nameKey));
        wxSize size = ButtonSize();
        size.IncTo(button->GetBestSize());
        button->SetMinSize(size);
        sizer->Add(button, 0, wxRIGHT, 2);
    }
    // Must come before UpdateValue, which uses GetSizer() unchecked.
    SetSizer(sizer);
    // The starting value is shown without an event, as nothing has changed yet.
    UpdateValue(false);
    // A parent that is already laid out sends no size event until it changes.
    Reposition();
}

void StickyStepPanel::Step(int delta)
{
    // At either end the step is dropped, with no wrap-around and no event: from index 9 of the ten
    // font sizes, +1 gives 10, which equals m_count.
    const int index = m_index + delta;
    if (index < 0 || index >= m_count)
        return;
    m_index = index;
    UpdateValue(true);
}

void StickyStepPanel::UpdateValue(bool announce)
{
    m_valueText->SetLabel(wxString::Format(m_format, GetValue()));
    // The panel takes the width the new value needs, so the text never runs under a button.
    GetSizer()->SetSizeHints(this);
    Layout();
    // Comes after the refit because a right-aligned position depends on the panel's own width:
    // when "8" becomes "10", the left edge has to shift.
    Reposition();
    if (!announce)
        return;
    wxCommandEvent event(m_announce, GetId());
    event.SetEventObject(this);
    event.SetInt(GetValue());
    // Handlers run before this returns and already find the new value in GetValue(). As a command
    // event it travels on to the parent if it is not handled here.
    ProcessWindowEvent(event);
}

// The id is drawn on the first call and shared by all panels of this class. Each panel binds it on
// itself, so a click steps just the panel that holds the button.
int StickyFontSizePanel::MinusId()
{
    static const int id = wxNewId();
    return id;
}

int StickyFontSizePanel::PlusId()
{
    static const int id = wxNewId();
    return id;
}

StickyFontSizePanel::StickyFontSizePanel(wxWindow* parent, int fontSize, int alignment, const wxPoint& offset,
                                         wxWindow* over)
    : StickyStepPanel(parent, alignment, offset, over, kFontSizes, std::size(kFontSizes), fontSize, EVT_FONTSIZE_CHANGED,
                      "%d")
{
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, TextOf("FONTSIZE"), wxDefaultPosition, wxDefaultSize, 0, "staticText"),
               0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    AddValueAndButtons(sizer, {MinusId(), "-", "FONTSIZE_SMALLER"}, {PlusId(), "+", "FONTSIZE_LARGER"});
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Step(-1); }, MinusId());
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Step(+1); }, PlusId());
}

int StickyZoomPanel::MinusId()
{
    static const int id = wxNewId();
    return id;
}

int StickyZoomPanel::PlusId()
{
    static const int id = wxNewId();
    return id;
}

StickyZoomPanel::StickyZoomPanel(wxWindow* parent, int percent, int alignment, const wxPoint& offset,
                                 wxWindow* over)
    : StickyStepPanel(parent, alignment, offset, over, kZoomSteps, std::size(kZoomSteps), percent, EVT_ZOOM_CHANGED, "%d%%")
{
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // Without the icon cache or the icon, an empty bitmap takes its place and the panel still
    // works.
    wxBitmap* icon = gIcons16 ? gIcons16->GetBitmap(ICON_ZOOM) : nullptr;
    sizer->Add(new wxStaticBitmap(this, wxID_ANY, icon ? *icon : wxBitmap(), wxDefaultPosition, wxDefaultSize, 0,
                                  "staticBitmap"),
               0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    // Plus stands first here, unlike in the font-size panel. The handlers below are bound by id,
    // so the display order does not affect the direction of a step.
    AddValueAndButtons(sizer, {PlusId(), "+", "ID_ZOOM_IN_HELP"}, {MinusId(), "-", "ID_ZOOM_OUT_HELP"});
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Step(-1); }, MinusId());
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Step(+1); }, PlusId());
}
