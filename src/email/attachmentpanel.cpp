#include "email/attachmentpanel.h"


#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/utils.h>

#include "app/sysutils.h"
#include "app/texts.h"
#include "data/blobs.h"
#include "data/mailqueries.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/imageroutines.h"
#include "ui/popupmenu.h"

wxBEGIN_EVENT_TABLE(AttachmentPanel, wxPanel)
    EVT_BUTTON(wxID_ANY, AttachmentPanel::OnRemoveButton)
    EVT_LIST_ITEM_ACTIVATED(wxID_ANY, AttachmentPanel::OnListActivated)
    EVT_LIST_ITEM_RIGHT_CLICK(wxID_ANY, AttachmentPanel::OnListRightClick)
wxEND_EVENT_TABLE()

AttachmentPanel::AttachmentPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxNO_BORDER, "panel")
{
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, TextOf("ATTACHMENTS"));
    box->GetStaticBox()->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_list = new wxListCtrl(box->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxLC_ICON | wxLC_AUTOARRANGE | wxLC_SINGLE_SEL, wxDefaultValidator, "listCtrl");
    box->Add(m_list, 1, wxEXPAND | wxALL, 4);
    m_removeButton = new bitmapButton(box->GetStaticBox(), ID_REMOVE, gIcons32 ? gIcons32->GetBitmap(6361) : nullptr,
                                      TextOf("EMAIL_ATTACHMENT_REMOVE_HELP"), wxString(), -1, 40, BB_LABEL_RIGHT);
    box->Add(m_removeButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    SetSizer(box);
    m_imageList = new wxImageList(32, 32, true, 1);
    m_list->SetImageList(m_imageList, wxIMAGE_LIST_NORMAL);
}

AttachmentPanel::~AttachmentPanel()
{
    m_list->SetImageList(nullptr, wxIMAGE_LIST_NORMAL);
    delete m_imageList;
}

bool AttachmentPanel::AddItem(const wxString& name, int rowId)
{
    wxBitmap icon = GetFileIcon(name, 32, nullptr);
    if (!icon.IsOk() && gIcons32 && gIcons32->GetBitmap(6383))
        icon = *gIcons32->GetBitmap(6383);
    int image = -1;
    if (icon.IsOk())
    {
        if (icon.GetWidth() != 32 || icon.GetHeight() != 32)
        {
            wxImage picture = icon.ConvertToImage();
            ParallelRescale(picture, 32, 32, wxIMAGE_QUALITY_HIGH);
            icon = wxBitmap(picture);
        }
        image = m_imageList->Add(icon);
    }
    // As it is, whatever hides in it, and short enough to stand under its icon.
    const long index = m_list->InsertItem(0, ShownFileName(name, 40), image);
    m_list->SetItemData(index, rowId);
    return true;
}

bool AttachmentPanel::RemoveItem(long index)
{
    if (index < 0 || index >= m_list->GetItemCount())
        return false;
    const int rowId = static_cast<int>(m_list->GetItemData(index));
    // The row first: an item whose row stays (database closed or failing) stays listed.
    if (!DeleteAttachment(rowId))
    {
        wxBell();
        return false;
    }
    m_list->DeleteItem(index);
    m_list->Refresh();
    return true;
}

void AttachmentPanel::OnRemoveButton(wxCommandEvent& event)
{
    if (event.GetId() != ID_REMOVE)
    {
        event.Skip();
        return;
    }
    const long selected = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (selected < 0)
    {
        wxBell();
        return;
    }
    RemoveItem(selected);
}

void AttachmentPanel::OnListRightClick(wxListEvent& event)
{
    const long index = event.GetIndex();
    wxMenu menu;
    menu.Append(wxID_DELETE, TextOf("EMAIL_REMOVE_ATTACHMENT"));
    const int chosen = ChooseFromPopupMenu(m_list, menu);
    if (chosen == wxID_DELETE)
        RemoveItem(index);
}
