#include "email/emaillist.h"

#include <wx/control.h>
#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include "app/app.h"
#include "email/emaillistviews.h"
#include "platform/clock.h"

wxFont EmailNormalFont()
{
    const wxFont& font = wxGetApp().m_smallFont;
    return font.IsOk() ? font : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
}

wxColour EmailBackgroundColour()
{
    const EditionInfo* edition = wxGetApp().GetEdition();
    return edition ? edition->BackgroundColour() : *wxWHITE;
}

namespace {

// Text drawn through the graphics context itself where the paint has one: the DC's DrawText
// measures every text again for its bounding box, a third of a row's time.
void DrawLine(wxDC& dc, const wxString& text, int x, int y)
{
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    if (gc && !text.empty() && text.find('\n') == wxString::npos && dc.GetBackgroundMode() == wxBRUSHSTYLE_TRANSPARENT)
        gc->DrawText(text, x, y);
    else
        dc.DrawText(text, x, y);
}

// The text as Ellipsize gives it, measured once when it plainly fits (Ellipsize measures every
// character and its "..." each time).
wxString FitText(const wxString& text, wxDC& dc, int room, int flags)
{
    constexpr int kSlack = 2; // measures of the whole and of its characters may differ by a pixel
    const bool plain = text.find_first_of("\t\n&") == wxString::npos;
    if (plain && dc.GetTextExtent(text).x + kSlack <= room)
        return text;
    return wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, room, flags);
}

} // namespace

EmailVListCtrl::EmailVListCtrl(wxWindow* parent, wxWindowID id)
    : DBVlist(parent, id, false, wxDefaultPosition, wxDefaultSize, wxLB_MULTIPLE | wxLB_EXTENDED)
{
    // Two lines: the header line is smaller than the font the list inherits, the subject
    // line larger; the height leaves room for both at any DPI.
    {
        wxClientDC dc(this);
        dc.SetFont(GetFont());
        const int normal = dc.GetTextExtent("Wg").y;
        dc.SetFont(GetFont().Scaled(1.2f));
        m_rowHeight = normal + dc.GetTextExtent("Wg").y + 8;
    }
    SetFont(EmailNormalFont());
    m_headerFont = EmailNormalFont().Scaled(0.8333333f);
    m_subjectFont = EmailNormalFont().Scaled(1.2f);
    m_headerBoldFont = m_headerFont.Bold();
    m_subjectBoldFont = m_subjectFont.Bold();
    Bind(wxEVT_CHAR, &EmailVListCtrl::OnChar, this);
    // No rows are read until a view is chosen: the screen chooses one at once.
}

void EmailVListCtrl::SetView(int view, bool reload)
{
    m_view = view;
    ApplyView(reload);
}

void EmailVListCtrl::SetSearch(int folder, const wxString& phrase, bool reload)
{
    m_searchFolder = folder;
    m_searchPhrase = phrase;
    ApplyView(reload);
}

void EmailVListCtrl::ApplyView(bool reload)
{
    SetRows(EmailViewRows(m_view, m_searchFolder, m_searchPhrase));
    // A search reads every mail to count its hits: counting first would search twice.
    m_firstRowsFirst = m_view != EMAIL_VIEW_SEARCH;
    if (reload)
        Reload();
}

void EmailVListCtrl::PaintRow(wxDC& dc, const wxRect& rect, const MailListRow& row, bool selected,
                              bool hovered) const
{
    const wxString date = EmailDateText(row.created, platform::LocalNow());

    wxColour background = EmailBackgroundColour();
    wxColour headerText(64, 64, 64);
    wxColour subjectText = *wxBLACK;
    if (selected)
    {
        background = wxColour(105, 159, 232);
        headerText = wxColour(255, 255, 128);
        subjectText = wxColour(255, 255, 192);
    }
    else if (hovered)
    {
        background = wxColour(192, 192, 192);
    }
    dc.SetPen(wxPen(background, 1));
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(rect);
    dc.SetPen(wxPen(wxColour(128, 128, 128), 1));
    dc.DrawLine(rect.x, rect.y + rect.height - 1, rect.x + rect.width - 1, rect.y + rect.height - 1);

    const bool unread = row.read != 1;
    dc.SetFont(unread ? m_headerBoldFont : m_headerFont);
    dc.SetTextForeground(headerText);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxSize dateSize = dc.GetTextExtent(date.empty() ? wxString("Wg") : date);
    const int dateX = rect.x + rect.width - (date.empty() ? 0 : dateSize.x) - 4;
    // A long name is cut before the date with a gap of its own, never drawn under it.
    const int nameRoom = dateX - 12 - (rect.x + 4);
    if (nameRoom > 0)
        DrawLine(dc,
                 FitText(EmailRowName(row.folderId, row.sender, row.receiver), dc, nameRoom,
                         wxELLIPSIZE_FLAGS_EXPAND_TABS),
                 rect.x + 4, rect.y + 4);
    if (!date.empty())
        DrawLine(dc, date, dateX, rect.y + 4);

    dc.SetFont(unread ? m_subjectBoldFont : m_subjectFont);
    dc.SetTextForeground(subjectText);
    const wxString shown =
        FitText(row.subject, dc, rect.width - 4, wxELLIPSIZE_FLAGS_PROCESS_MNEMONICS | wxELLIPSIZE_FLAGS_EXPAND_TABS);
    DrawLine(dc, shown, rect.x + 4, rect.y + dateSize.y + 8);
}

void EmailVListCtrl::DrawRow(wxDC& dc, const wxRect& rect, size_t index, const ListedRow& row) const
{
    PaintRow(dc, rect, MailListRowOf(row), IsSelected(index), m_hoverRow == static_cast<int>(index));
}

void EmailVListCtrl::OnChar(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_DELETE)
    {
        event.Skip();
        return;
    }
    wxCommandEvent command(wxEVT_MENU, wxID_DELETE);
    command.SetEventObject(this);
    GetEventHandler()->ProcessEvent(command);
}
