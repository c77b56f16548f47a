#pragma once
// The e-mail list of the Email screen: one view of the emails table (a folder, the search
// results or the trash), newest first, two lines per row, several rows selectable. The Delete
// key becomes the screen's delete command (wxID_DELETE); the list itself never writes.
#include <wx/font.h>

#include "data/mailqueries.h"
#include "ui/dbvlist.h"

// The application's normal font (the GUI font at 10 points) and the edition's panel colour,
// with stand-ins before the start-up has made them.
wxFont EmailNormalFont();
wxColour EmailBackgroundColour();

class EmailVListCtrl : public DBVlist
{
public:
    EmailVListCtrl(wxWindow* parent, wxWindowID id);

    // An EmailView value; the list reads its ids again when reload is set.
    void SetView(int view, bool reload);
    // The search that the search-results view lists: folder 1 or 3, at least three characters.
    void SetSearch(int folder, const wxString& phrase, bool reload);
    void ApplyView(bool reload);
    int GetView() const { return m_view; }

    // Paints one row into rect (whose top may be anywhere) as DrawRow does.
    void PaintRow(wxDC& dc, const wxRect& rect, const MailListRow& row, bool selected, bool hovered) const;

protected:
    void DrawRow(wxDC& dc, const wxRect& rect, size_t index, const ListedRow& row) const override;

private:
    void OnChar(wxKeyEvent& event);

    int m_view = -1;
    int m_searchFolder = -1;
    wxString m_searchPhrase;
    wxFont m_headerFont;
    wxFont m_subjectFont;
    wxFont m_headerBoldFont;
    wxFont m_subjectBoldFont;
};
