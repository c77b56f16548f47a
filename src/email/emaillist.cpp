#include "email/emaillist.h"

#include <wx/control.h>
#include <wx/dc.h>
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
    wxFont header = m_headerFont;
    wxFont subject = m_subjectFont;
    if (unread)
    {
        header.SetWeight(wxFONTWEIGHT_BOLD);
        subject.SetWeight(wxFONTWEIGHT_BOLD);
    }
    dc.SetFont(header);
    dc.SetTextForeground(headerText);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxSize dateSize = dc.GetTextExtent(date.empty() ? wxString("Wg") : date);
    const int dateX = rect.x + rect.width - (date.empty() ? 0 : dateSize.x) - 4;
    // A long name is cut before the date with a gap of its own, never drawn under it.
    const int nameRoom = dateX - 12 - (rect.x + 4);
    if (nameRoom > 0)
        dc.DrawText(wxControl::Ellipsize(EmailRowName(row.folderId, row.sender, row.receiver), dc, wxELLIPSIZE_END,
                                         nameRoom, wxELLIPSIZE_FLAGS_EXPAND_TABS),
                    rect.x + 4, rect.y + 4);
    if (!date.empty())
        dc.DrawText(date, dateX, rect.y + 4);

    dc.SetFont(subject);
    dc.SetTextForeground(subjectText);
    const wxString shown = wxControl::Ellipsize(row.subject, dc, wxELLIPSIZE_END, rect.width - 4,
                                                wxELLIPSIZE_FLAGS_PROCESS_MNEMONICS | wxELLIPSIZE_FLAGS_EXPAND_TABS);
    dc.DrawText(shown, rect.x + 4, rect.y + dateSize.y + 8);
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
