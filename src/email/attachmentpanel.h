#pragma once
// The composer's attachment strip: large file icons with names, each item one row of
// "attachments" (its id as item data), and a button that removes the selected one. Removing
// deletes the row first; the item goes only once the row is gone.

#include <wx/panel.h>

class bitmapButton;
class wxImageList;
class wxListCtrl;
class wxListEvent;
class wxMenu;

class AttachmentPanel : public wxPanel
{
public:
    enum { ID_REMOVE = 6357 };

    AttachmentPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);
    ~AttachmentPanel() override;

    // Adds an item in front of all others with the icon of the name's file type.
    bool AddItem(const wxString& name, int rowId);
    // Deletes the item's row, then the item; false (the item stays) when the row was not deleted.
    bool RemoveItem(long index);

    wxListCtrl* GetList() const { return m_list; }
    bitmapButton* GetRemoveButton() const { return m_removeButton; }

private:
    void OnRemoveButton(wxCommandEvent& event);
    void OnListRightClick(wxListEvent& event);
    void OnListActivated(wxListEvent& event) {}

    wxListCtrl* m_list = nullptr;
    wxImageList* m_imageList = nullptr;
    bitmapButton* m_removeButton = nullptr;

    wxDECLARE_EVENT_TABLE();
};
