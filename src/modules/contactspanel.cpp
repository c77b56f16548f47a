/*
 * Fills a form from the contact selected in a list and writes it back on request. A selection
 * passes through OnCommand to SelectContact, which first settles unapplied edits and then lets
 * LoadContact fill the form; SaveContact goes the other way and has the list reloaded. m_currentId
 * ties the form to its contact, -1 meaning none, and has to be set before LoadContact runs. A
 * chosen photo takes a detour: it is decoded in the background and comes back through TakePicture,
 * which changes the form but not the database.
 */
#include "modules/contactspanel.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/gbsizer.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/addresses.h"
#include "app/app.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "app/resources.h"
#include "app/texts.h"
#include "data/blobs.h"
#include "data/db.h"
#include "ui/accessiblenames.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/mainwindow_access.h"
#include "ui/rearrangedialog.h"
#include "ui/screenblur.h"
#include "ui/toolbar.h"

namespace {

// Column indexes (kContactColumns) of the form's fields.
enum Field
{
    // Starts at 0, because these values index m_fields directly. LoadContact and SaveContact copy
    // row fields by the same index, so the order here has to follow the stored columns.
    FIRSTNAME,
    LASTNAME,
    STREET1,
    STREET2,
    ZIP,
    CITY,
    COUNTRY,
    PHONE,
    MOBILE,
    EMAIL,
    WWW,
    NOTES
};

// The file control shows the path row and the source buttons (stored attachments too).
constexpr int kPictureChooserFlags = 1 | 4;
constexpr int kPersonIcon = 6392;

} // namespace

ContactsList::ContactsList(wxWindow* parent, wxWindowID id, bool rearrangeMode, const wxPoint& pos, const wxSize& size)
    : DBVlist(parent, id, rearrangeMode, pos, size, wxBORDER_NONE)
{
    SetRows(ContactRows());
    m_rowHeight = wxGetApp().ScaleLength(80);
    Reload();
}

bool ContactsList::ShowsPersonIcon(int index) const
{
    // The thumbnail is fetched by the contact's id and decoded only to see whether that works; the
    // image is dropped again. No drawn row is needed for the answer.
    const wxMemoryBuffer thumb = ReadContactThumb(IdAt(index));
    return thumb.IsEmpty() || !ImageFromBlob(thumb.GetData(), static_cast<int>(thumb.GetDataLen()));
}

void ContactsList::DrawRow(wxDC& dc, const wxRect& rect, size_t index, const ListedRow& row) const
{
    const ContactListRow contact = ContactListRowOf(row);
    const wxString& label = contact.label;
    std::unique_ptr<wxImage> thumb =
        contact.thumb.IsEmpty() ? nullptr : ImageFromBlob(contact.thumb.GetData(), static_cast<int>(contact.thumb.GetDataLen()));
    // Declared outside the branch because bitmap may point to it until DrawBitmapButton has
    // returned.
    wxBitmap own;
    // The icon is the fallback and may itself be null when gIcons32 is not there; a thumbnail that
    // decodes replaces it below.
    const wxBitmap* bitmap = gIcons32 ? gIcons32->GetBitmap(kPersonIcon) : nullptr;
    if (thumb && thumb->IsOk())
    {
        own = wxBitmap(*thumb);
        bitmap = &own;
    }
    DrawBitmapButton(dc, GetBackgroundColour(), rect, label, bitmap, BB_LABEL_RIGHT, IsSelected(index),
                     m_hoverRow == static_cast<int>(index), false, 2, 4, 2, 2, true, -1);
}

namespace {
// The form's gap between columns, and the least it narrows to on a small screen.
constexpr int kFormGap = 16;
constexpr int kLeastFormGap = 4;
} // namespace

// Command events climb from the buttons through the static boxes to this panel, so a single
// handler can sort them by id. A new button needs only an id and a case in OnCommand.
wxBEGIN_EVENT_TABLE(contactsPanel, wxPanel)
    EVT_MENU(wxID_ANY, contactsPanel::OnCommand)
    EVT_BUTTON(wxID_ANY, contactsPanel::OnCommand)
    EVT_LISTBOX(ID_CONTACTS_LIST, contactsPanel::OnCommand)
    EVT_TOOL_RCLICKED(wxID_ANY, contactsPanel::OnListRightClick)
wxEND_EVENT_TABLE()

contactsPanel::contactsPanel(MainWindowAccess* owner, wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      m_owner(owner)
{
    lumoraApp& app = wxGetApp();
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // Kept for the panel's lifetime, so that going back to the placeholder needs no second load.
    m_defaultPicture = LoadResourceBitmap("dummy_96_png");
    m_picture = m_defaultPicture;
    m_thumb = LoadResourceBitmap("dummy_32_png");
    // The name has to match the one ChangeOrder hands to the rearrange dialog. The function builds
    // a second list, in rearrange mode, and leaves m_list alone.
    RegisterRearrangeList("contacts", [](wxWindow* p) { return new ContactsList(p, wxID_ANY, true); });

    auto* main = new wxBoxSizer(wxHORIZONTAL);
    auto* listBox = new wxStaticBoxSizer(wxHORIZONTAL, this, TextOf("CONTACTS"));
    listBox->GetStaticBox()->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_list = new ContactsList(listBox->GetStaticBox(), ID_CONTACTS_LIST, false, wxDefaultPosition,
                              wxSize(app.ScaleLength(240), -1));
    listBox->Add(m_list, 1, wxEXPAND | wxALL, 4);
    main->Add(listBox, 0, wxEXPAND);

    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* details = new wxStaticBoxSizer(wxVERTICAL, this, TextOf("CONTACT_DETAILS"));
    // Controls laid out by a wxStaticBoxSizer belong to its static box, so the form's controls
    // take this window as parent and not the panel.
    wxWindow* box = details->GetStaticBox();
    box->SetBackgroundStyle(wxBG_STYLE_PAINT);
    auto* grid = m_grid = new wxGridBagSizer(8, kFormGap);
    auto label = [&](const char* key, int row, int column, int flags = wxALIGN_CENTER_VERTICAL) {
        grid->Add(new wxStaticText(box, wxID_ANY, TextOf(key)), wxGBPosition(row, column), wxDefaultSpan, flags);
    };
    // Here column is the contact's field index and col the grid column. For example,
    // field(LASTNAME, 3, 5, 3) fills m_fields[LASTNAME] and covers grid columns 5 to 7 of row 3.
    auto field = [&](int column, int row, int col, int span, long style = 0) {
        auto* text = new wxTextCtrl(box, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, style);
        // The columns, not the toolkit's default field width, decide how wide a field is: the
        // form fits the smallest screen.
        text->SetMinSize(wxSize(app.ScaleLength(40), -1));
        text->Bind(wxEVT_TEXT, &contactsPanel::OnFieldEdited, this);
        m_fields[column] = text;
        grid->Add(text, wxGBPosition(row, col), wxGBSpan(1, span), wxEXPAND);
        return text;
    };
    label("CONTACTS_PICTURE", 0, 0, wxALIGN_TOP | wxALIGN_LEFT);
    m_pictureCtrl = new wxStaticBitmap(box, wxID_ANY, m_picture);
    // Spans rows 0 to 2 and columns 1 and 2, which leaves columns 3 and 4 beside it for the two
    // picture buttons.
    grid->Add(m_pictureCtrl, wxGBPosition(0, 1), wxGBSpan(3, 2), wxBOTTOM, 16);
    m_resetPictureButton = new wxButton(box, ID_CONTACTS_RESET_PICTURE, TextOf("CONTACTS_RESET_PICTURE"));
    grid->Add(m_resetPictureButton, wxGBPosition(1, 3), wxGBSpan(1, 2), wxALIGN_RIGHT);
    m_loadPictureButton = new wxButton(box, ID_CONTACTS_LOAD_PICTURE, TextOf("CONTACTS_LOAD_PICTURE"));
    grid->Add(m_loadPictureButton, wxGBPosition(2, 3), wxGBSpan(1, 2), wxALIGN_RIGHT);
    label("CONTACTS_FIRSTNAME", 3, 0);
    field(FIRSTNAME, 3, 1, 3);
    label("CONTACTS_LASTNAME", 3, 4, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    field(LASTNAME, 3, 5, 3);
    label("CONTACTS_STREET", 4, 0);
    field(STREET1, 4, 1, 7);
    // The address's second line has no label of its own: it is named after the first.
    NameField(field(STREET2, 5, 1, 7), AccessibleNameOfLabel(TextOf("CONTACTS_STREET")));
    label("CONTACTS_ZIP", 6, 0);
    field(ZIP, 6, 1, 1);
    label("CONTACTS_CITY", 6, 2);
    field(CITY, 6, 3, 2);
    label("CONTACTS_COUNTRY", 6, 5);
    field(COUNTRY, 6, 6, 2);
    label("CONTACTS_PHONE", 7, 0);
    field(PHONE, 7, 1, 3);
    label("CONTACTS_MOBILE", 7, 4, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    field(MOBILE, 7, 5, 3);
    label("CONTACTS_EMAIL", 8, 0);
    field(EMAIL, 8, 1, 3);
    label("CONTACTS_WWW", 8, 4, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    field(WWW, 8, 5, 3);
    label("CONTACTS_NOTES", 9, 0, wxALIGN_TOP | wxALIGN_LEFT);
    field(NOTES, 9, 1, 7, wxTE_MULTILINE)->SetMinSize(wxSize(app.ScaleLength(40), 80));
    m_resetButton = new wxButton(box, ID_CONTACTS_RESET, TextOf("RESET"));
    grid->Add(m_resetButton, wxGBPosition(10, 1), wxDefaultSpan, wxEXPAND);
    m_applyButton = new wxButton(box, ID_CONTACTS_APPLY, TextOf("APPLY"));
    grid->Add(m_applyButton, wxGBPosition(10, 6), wxGBSpan(1, 2), wxEXPAND);
    // A field of the left half spans columns 1 to 3 and one of the right half 5 to 7. Each half
    // thus holds two growing columns, and both gain the same share of extra width.
    for (int column : {1, 3, 5, 7})
        grid->AddGrowableCol(column);
    details->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);
    right->Add(details, 1, wxEXPAND | wxLEFT, 8);

    auto* actions = new wxStaticBoxSizer(wxHORIZONTAL, this, TextOf("ACTIONS"));
    actions->GetStaticBox()->SetBackgroundStyle(wxBG_STYLE_PAINT);
    const wxSize buttonSize = app.ScaleSize(wxSize(144, 48));
    auto* bar = new Toolbar(actions->GetStaticBox(), buttonSize.x, buttonSize.y);
    auto tool = [&](int id, const char* labelKey, const char* tooltip, int icon) {
        bar->AddButton(id, TextOf(labelKey), gIcons32 ? gIcons32->GetBitmap(icon) : nullptr, TextOf(tooltip),
                       BB_LABEL_RIGHT);
    };
    tool(ID_CONTACTS_DELETE, "CONTACTS_DELETE_ENTRY", "CONTACTS_DELETE_ENTRY_HELP", 6354);
    tool(ID_CONTACTS_NEW, "CONTACTS_NEW_ENTRY", "CONTACTS_NEW_ENTRY_HELP", 6375);
    bar->AddStretchSpacer(1);
    tool(ID_CONTACTS_EMAIL, "CONTACTS_SEND_EMAIL", "CONTACTS_SEND_EMAIL_HELP", 6301);
    actions->Add(bar, 1, wxEXPAND);
    right->Add(actions, 0, wxEXPAND | wxLEFT, 8);
    main->Add(right, 1, wxEXPAND);
    SetSizer(main);

    // These two come last, since they use the list, the fields and the buttons made above.
    // UpdateCurrent goes first because LoadContact reads the id it sets.
    UpdateCurrent();
    LoadContact();
}

bool contactsPanel::Layout()
{
    // Layout can be called before the constructor has made the grid and set the sizer; the gap is
    // then left alone.
    if (m_grid && GetSizer())
    {
        // Back to the full gap before measuring. Otherwise the width would be taken with an
        // already narrowed gap, and the form could not widen again on a larger window.
        m_grid->SetHGap(kFormGap);
        const int over = GetSizer()->CalcMin().x - GetClientSize().x;
        // Eight columns have 7 gaps. If the form is 30 pixels too wide, (30 + 6) / 7 rounds up to
        // 5, so the gap becomes 11 and frees 35 pixels. From 78 pixels on the cut is 12 or more,
        // and the gap stays at its least value, 4.
        const int gaps = m_grid->GetCols() - 1;
        if (over > 0 && gaps > 0)
            m_grid->SetHGap(std::max(kLeastFormGap, kFormGap - (over + gaps - 1) / gaps));
    }
    return wxPanel::Layout();
}

// Takes the current contact from the list's selection, so it belongs after a reload of the list
// and before LoadContact. It does not touch the form.
void contactsPanel::UpdateCurrent()
{
    // The list keeps only the ids that were selected; with none, the first contact is shown.
    if (m_list->GetFirstSelection() < 0 && m_list->GetItemCount() > 0)
        m_list->SelectIndex(0, false);
    m_currentIndex = m_list->GetFirstSelection();
    m_currentId = m_list->IdAt(m_currentIndex);
}

void contactsPanel::EnableFormButtons(bool enable)
{
    // The toolbar's buttons are not among these: New has to work while no contact is shown, or an
    // empty list could never get its first entry.
    for (wxButton* b : {m_resetButton, m_applyButton, m_resetPictureButton, m_loadPictureButton})
        b->Enable(enable);
}

void contactsPanel::ResetPicture()
{
    // Restores the small placeholder only. m_picture and m_hasPicture are not changed here;
    // LoadContact sets them itself before calling this.
    m_thumb = LoadResourceBitmap("dummy_32_png");
}

contactsPanel::~contactsPanel()
{
    // The decode's callback holds a pointer to this panel, so it must not run once the panel is
    // gone.
    CancelPictureDecode(m_pictureDecode);
}

void contactsPanel::LoadContact()
{
    CancelPictureDecode(m_pictureDecode); // a photo chosen for the contact that was shown
    ContactRow row;
    // The tests run left to right, so gDB is dereferenced only when it is set. Without a current
    // contact the database is not asked.
    const bool found = m_currentId != -1 && gDB && LoadContactRow(*gDB, m_currentId, row);
    m_picture = m_defaultPicture;
    m_hasPicture = false;
    if (!found)
    {
        // The fields keep what they show; nothing can be applied to them.
        ResetPicture();
        m_pictureCtrl->SetBitmap(m_picture);
        EnableFormButtons(false);
        m_dirty = false;
        return;
    }
    // ChangeValue sends no text event of its own; the flag also makes OnFieldEdited ignore one
    // that arrives during the fill, so loading does not count as editing.
    m_loading = true;
    for (int i = 0; i < kContactFieldCount; ++i)
        m_fields[i]->ChangeValue(row.fields[i]);
    m_loading = false;
    if (row.photo.IsOk())
    {
        m_picture = wxBitmap(row.photo);
        m_thumb = wxBitmap(row.thumb);
        m_hasPicture = true;
    }
    else
        ResetPicture();
    m_pictureCtrl->SetBitmap(m_picture);
    EnableFormButtons(true);
    m_dirty = false;
    // The new picture may differ in size from the one before, so the form is laid out again.
    Layout();
}

bool contactsPanel::SaveContact()
{
    ContactFields fields;
    for (int i = 0; i < kContactFieldCount; ++i)
        fields[i] = m_fields[i]->GetValue();
    wxImage photo, thumb;
    // Without a picture of its own the contact is saved with null pointers, so the placeholder is
    // never handed over as a photo.
    if (m_hasPicture)
    {
        photo = m_picture.ConvertToImage();
        thumb = m_thumb.ConvertToImage();
    }
    if (m_currentId == -1 || !gDB ||
        !SaveContactRow(*gDB, m_currentId, fields, m_hasPicture ? &photo : nullptr, m_hasPicture ? &thumb : nullptr))
    {
        DLOG("contactsPanel::SaveContact: contact %d was not stored", m_currentId);
        Tell("CONTACTS_SAVE_FAILED");
        // m_dirty is still set here, so the edits remain pending and OfferToApplyEdits will ask
        // about them again.
        return false;
    }
    m_dirty = false;
    ShowCurrentInList();
    return true;
}

void contactsPanel::ShowCurrentInList()
{
    m_list->Reload();
    // Looked up by id, because the contact may stand in another row after the reload.
    m_currentIndex = m_list->IndexOfId(m_currentId);
    m_list->SelectIndex(m_currentIndex, false);
    m_list->Refresh();
}

bool contactsPanel::NewContact()
{
    const int id = gDB ? AddContactRow(*gDB) : -1;
    if (id == -1)
    {
        Tell("CONTACTS_NEW_FAILED");
        return false;
    }
    // Only the id and the list move to the new contact. The caller settles the old edits
    // beforehand and calls LoadContact afterwards, as OnCommand does; on failure the current
    // contact stays.
    m_currentId = id;
    ShowCurrentInList();
    return true;
}

bool contactsPanel::OfferToApplyEdits()
{
    // Without a current contact there is no record the edits could go to, so nothing is asked.
    if (!m_dirty || m_currentId == -1)
        return true;
    if (!Ask("CONTACTS_APPLY_Q"))
    {
        m_dirty = false; // the user chose to drop them
        return true;
    }
    return SaveContact();
}

void contactsPanel::SelectContact(int index)
{
    // Choosing the row already shown must not reload the form, since that would overwrite
    // unapplied edits.
    if (index == m_currentIndex)
        return;
    if (!OfferToApplyEdits())
    {
        // The edits stay in the form, and so does the contact they belong to.
        m_list->SelectIndex(m_list->IndexOfId(m_currentId), false);
        return;
    }
    m_currentIndex = index;
    m_currentId = m_list->IdAt(index);
    LoadContact();
}

void contactsPanel::OnFieldEdited(wxCommandEvent& event)
{
    if (!m_loading)
        m_dirty = true;
    event.Skip();
}

bool contactsPanel::Ask(const char* key)
{
    return AskYesNo(TextOf(key), wxGetApp().GetDisplayName(), gQuestionIcon, this);
}

void contactsPanel::Tell(const char* key)
{
    ShowNotice(TextOf(key), wxGetApp().GetDisplayName(), wxOK | wxICON_ERROR, this);
}

void contactsPanel::LoadPicture()
{
    lumoraApp& app = wxGetApp();
    if (!m_owner)
        return;
    const wxString chosen = m_owner->ChooseFileToOpen(TextOf("CONTACTS_LOAD_PICTURE_FSEL"), kPictureChooserFlags,
                                                      app.m_picturesDir, app.m_imageExtensions, app.m_picturesDir);
    if (chosen.empty())
        return;
    // The choice may be a stored attachment instead of a file; the decoder needs a path it can
    // open, so such a choice is extracted first.
    const wxString path = gDB ? gDB->ExtractAttachmentToTemp(chosen) : chosen;
    if (path.empty())
        return; // not a picture: the photo stays as it was
    // Decoded on a thread: a picture that costs seconds must not stop the window meanwhile.
    CancelPictureDecode(m_pictureDecode);
    // Copied now, so that the callback carries the contact the photo was chosen for, whatever
    // m_currentId is by then.
    const int contact = m_currentId;
    m_pictureDecode = DecodePictureInBackground(path, wxSize(kContactPhotoSize, kContactPhotoSize),
                                                [this, contact](const wxImage& image) { TakePicture(image, contact); });
}

void contactsPanel::TakePicture(const wxImage& image, int contact)
{
    // Cleared before any return, so IsDecodingPicture is already false while an error notice is
    // open.
    m_pictureDecode.reset();
    if (contact != m_currentId)
        return;
    if (!image.IsOk())
    {
        Tell("PICTURE_CANNOT_BE_SHOWN"); // the photo stays as it was
        return;
    }
    // Photo and thumbnail come from the same image and are replaced together. m_dirty is set below
    // because both reach the database only with the next Apply.
    const ContactPictures pictures = MakeContactPictures(image);
    m_picture = wxBitmap(pictures.photo);
    m_thumb = wxBitmap(pictures.thumb);
    m_hasPicture = true;
    m_dirty = true;
    m_pictureCtrl->SetBitmap(m_picture);
    Layout();
}

void contactsPanel::DeleteContact()
{
    if (m_currentIndex < 0 || m_currentId == -1)
        return;
    // Whether there is anything to lose is judged by what is stored, not by what the form shows.
    if (!(gDB && IsStoredContactEmpty(*gDB, m_currentId)) && !Ask("CONTACTS_DELETE_Q"))
        return;
    // A missing database counts as a failed delete: the user is told, and list and form stay as
    // they are.
    if (!gDB || !DeleteContactRow(*gDB, m_currentId))
    {
        Tell("CONTACTS_DELETE_FAILED");
        return;
    }
    // Pending edits belonged to the deleted contact; left set, the flag would raise a question
    // about them at the next selection.
    m_dirty = false;
    m_list->Reload();
    UpdateCurrent();
    LoadContact();
}

void contactsPanel::ChangeOrder()
{
    wxTheApp->ProcessPendingEvents();
    int result;
    {
        // The inner block ends the dialog first and then the blur, as locals are destroyed in
        // reverse order, so both are gone before the list reloads.
        ScreenBlurScope blur;
        RearrangeDbTableDialog dialog(blur.GetParent(), "contacts");
        result = dialog.ShowModal();
    }
    if (result == wxID_OK)
        m_list->Reload();
}

void contactsPanel::OnCommand(wxCommandEvent& event)
{
    switch (event.GetId())
    {
    case ID_CONTACTS_LIST: SelectContact(m_list->GetFirstSelection()); break;
    case ID_CONTACTS_RESET:
        // LoadContact reads the stored row again, which drops the edits and also cancels a photo
        // still being decoded.
        if (Ask("CONTACTS_RESET_Q"))
            LoadContact();
        break;
    case ID_CONTACTS_APPLY: SaveContact(); break;
    case ID_CONTACTS_RESET_PICTURE:
        if (Ask("CONTACTS_CLEAR_PICTURE_Q"))
        {
            // Only the form changes. With m_hasPicture false, the next Apply passes no photo;
            // until then Reset can bring the stored one back.
            m_picture = m_defaultPicture;
            m_hasPicture = false;
            m_dirty = true;
            m_pictureCtrl->SetBitmap(m_picture);
        }
        break;
    case ID_CONTACTS_LOAD_PICTURE: LoadPicture(); break;
    case ID_CONTACTS_DELETE: DeleteContact(); break;
    case ID_CONTACTS_NEW:
        // The order matters: edits are settled while m_currentId still names their contact, and
        // the form is loaded only if a new row was really added.
        if (OfferToApplyEdits() && NewContact())
            LoadContact();
        break;
    case ID_CONTACTS_EMAIL:
        // The address is built from what the fields show, so edits not yet applied are used too.
        if (m_currentId != -1 && m_owner)
            m_owner->ComposeEmail(FormatEmailAddress(m_fields[EMAIL]->GetValue(), m_fields[FIRSTNAME]->GetValue(),
                                                     m_fields[LASTNAME]->GetValue()),
                                  wxString());
        break;
    case ID_CONTACTS_CHANGE_ORDER: ChangeOrder(); break;
    default: event.Skip(); break;
    }
}

void contactsPanel::OnListRightClick(wxCommandEvent&)
{
    wxMenu menu(TextOf("CONTACTS"));
    menu.Append(ID_CONTACTS_CHANGE_ORDER, TextOf("CHANGE_ORDER"), wxString());
    // PopupMenu expects coordinates relative to this panel, while the mouse position is in screen
    // coordinates. The chosen entry arrives in OnCommand as a menu event.
    PopupMenu(&menu, ScreenToClient(wxGetMousePosition()));
}
