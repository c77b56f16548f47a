#include "ui/toolbar.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <wx/sizer.h>

#include "ui/bitmapbutton.h"

Toolbar::Toolbar(wxWindow* parent, int buttonWidth, int buttonHeight, long style)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, buttonHeight + 8), style | wxFULL_REPAINT_ON_RESIZE,
              "panel"),
      m_buttonWidth(buttonWidth), m_buttonHeight(buttonHeight), m_sizer(new wxBoxSizer(wxVERTICAL))
{
    SetSizer(m_sizer);
    // Its rows decide its height, not the one row it is made with.
    SetMinSize(wxDefaultSize);
}

void Toolbar::Add(const Item& item)
{
    m_items.push_back(item);
    // Built on one row; the bar's width, once it has one, decides the rows.
    m_arranged = Arrangement();
    Rearrange(m_arrangedWidth);
}

bitmapButton* Toolbar::Append(bitmapButton* button)
{
    Item item;
    item.window = button;
    item.flags = wxEXPAND | wxALL;
    Add(item);
    return button;
}

bitmapButton* Toolbar::AddButton(int id, const wxString& label, wxBitmap* bitmap, const wxString& tooltip, int style,
                                 int width, int height)
{
    return Append(new bitmapButton(this, id, bitmap, label, tooltip, width == -1 ? m_buttonWidth : width,
                                   height == -1 ? m_buttonHeight : height, style));
}

bitmapButton* Toolbar::AddRadioButton(int id, int groupId, const wxString& label, wxBitmap* bitmap,
                                      const wxString& tooltip, int style)
{
    return Append(
        new bitmapRadioButton(this, id, groupId, bitmap, label, tooltip, m_buttonWidth, m_buttonHeight, style));
}

bitmapButton* Toolbar::AddToggleButton(int id, const wxString& label, wxBitmap* bitmap, const wxString& tooltip,
                                       int style)
{
    return Append(new bitmapToggleButton(this, id, bitmap, label, tooltip, m_buttonWidth, m_buttonHeight, style));
}

void Toolbar::AddControl(wxWindow* window, int proportion, int flags, double minShare)
{
    Item item;
    item.window = window;
    item.proportion = proportion;
    item.flags = flags;
    item.minShare = minShare;
    if (minShare > 0)
        item.baseMinWidth = window->GetMinSize().x;
    Add(item);
}

void Toolbar::AddSpacer(int size)
{
    if (size <= 0)
        return;
    Item item;
    item.space = size;
    Add(item);
}

void Toolbar::AddStretchSpacer(int proportion)
{
    Item item;
    item.proportion = std::max(proportion, 1);
    Add(item);
}

int Toolbar::ItemWidth(const Item& item, int barWidth) const
{
    if (!item.window)
        return item.space;
    int width = item.minShare > 0 ? std::max(item.baseMinWidth, 0) : item.window->GetEffectiveMinSize().x;
    if (item.minShare > 0 && barWidth > 0 && barWidth < std::numeric_limits<int>::max())
        width = std::max(width, static_cast<int>(std::ceil(item.minShare * barWidth)));
    return width + (item.flags & wxLEFT ? m_border : 0) + (item.flags & wxRIGHT ? m_border : 0);
}

int Toolbar::GetOneRowWidth() const
{
    int width = 0;
    for (const Item& item : m_items)
        if (Shown(item))
            width += ItemWidth(item, m_arrangedWidth);
    return width;
}

Toolbar::Arrangement Toolbar::Arrange(int width) const
{
    if (width <= 0)
        width = std::numeric_limits<int>::max();
    Arrangement a;
    std::vector<size_t> all;
    long total = 0, spaces = 0;
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        all.push_back(i);
        if (!Shown(m_items[i]))
            continue;
        total += ItemWidth(m_items[i], width);
        if (!m_items[i].window)
            spaces += m_items[i].space;
    }
    if (total <= width)
    {
        a.rows.push_back(all);
        return a;
    }
    // The fixed spaces are the first to give way: they only group the tools.
    if (total - spaces <= width)
    {
        a.spaceScale = spaces > 0 ? double(width - (total - spaces)) / double(spaces) : 0;
        a.rows.push_back(all);
        return a;
    }
    // Then the tools go on onto a further row, each row as full as it can be. A fixed space
    // where a row breaks is dropped; a stretching one moves on with the tools after it, so a
    // tool kept to the right stays there. Hidden tools keep their place in the order, so that
    // showing one puts it where it belongs.
    std::vector<size_t> row;
    long used = 0;
    for (size_t i : all)
    {
        const Item& item = m_items[i];
        const bool shown = Shown(item);
        const int w = shown ? ItemWidth(item, width) : 0;
        if (item.window && shown && used + w > width && used > 0)
        {
            std::vector<size_t> carried;
            while (!row.empty() && (!m_items[row.back()].window || !Shown(m_items[row.back()])))
            {
                if (!m_items[row.back()].window && m_items[row.back()].proportion > 0)
                    carried.insert(carried.begin(), row.back());
                else if (m_items[row.back()].window)
                    carried.insert(carried.begin(), row.back()); // a hidden tool
                row.pop_back();
            }
            a.rows.push_back(row);
            row = carried;
            used = 0;
        }
        if (!item.window && item.proportion == 0 && used == 0)
            continue;
        row.push_back(i);
        used += w;
    }
    if (!row.empty())
        a.rows.push_back(row);
    return a;
}

bool Toolbar::Rearrange(int width)
{
    for (Item& item : m_items)
        if (item.minShare > 0 && width > 0)
            item.window->SetMinSize(
                wxSize(std::max(item.baseMinWidth, static_cast<int>(std::ceil(item.minShare * width))), -1));
    m_arrangedWidth = width;
    Arrangement a = Arrange(width);
    if (a == m_arranged && !m_rows.empty())
        return false;
    m_sizer->Clear(false); // the rows go; the tools stay
    m_rows.clear();
    for (const std::vector<size_t>& indices : a.rows)
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        for (size_t i : indices)
        {
            const Item& item = m_items[i];
            if (item.window)
                row->Add(item.window, item.proportion, item.flags, m_border);
            else if (item.proportion > 0)
                row->AddStretchSpacer(item.proportion);
            else if (const int size = static_cast<int>(std::floor(item.space * a.spaceScale)); size > 0)
                row->AddSpacer(size);
        }
        m_sizer->Add(row, 0, wxEXPAND);
        m_rows.push_back(row);
    }
    m_arranged = std::move(a);
    InvalidateBestSize();
    return true;
}

bool Toolbar::InformFirstDirection(int direction, int size, int)
{
    if (direction != wxHORIZONTAL || size <= 0)
        return false;
    Rearrange(size);
    InvalidateBestSize();
    return true;
}

bool Toolbar::Layout()
{
    Rearrange(GetClientSize().x);
    const bool done = wxPanel::Layout();
    // The screen around the bar makes room for the rows it now has (once for each height it
    // asks, so that a bar given more height than it asks never starts this again).
    const int wanted = GetBestSize().y;
    if (GetSize().y != wanted && wanted != m_askedHeight && !m_relayoutPending)
    {
        m_askedHeight = wanted;
        m_relayoutPending = true;
        CallAfter([this] {
            m_relayoutPending = false;
            for (wxWindow* w = this; w && !w->IsTopLevel(); w = w->GetParent())
                w->InvalidateBestSize();
            for (wxWindow* w = GetParent(); w && !w->IsTopLevel(); w = w->GetParent())
                w->Layout();
        });
    }
    return done;
}

bitmapButton* Toolbar::GetButton(int id)
{
    return dynamic_cast<bitmapButton*>(wxWindow::FindWindowById(id));
}

bitmapButton* Toolbar::FindButton(wxWindow* parent, int id)
{
    return parent ? dynamic_cast<bitmapButton*>(parent->FindWindow(id)) : nullptr;
}

bool Toolbar::GetToolState(int id)
{
    const bitmapButton* button = GetButton(id);
    return button && button->GetValue();
}

void Toolbar::ToggleTool(int id, bool checked)
{
    if (bitmapButton* button = GetButton(id))
        button->SetValue(checked, false);
}
