#pragma once
// The base of every list whose rows are the rows of one database table (e-mails, bookmarks,
// contacts, stations). It keeps only the row ids in display order and fetches a row when it is
// painted; the derived list draws it (DrawRow). It tracks the row under the mouse, reports a
// right click on a row, keeps the selected rows across reloads by id, and offers the moves and
// the sort-order write of the re-ordering dialog.
#include <unordered_map>
#include <vector>

#include <wx/bitmap.h>
#include <wx/vlbox.h>

#include "data/db.h" // the result set a row is drawn from

class DBVlist : public wxVListBox
{
public:
    DBVlist(wxWindow* parent, wxWindowID id, bool rearrangeMode, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, long style = 0);

    void SetIdQuery(const wxString& sql) { SetIdQuery(sql, {}); }
    // The id query with values for its "?" placeholders, in order (at most six): a phrase the
    // user typed reaches SQL only this way.
    void SetIdQuery(const wxString& sql, std::vector<DBValue> params)
    {
        m_idQuery = sql;
        m_idParams = std::move(params);
    }
    void SetRowQuery(const wxString& sql) { m_rowQuery = sql; }

    // Reads the ids again; the rows selected before stay selected (by id) where still listed.
    void Reload();

    int IdAt(int index) const;
    int IndexOfId(int id) const;
    // -1 clears the selection; indexes outside -1..count-1 are ignored.
    void SelectIndex(int index, bool sendEvent);
    void SelectId(int id, bool sendEvent);
    void SelectNext();
    void SelectPrevious();
    // The id of the row to select once the selected rows are gone; -1 when every row is selected.
    int FindUnselectedId(int id) const;

    virtual bool SelectItem(int index, bool select);
    virtual int GetSelectedIds(std::vector<int>& ids) const;
    virtual int GetFirstSelection() const;

    void MoveSelectedUp(bool refresh) { MoveSelected(-1, refresh); }
    void MoveSelectedDown(bool refresh) { MoveSelected(+1, refresh); }
    // Writes the displayed order (0, 1, 2, ...) into the table's sort column, all or nothing.
    bool SaveSortOrder();

    bool IsRearrangeMode() const { return m_rearrangeMode; }
    int GetHoverRow() const { return m_hoverRow; }

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override { return m_rowHeight; }
    // Paints the whole row (background, selection and hover look) from its result set.
    virtual void DrawRow(wxDC& dc, const wxRect& rect, size_t index, wxSQLite3ResultSet& row) const;

    void OnMouseMove(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event) { event.Skip(); }
    void OnRightUp(wxMouseEvent& event);
    void OnThumbnailReady(wxCommandEvent& event);

    wxString m_table; // the table whose sort column SaveSortOrder writes; empty: none
    wxString m_idQuery;
    std::vector<DBValue> m_idParams;
    wxString m_rowQuery;
    wxString m_where;
    wxString m_orderBy;
    std::unordered_map<int, int> m_ids; // display index -> row id
    int m_hoverRow = -1;
    int m_rowHeight = 48;
    bool m_rearrangeMode = false;

private:
    void MoveSelected(int delta, bool refresh);
    // Selects exactly this index (none for -1), without an event.
    void SelectOnly(int index);
    void SendSelectionEvent(int index);
};
