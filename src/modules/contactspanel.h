#pragma once
// The Contacts screen: an address book with a photo per person. The list of contacts at the
// left, the form of the selected one at the right, and an action row below it. Edits reach the
// database only through Apply; edits not applied are never dropped without asking.
#include <array>

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "modules/contactstore.h"
#include "ui/dbvlist.h"
#include "ui/picturethread.h"

class MainWindowAccess;
class wxButton;
class wxStaticBitmap;
class wxTextCtrl;

enum
{
    ID_CONTACTS_LIST = 7300,
    ID_CONTACTS_RESET_PICTURE = 7301,
    ID_CONTACTS_LOAD_PICTURE = 7302,
    ID_CONTACTS_DELETE = 7303,
    ID_CONTACTS_NEW = 7304,
    ID_CONTACTS_EMAIL = 7305,
    ID_CONTACTS_RESET = 6358,
    ID_CONTACTS_APPLY = 6359,
    ID_CONTACTS_CHANGE_ORDER = 6372,
};

class ContactsList : public DBVlist
{
public:
    ContactsList(wxWindow* parent, wxWindowID id, bool rearrangeMode, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);

    // Whether the row would show the person icon (the contact has no thumbnail that decodes).
    bool ShowsPersonIcon(int index) const;

protected:
    void DrawRow(wxDC& dc, const wxRect& rect, size_t index, const ListedRow& row) const override;
};

class wxGridBagSizer;

class contactsPanel : public wxPanel
{
public:
    contactsPanel(MainWindowAccess* owner, wxWindow* parent);
    ~contactsPanel() override;

    void LoadContact();
    // Apply; false (the user told, the form kept) when nothing was stored.
    bool SaveContact();
    bool NewContact();
    void ResetPicture();
    void EnableFormButtons(bool enable);
    void UpdateCurrent();
    // Before the form is left (another contact, New, Quit): asks whether to apply unapplied
    // edits. False when the user wanted them applied and that failed, so the form must stay.
    bool OfferToApplyEdits();
    bool HasUnappliedEdits() const { return m_dirty; }

    ContactsList* GetList() const { return m_list; }
    wxTextCtrl* GetField(int column) const { return m_fields[column]; }
    int GetCurrentId() const { return m_currentId; }
    bool HasOwnPicture() const { return m_hasPicture; }
    const wxBitmap& GetPicture() const { return m_picture; }
    const wxBitmap& GetThumb() const { return m_thumb; }
    // Whether a chosen photo is still being decoded.
    bool IsDecodingPicture() const { return m_pictureDecode != nullptr; }
    // The form's gaps narrow where the screen is too small for them.
    bool Layout() override;

private:
    void OnCommand(wxCommandEvent& event);
    void OnListRightClick(wxCommandEvent& event);
    void OnFieldEdited(wxCommandEvent& event);
    void SelectContact(int index);
    // Reloads the list and selects the current contact's row, without an event.
    void ShowCurrentInList();
    void LoadPicture();
    void TakePicture(const wxImage& image, int contact);
    void DeleteContact();
    void ChangeOrder();
    bool Ask(const char* key);
    void Tell(const char* key);

    MainWindowAccess* m_owner;
    ContactsList* m_list = nullptr;
    int m_currentId = -1;
    int m_currentIndex = -1;
    wxStaticBitmap* m_pictureCtrl = nullptr;
    wxBitmap m_picture;
    wxBitmap m_defaultPicture;
    wxBitmap m_thumb;
    bool m_hasPicture = false; // the photo is the contact's own, not the placeholder
    bool m_dirty = false;      // fields or photo changed since the contact was loaded or applied
    bool m_loading = false;
    PictureDecodeCancel m_pictureDecode; // the chosen photo's decode in work; null when none
    std::array<wxTextCtrl*, kContactFieldCount> m_fields{}; // by column (kContactColumns)
    wxButton* m_resetButton = nullptr;
    wxButton* m_applyButton = nullptr;
    wxButton* m_resetPictureButton = nullptr;
    wxButton* m_loadPictureButton = nullptr;
    wxGridBagSizer* m_grid = nullptr;
    wxDECLARE_EVENT_TABLE();
};
