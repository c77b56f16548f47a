#include "ui/dbvlist.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/weakref.h>

#include "app/sysutils.h"
#include "data/db.h"
#include "data/rowlist.h"
#include "ui/thumbnailcache.h"

DBVlist::DBVlist(wxWindow* parent, wxWindowID id, bool rearrangeMode, const wxPoint& pos, const wxSize& size,
                 long style)
    : wxVListBox(parent, id, pos, size, style, "wxVListBox"), m_rearrangeMode(rearrangeMode)
{
    SetBackgroundColour(GetInheritedBackgroundColour(parent));
    Bind(wxEVT_MOTION, &DBVlist::OnMouseMove, this);
    Bind(wxEVT_ENTER_WINDOW, &DBVlist::OnMouseMove, this);
    Bind(wxEVT_LEAVE_WINDOW, &DBVlist::OnMouseMove, this);
    Bind(wxEVT_LEFT_UP, &DBVlist::OnLeftUp, this);
    Bind(wxEVT_RIGHT_UP, &DBVlist::OnRightUp, this);
    Bind(EVT_THUMBNAIL_READY, &DBVlist::OnThumbnailReady, this);
}

namespace {

// Rows read before the first paint: more than the tallest page shows.
constexpr size_t kFirstRows = 64;

} // namespace

void DBVlist::Reload()
{
    // Every selected row is remembered by id: after the reload the same rows are selected,
    // wherever they moved, so that an action never hits a row that slid under the selection.
    std::vector<int> selected;
    GetSelectedIds(selected);
    ShowRows(selected);
}

void DBVlist::ShowRows(const std::vector<int>& selected)
{
    m_ids.clear();
    m_endIds.clear();
    m_complete = true;
    m_restQueued = false;
    if (HasMultipleSelection())
        DeselectAll();
    else
        SetSelection(wxNOT_FOUND);
    if (m_rows.idQuery.empty())
    {
        SetItemCount(0);
        Refresh();
        return;
    }
    size_t count = 0;
    if (gDB && gDB->IsOpen())
    {
        if (m_firstRowsFirst)
        {
            count = CountListedRows(m_rows);
            m_ids = ListedRowIds(m_rows, kFirstRows, count);
            if (m_ids.size() < kFirstRows)
                count = m_ids.size(); // all of them, whatever the count said
            else
            {
                m_complete = false;
                // The end's page too: a key typed ahead asks for it before the walk over the
                // others, and reading these within the page's own paint made it slower.
                ReadEndIds(count);
            }
        }
        else
        {
            m_ids = ListedRowIds(m_rows, 0);
            count = m_ids.size();
        }
    }
    SetItemCount(count);
    bool first = true;
    for (int id : selected)
    {
        const int index = IndexOfId(id);
        if (index < 0)
            continue;
        if (!HasMultipleSelection())
        {
            SetSelection(index);
            break;
        }
        Select(static_cast<size_t>(index), true);
        if (first)
            DoSetCurrent(index);
        first = false;
    }
    Refresh();
}

void DBVlist::ReadRest() const
{
    if (m_complete)
        return;
    m_complete = true;
    // Room for the count read at the reload: the ids go straight in, without copies as they grow.
    std::vector<int> ids = gDB && gDB->IsOpen() ? ListedRowIds(m_rows, 0, GetItemCount()) : std::vector<int>();
    const bool same = ids.size() == GetItemCount() && ids.size() >= m_ids.size() &&
                      std::equal(m_ids.begin(), m_ids.end(), ids.begin()) &&
                      (m_endIds.empty() || std::equal(m_endIds.begin(), m_endIds.end(), ids.begin() + m_endStart));
    if (!same)
    {
        // Rows were written between the two reads: the selected rows are known by the first
        // and the last rows' ids, and the list is made again around them.
        m_keepSelected.clear();
        for (size_t i = 0; i < m_ids.size(); ++i)
            if (IsSelected(i))
                m_keepSelected.push_back(m_ids[i]);
        for (size_t i = 0; i < m_endIds.size(); ++i)
            if (m_endStart + i >= m_ids.size() && IsSelected(m_endStart + i))
                m_keepSelected.push_back(m_endIds[i]);
        auto* self = const_cast<DBVlist*>(this);
        self->CallAfter([self] { self->ShowRows(std::vector<int>(std::move(self->m_keepSelected))); });
    }
    m_ids = std::move(ids);
    m_endIds.clear();
}

void DBVlist::ReadEndIds(size_t count) const
{
    // The page a jump to the end shows, without the walk over all the others first: that walk
    // would run inside the page's paint and take the drawing's caches with it.
    m_endIds = gDB && gDB->IsOpen() ? LastListedRowIds(m_rows, std::min(kFirstRows, count)) : std::vector<int>();
    if (m_endIds.size() != std::min(kFirstRows, count))
        m_endIds.clear(); // fewer rows than counted: the rest shows what changed
    m_endStart = count - m_endIds.size();
}

int DBVlist::EndIdAt(size_t index) const
{
    const size_t count = GetItemCount();
    if (m_complete || index >= count || index + kFirstRows < count)
        return -1;
    if (m_endIds.empty())
        ReadEndIds(count);
    return !m_endIds.empty() && index >= m_endStart ? m_endIds[index - m_endStart] : -1;
}

int DBVlist::IdAt(int index) const
{
    if (index < 0)
        return -1;
    if (static_cast<size_t>(index) >= m_ids.size())
    {
        const int id = EndIdAt(static_cast<size_t>(index));
        if (id != -1)
            return id;
        ReadRest();
    }
    return static_cast<size_t>(index) < m_ids.size() ? m_ids[static_cast<size_t>(index)] : -1;
}

int DBVlist::IndexOfId(int id) const
{
    auto it = std::find(m_ids.begin(), m_ids.end(), id);
    if (it == m_ids.end() && !m_complete)
    {
        ReadRest();
        it = std::find(m_ids.begin(), m_ids.end(), id);
    }
    return it == m_ids.end() ? -1 : static_cast<int>(it - m_ids.begin());
}

void DBVlist::SelectOnly(int index)
{
    if (HasMultipleSelection())
    {
        DeselectAll();
        if (index >= 0)
        {
            Select(static_cast<size_t>(index), true);
            DoSetCurrent(index);
        }
    }
    else
        SetSelection(index);
}

void DBVlist::SendSelectionEvent(int index)
{
    wxCommandEvent event(wxEVT_LISTBOX, GetId());
    event.SetEventObject(this);
    event.SetInt(index);
    GetEventHandler()->ProcessEvent(event);
}

void DBVlist::SelectIndex(int index, bool sendEvent)
{
    if (index < -1 || index >= static_cast<int>(GetItemCount()))
        return;
    SelectOnly(index);
    if (sendEvent && index != -1)
        SendSelectionEvent(index);
}

void DBVlist::SelectId(int id, bool sendEvent)
{
    SelectIndex(IndexOfId(id), sendEvent);
}

void DBVlist::SelectNext()
{
    const int i = GetFirstSelection() + 1;
    if (i < static_cast<int>(GetItemCount()))
    {
        SelectOnly(i);
        SendSelectionEvent(i);
    }
}

void DBVlist::SelectPrevious()
{
    const int i = GetFirstSelection() - 1;
    if (i >= 0)
    {
        SelectOnly(i);
        SendSelectionEvent(i);
    }
}

int DBVlist::FindUnselectedId(int id) const
{
    const int count = static_cast<int>(GetItemCount());
    int i = IndexOfId(id);
    if (i < 0 || i >= count)
        i = -1;
    if (i < 0)
        return -1;
    while (i < count && IsSelected(static_cast<size_t>(i)))
        ++i;
    if (i >= count)
    {
        for (int j = count - 1; j >= 0; --j)
            if (!IsSelected(static_cast<size_t>(j)))
                return IdAt(j);
        return -1;
    }
    return IdAt(i);
}

bool DBVlist::SelectItem(int index, bool select)
{
    if (index < 0 || index >= static_cast<int>(GetItemCount()))
        return false;
    if (IsSelected(static_cast<size_t>(index)) == select)
        return false;
    if (HasMultipleSelection())
        Select(static_cast<size_t>(index), select);
    else
        SetSelection(select ? index : wxNOT_FOUND);
    return true;
}

int DBVlist::GetSelectedIds(std::vector<int>& ids) const
{
    if (HasMultipleSelection())
    {
        for (size_t i = 0; i < GetItemCount(); ++i)
            if (IsSelected(i))
            {
                const int id = IdAt(static_cast<int>(i));
                if (id != -1)
                    ids.push_back(id);
            }
        return static_cast<int>(ids.size());
    }
    const int current = GetSelection();
    const int id = current < 0 ? -1 : IdAt(current);
    if (id == -1)
        return 0;
    ids.push_back(id);
    return static_cast<int>(ids.size());
}

int DBVlist::GetFirstSelection() const
{
    if (HasMultipleSelection())
    {
        unsigned long cookie = 0;
        return GetFirstSelected(cookie);
    }
    return GetSelection();
}

void DBVlist::MoveSelected(int delta, bool refresh)
{
    const int s = GetFirstSelection();
    const int count = static_cast<int>(GetItemCount());
    const bool possible = delta < 0 ? (s > 0 && s <= count - 1) : (s >= 0 && s <= count - 2);
    if (!possible)
        return;
    ReadRest();
    if (static_cast<size_t>(std::max(s, s + delta)) >= m_ids.size())
        return;
    std::swap(m_ids[s], m_ids[s + delta]);
    SelectOnly(s + delta);
    if (refresh)
        Refresh();
}

bool DBVlist::SaveSortOrder()
{
    if (m_rows.table.empty() || !gDB || !gDB->IsOpen())
        return false;
    ReadRest();
    return SaveRowOrder(m_rows, m_ids);
}

void DBVlist::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    if (!gDB || !gDB->IsOpen())
        return;
    if (!m_complete && !m_restQueued)
    {
        // The rest of the ids once this paint is done.
        m_restQueued = true;
        auto* self = const_cast<DBVlist*>(this);
        self->CallAfter([self] { self->ReadRest(); });
    }
    const ListedRow row = ReadListedRow(m_rows, IdAt(static_cast<int>(n)));
    if (!row.Found())
        return; // a row deleted since the last reload stays blank
    // Straight onto the window's own buffer (the toolkit double-buffers every paint); a row
    // bitmap per row costs a round trip to the display server each.
    // Every row starts from the list's own drawing state, whatever the row before it set.
    const wxFont font = dc.GetFont();
    const wxColour foreground = dc.GetTextForeground(), background = dc.GetTextBackground();
    const wxPen pen = dc.GetPen();
    const wxBrush brush = dc.GetBrush();
    {
        wxDCClipper clip(dc, rect);
        DrawRow(dc, rect, n, row);
    }
    dc.SetFont(font);
    dc.SetTextForeground(foreground);
    dc.SetTextBackground(background);
    dc.SetPen(pen);
    dc.SetBrush(brush);
}

void DBVlist::DrawRow(wxDC& dc, const wxRect& rect, size_t index, const ListedRow& row) const
{
    const wxString text = wxString::Format("Item: %d - Override DBVlist::OnDrawItem", static_cast<int>(index));
    const wxSize extent = dc.GetTextExtent(text);
    dc.DrawText(text, rect.x, rect.y + (rect.height - extent.y) / 2);
}

void DBVlist::OnMouseMove(wxMouseEvent& event)
{
    SetHoverAt(event.GetEventType() == wxEVT_LEAVE_WINDOW ? wxDefaultPosition : event.GetPosition());
    event.Skip();
}

void DBVlist::SetHoverAt(const wxPoint& position)
{
    int row = -1;
    const wxSize client = GetClientSize();
    if (position != wxDefaultPosition && wxRect(client).Contains(position))
        row = VirtualHitTest(position.y);
    if (row != m_hoverRow)
    {
        if (m_hoverRow != -1 && m_hoverRow < static_cast<int>(GetItemCount()))
            RefreshRow(static_cast<size_t>(m_hoverRow));
        if (row != -1)
            RefreshRow(static_cast<size_t>(row));
        m_hoverRow = row;
    }
}

void DBVlist::OnRightUp(wxMouseEvent& event)
{
    if (m_rearrangeMode)
    {
        event.Skip();
        return;
    }
    if (m_hoverRow == -1)
        return;
    wxCommandEvent click(wxEVT_TOOL_RCLICKED, m_hoverRow);
    click.SetInt(m_hoverRow);
    click.SetEventObject(this);
    wxWeakRef<DBVlist> self(this);
    GetEventHandler()->ProcessEvent(click);
    // The menu (and a dialog after it) took the pointer, and no leave event came.
    if (self)
        self->FollowPointer();
}

void DBVlist::FollowPointer()
{
    SetHoverAt(IsShownOnScreen() ? ScreenToClient(wxGetMousePosition()) : wxDefaultPosition);
}

void DBVlist::OnThumbnailReady(wxCommandEvent& event)
{
    const int row = event.GetInt();
    if (row >= 0 && row < static_cast<int>(GetItemCount()))
        RefreshRow(static_cast<size_t>(row));
}
