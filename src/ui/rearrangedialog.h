#pragma once
// The dialog in which the user puts the rows of a list (bookmarks, contacts, radio or TV
// stations) into the order of their choice: a second copy of the list in rearrange mode, up and
// down arrows, APPLY (writes the order, ends with wxID_OK) and CANCEL (writes nothing).
#include <functional>

#include <wx/dialog.h>

class DBVlist;
class bitmapButton;

// The module screens make their list for the dialog by name ("bookmarks", "contacts",
// "radiostations", "tvstations"); the list is built in rearrange mode on the given parent.
using RearrangeListMaker = std::function<DBVlist*(wxWindow* parent)>;
void RegisterRearrangeList(const wxString& listName, RearrangeListMaker maker);

class RearrangeDbTableDialog : public wxDialog
{
public:
    // A name without a list gives a dialog without one: the arrows stay disabled and APPLY
    // acts as CANCEL.
    RearrangeDbTableDialog(wxWindow* parent, const wxString& listName);

    DBVlist* GetList() const { return m_list; }
    bitmapButton* GetUpButton() const { return m_upButton; }
    bitmapButton* GetDownButton() const { return m_downButton; }

private:
    void OnButton(wxCommandEvent& event);
    void OnListSelect(wxCommandEvent& event);
    void UpdateButtons();

    DBVlist* m_list = nullptr;
    bitmapButton* m_upButton = nullptr;
    bitmapButton* m_downButton = nullptr;
};
