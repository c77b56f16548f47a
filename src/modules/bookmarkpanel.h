#pragma once
// The bookmark column at the right of the Internet screen: the user's bookmarks with their
// page icons; a click opens one, a right click offers edit, delete, start page and the order.
// BookmarkEditDialog edits one bookmark's address and label (also for adding one).
#include <functional>

#include <wx/dialog.h>
#include <wx/panel.h>

#include "app/signalbus.h"
#include "ui/dbvlist.h"

class wxMenu;
class wxTextCtrl;

enum BookmarkCommand
{
    BOOKMARK_EDIT = 6389,
    BOOKMARK_DELETE = 6390,
    BOOKMARK_SET_STARTPAGE = 6391,
    BOOKMARK_CHANGE_ORDER = 6372,
};

class BookmarkListBox : public DBVlist
{
public:
    static constexpr int kPictureSize = 32;

    BookmarkListBox(wxWindow* parent, wxWindowID id, bool rearrangeMode, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxBORDER_NONE);

protected:
    void DrawRow(wxDC& dc, const wxRect& rect, size_t index, const ListedRow& row) const override;
};

class BookmarkEditDialog : public wxDialog
{
public:
    BookmarkEditDialog(wxWindow* parent, const wxString& url, const wxString& label);

    wxString GetUrl() const;
    wxString GetBookmarkLabel() const;
    wxTextCtrl* GetUrlText() const { return m_urlText; }
    wxTextCtrl* GetLabelText() const { return m_labelText; }

private:
    void OnButton(wxCommandEvent& event);

    wxTextCtrl* m_urlText = nullptr;
    wxTextCtrl* m_labelText = nullptr;

    wxDECLARE_EVENT_TABLE();
};

class BookmarkPanel : public wxPanel, public SignalReceiver
{
public:
    // Opens an address in the screen's web view; false when it was refused.
    using Opener = std::function<bool(const wxString& url)>;

    BookmarkPanel(wxWindow* parent, Opener open, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);
    ~BookmarkPanel() override;

    void Reload();
    bool OnSignal(const int& code, int id, const wxString& text) override;
    BookmarkListBox* GetList() const { return m_list; }

private:
    void OnOpen(wxCommandEvent& event);
    void OnContextMenu(wxCommandEvent& event);
    void OnListLeftUp(wxMouseEvent& event);
    void EditBookmark(int id, const wxString& url, const wxString& label);
    void DeleteBookmark(int id);
    void ChangeOrder();

    Opener m_open;
    BookmarkListBox* m_list = nullptr;

    wxDECLARE_EVENT_TABLE();
};
