#pragma once
// The base of every list whose rows are the rows of one database table (e-mails, bookmarks,
// contacts, stations). It keeps only the row ids in display order and fetches a row when it is
// painted; the derived list draws it (DrawRow). A reload reads the count and the first rows'
// ids, so the first page is painted at once; the other ids follow right after that paint, or
// as soon as a row or a selection beyond them is asked for (where the query can read them
// backwards, the last rows' ids are read with the first ones, so a page at the end needs no
// walk). It tracks the row under the mouse, reports a right click on a row, keeps the selected
// rows across reloads by id, and offers the moves and the sort-order write of the re-ordering
// dialog.
#include <vector>

#include <wx/bitmap.h>
#include <wx/vlbox.h>

#include "data/rowlist.h" // the rows listed, and the row a row is drawn from

class DBVlist : public wxVListBox
{
public:
    DBVlist(wxWindow* parent, wxWindowID id, bool rearrangeMode, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, long style = 0);

    // What the list shows, made by the table's own functions in src/data; read at the next
    // Reload.
    void SetRows(RowListQuery rows) { m_rows = std::move(rows); }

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
    // Lights the row under the pointer, or none: after a menu or dialog that took the pointer,
    // since the list heard no leave event meanwhile.
    void FollowPointer();

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override { return m_rowHeight; }
    // Paints the whole row (background, selection and hover look); the table's function reads
    // the row's typed form (MailListRowOf, ...).
    virtual void DrawRow(wxDC& dc, const wxRect& rect, size_t index, const ListedRow& row) const;

    void OnMouseMove(wxMouseEvent& event);
    // Highlights the row at position (client coordinates; wxDefaultPosition for none).
    void SetHoverAt(const wxPoint& position);
    void OnLeftUp(wxMouseEvent& event) { event.Skip(); }
    void OnRightUp(wxMouseEvent& event);
    void OnThumbnailReady(wxCommandEvent& event);

    RowListQuery m_rows;
    // Off where counting the rows costs as much as reading their ids (a search that reads every
    // row): the reload then reads all ids at once.
    bool m_firstRowsFirst = true;
    int m_hoverRow = -1;
    int m_rowHeight = 48;
    bool m_rearrangeMode = false;

private:
    // Reads the ids beyond the first rows; the list is made again (the selection kept by id)
    // when rows were written since the first read.
    void ReadRest() const;
    // The id at an index among the last rows, read backwards before the rest; -1 when the query
    // cannot, or the index lies before them.
    int EndIdAt(size_t index) const;
    // Reads the last rows' ids backwards (none where the query cannot) for a list of count rows.
    void ReadEndIds(size_t count) const;
    // Reads the ids and sets the count, then selects these ids where listed.
    void ShowRows(const std::vector<int>& selected);
    void MoveSelected(int delta, bool refresh);
    // Selects exactly this index (none for -1), without an event.
    void SelectOnly(int index);
    void SendSelectionEvent(int index);

    // Display index -> row id; only the first rows' until the rest is read (ReadRest).
    mutable std::vector<int> m_ids;
    // Until the rest is read: the last rows' ids, the first of them at index m_endStart.
    mutable std::vector<int> m_endIds;
    mutable size_t m_endStart = 0;
    mutable bool m_complete = true;
    mutable bool m_restQueued = false;
    // The selection to restore when the rest of the ids showed a changed table.
    mutable std::vector<int> m_keepSelected;
};
