/*
 * Shows the radio and TV stations as owner-drawn lists and lets the user edit, delete, reorder
 * and, for radio, mark them as favourites. Each list hands its station rows to the DBVlist base
 * with SetRows, and its DrawRow paints one row at a time. Right clicks in both end in
 * RunStationMenu, which changes the data through dialogs or table functions and reloads the list.
 * The signal bus reports updated lists and the playing or selected station; reloads caused by it
 * are deferred with CallAfter. The panel at the end wraps the radio list in a titled box.
 */
#include "media/stationlists.h"
#include "app/appaccess.h"

#include <utility>

#include <wx/dc.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "app/texts.h"
#include "data/db.h"
#include "data/stationtables.h"
#include "media/stationedit.h"
#include "media/stationrules.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/popupmenu.h"
#include "ui/rearrangedialog.h"
#include "ui/screenblur.h"
#include "ui/thumbnailcache.h"

// The text sent along with SIGNAL_CHANNEL_PLAYING says which kind of station the id belongs to,
// since radio and TV ids can be equal. The radio list tests only for kPlayingTv and takes any
// other text as radio.
const char* const kPlayingRadio = "radio";
const char* const kPlayingTv = "tv";

namespace {

constexpr int kChangeOrder = 6372;

// The context menu of both lists and what its entries do. kind: 0 radio, 1 TV.
void RunStationMenu(DBVlist* list, int kind, bool offerChangeOrder)
{
    // The row is read before the menu opens, because the pointer moves away from it while the user
    // chooses. Away from any row the id is -1, and the menu then has no edit or delete entry, so
    // neither command can run without a station.
    const int row = list->GetHoverRow();
    const int id = row == -1 ? -1 : list->IdAt(row);
    wxMenu menu(TextOf("MEDIA_STREAM"));
    if (id != -1)
    {
        menu.Append(wxID_EDIT, TextOf("EDIT_ENTRY"));
        menu.Append(wxID_DELETE, TextOf("DELETE_ENTRY"));
    }
    menu.Append(wxID_NEW, TextOf("ADD_NEW_ENTRY"));
    if (offerChangeOrder)
    {
        menu.AppendSeparator();
        menu.Append(kChangeOrder, TextOf("CHANGE_ORDER"));
    }
    const int chosen = ChooseFromPopupMenu(list, menu);
    switch (chosen)
    {
    case wxID_NEW:
    case wxID_EDIT:
    {
        {
            // The inner block destroys the dialog first and the blur after it, both before the
            // list reloads. A new station is passed to the dialog as id -1, even if the menu was
            // opened over an existing row.
            ScreenBlurScope blur;
            InternetStreamEditDialog dialog(blur.GetParent(), chosen == wxID_EDIT ? id : -1, kind == 1);
            dialog.ShowModal();
        }
        list->Reload();
        break;
    }
    case wxID_DELETE:
        if (AskYesNo(TextOf("DELETE_ENTRY_QUEST"), wxGetApp().GetDisplayName(),
                     gQuestionIcon | wxSTAY_ON_TOP))
            DeleteStation(kind == 0 ? StationKind::Radio : StationKind::Tv, id);
        list->Reload();
        break;
    case kChangeOrder:
    {
        {
            ScreenBlurScope blur;
            RearrangeDbTableDialog dialog(blur.GetParent(), kind == 0 ? "radiostations" : "tvstations");
            if (dialog.ShowModal() == wxID_OK)
                list->Reload();
        }
        list->Reload();
        break;
    }
    default: break;
    }
    // The row lit for the menu goes out with the menu or the dialog after it, which took the
    // pointer without the list hearing it leave.
    list->FollowPointer();
}

} // namespace

// The names are the ones RunStationMenu passes to RearrangeDbTableDialog, so both places must
// change together. The lists are created in rearrange mode, where they leave mouse clicks to the
// base and open no station menu.
void RegisterStationRearrangeLists()
{
    RegisterRearrangeList("radiostations", [](wxWindow* p) { return new MediaRadioChannelList(p, wxID_ANY, true); });
    RegisterRearrangeList("tvstations", [](wxWindow* p) { return new MediaTVChannelList(p, wxID_ANY, true); });
}

// ---- radio ----

MediaRadioChannelList::MediaRadioChannelList(wxWindow* parent, wxWindowID id, bool rearrangeMode, const wxPoint& pos,
                                             const wxSize& size)
    : DBVlist(parent, id, rearrangeMode, pos, size, wxBORDER_NONE)
{
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    m_rowHeight = ScaledLength(32);
    // Both rectangles are relative to the top left corner of a row, and serve for drawing as well
    // as for hit tests. Unscaled, the star area covers x 450 to 481 and y 0 to 31.
    m_favoriteRect = wxRect(ScaledLength(450), (m_rowHeight - ScaledLength(32)) / 2, ScaledLength(32), ScaledLength(32));
    {
        wxClientDC dc(this);
        dc.SetFont(GetFont());
        // Measured with the list's own font, so the button fits the translated word; the extra 44
        // units leave room for its icon and margins.
        m_removeRect = wxRect(ScaledLength(450), 0, dc.GetTextExtent(TextOf("REMOVE")).x + ScaledLength(12 + 32), m_rowHeight);
        m_textHeight = dc.GetTextExtent(TextOf("MEDIA_STREAM_FAVORITES")).y;
    }
    // Bound after the base's handlers, so these run first.
    Bind(wxEVT_LEFT_DOWN, &MediaRadioChannelList::OnLeftDown, this);
    Bind(wxEVT_RIGHT_UP, &MediaRadioChannelList::OnRightUp, this);
    // The rows are in place before the list connects to the bus, as a signal may come from another
    // thread right after Connect.
    ApplyFilter(true);
    SignalBus::Get().Connect(SIGNAL_RADIO_LIST_UPDATED, this);
    SignalBus::Get().Connect(SIGNAL_CHANNEL_PLAYING, this);
}

MediaRadioChannelList::~MediaRadioChannelList()
{
    // First: the update thread may be calling in right now.
    SignalBus::Get().Disconnect(this);
}

// With reload false the new rows are set, but calling Reload is left to the caller.
void MediaRadioChannelList::SetFilter(const wxString& language, bool favoritesOnly, bool showRemoveButton, bool reload)
{
    m_language = language;
    m_favoritesOnly = favoritesOnly;
    m_showRemoveButton = showRemoveButton;
    ApplyFilter(reload);
}

void MediaRadioChannelList::ApplyFilter(bool reload)
{
    SetRows(RadioStationRows(m_language, m_favoritesOnly, m_rearrangeMode));
    if (reload)
        Reload();
}

// An empty rectangle contains no point, so in the other views a click at the star's place falls
// through to the next test in OnLeftDown.
wxRect MediaRadioChannelList::GetStarArea() const
{
    // One active area per view, where it is drawn.
    return m_rearrangeMode || m_favoritesOnly ? wxRect() : m_favoriteRect;
}

// Starts at the same x as the star area, but needs the favourites view while the star needs the
// full one; a click can therefore match only one of them.
wxRect MediaRadioChannelList::GetRemoveArea() const
{
    return !m_rearrangeMode && m_favoritesOnly && m_showRemoveButton ? m_removeRect : wxRect();
}

void MediaRadioChannelList::DrawRow(wxDC& dc, const wxRect& rect, size_t index, const ListedRow& row) const
{
    const RadioListRow station = RadioListRowOf(row);
    const wxString& label = station.label;
    const wxString& language = station.language;
    const bool favorite = station.favorite;
    const int id = IdAt(static_cast<int>(index));

    wxColour background = wxGetApp().GetEdition() ? wxGetApp().GetEdition()->BackgroundColour() : GetBackgroundColour();
    // Selected and playing rows share one colour, which wins over the hover colour. The test for
    // -1 matters because m_playingId is also -1 while a TV station plays: without it, a row
    // without an id would be lit as playing.
    if (IsSelected(index) || (id != -1 && id == m_playingId))
        background = wxColour(105, 159, 232);
    else if (m_hoverRow == static_cast<int>(index))
        background = wxColour(192, 192, 192);
    dc.SetPen(wxPen(background, 1));
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(rect);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetFont(GetFont());
    dc.SetTextForeground(*wxBLACK);

    int textX = rect.x + 16;
    if (const wxBitmap* icon = gIcons32 ? gIcons32->GetBitmap(LanguageIconOf(language)) : nullptr; icon && icon->IsOk())
    {
        dc.DrawBitmap(*icon, rect.x + 8, rect.y + (rect.height - icon->GetHeight()) / 2, true);
        // The icon starts 8 pixels in and the label follows 8 pixels after it: a 32 pixel wide
        // icon puts the text at 48. Without an icon the text starts at 16.
        textX = rect.x + icon->GetWidth() + 16;
    }
    const int textY = rect.y + (rect.height - m_textHeight) / 2;
    dc.DrawText(label, textX, textY);
    // While rearranging, a row is only icon and label; GetStarArea and GetRemoveArea are empty
    // then too.
    if (m_rearrangeMode)
        return;
    if (!m_favoritesOnly)
    {
        const wxBitmap* star = gIcons16 ? gIcons16->GetBitmap(favorite ? 6368 : 6369) : nullptr;
        const int starX = rect.x + m_favoriteRect.x;
        int afterStar = starX;
        if (star && star->IsOk())
        {
            dc.DrawBitmap(*star, starX, rect.y + (rect.height - star->GetHeight()) / 2, true);
            afterStar += star->GetWidth();
        }
        dc.DrawText(TextOf("MEDIA_STREAM_FAVORITES"), afterStar + 8, textY);
    }
    else if (m_showRemoveButton)
    {
        // The same rectangle that GetRemoveArea returns, moved to the row's place, so that the
        // button drawn and the area that reacts to clicks agree.
        const wxRect button(rect.x + m_removeRect.x, rect.y + m_removeRect.y, m_removeRect.width, m_removeRect.height);
        DrawBitmapButton(dc, GetBackgroundColour(), button, TextOf("REMOVE"),
                         gIcons16 ? gIcons16->GetBitmap(6354) : nullptr, BB_LABEL_RIGHT, false, false, false, 2, 4, 2,
                         2, false, -1);
    }
}

void MediaRadioChannelList::OnLeftDown(wxMouseEvent& event)
{
    // The hovered row stands for the clicked one. It can lie past the end if the list has become
    // shorter since the pointer last moved, hence the check against the item count. Skipped events
    // go on to the base's handlers.
    if (m_rearrangeMode || m_hoverRow == -1 || m_hoverRow >= static_cast<int>(GetItemCount()))
    {
        event.Skip();
        return;
    }
    const int row = m_hoverRow;
    const int id = IdAt(row);
    const wxRect rowRect = GetItemRect(static_cast<size_t>(row));
    // From list to row coordinates: a click at (470, 100) on a row whose corner is (0, 96) becomes
    // (470, 4), inside the unscaled star area.
    const wxPoint at = event.GetPosition() - rowRect.GetTopLeft();
    if (GetStarArea().Contains(at))
    {
        // The star works only in the full view, where the station keeps its place whatever its
        // mark, so refreshing this one row is enough. Returning without Skip keeps the click from
        // the base.
        ToggleRadioFavorite(id);
        RefreshRow(static_cast<size_t>(row));
        return;
    }
    if (GetRemoveArea().Contains(at))
    {
        if (AskYesNo(TextOf("MEDIA_STREAM_REMOVE_FAVORITE"), wxGetApp().GetDisplayName(),
                     gQuestionIcon | wxSTAY_ON_TOP))
        {
            // Here the view lists favourites only, so the station drops out of it and the whole
            // list has to be reloaded.
            ClearRadioFavorite(id);
            Reload();
        }
        return;
    }
    event.Skip();
}

void MediaRadioChannelList::OnRightUp(wxMouseEvent& event)
{
    if (m_rearrangeMode)
    {
        event.Skip();
        return;
    }
    // Changing the order is offered only in the favourites view; the TV list offers it every time.
    RunStationMenu(this, 0, m_favoritesOnly);
}

bool MediaRadioChannelList::OnSignal(const int& code, int id, const wxString& text)
{
    if (code == SIGNAL_RADIO_LIST_UPDATED)
        CallAfter(&MediaRadioChannelList::Reload); // from the update thread: no window work here
    else if (code == SIGNAL_CHANNEL_PLAYING)
    {
        // A TV station of the same id is another station: it only ends the radio mark.
        m_playingId = text == kPlayingTv ? -1 : id;
        CallAfter(&MediaRadioChannelList::Reload);
    }
    return true;
}

// ---- TV ----

MediaTVChannelList::MediaTVChannelList(wxWindow* parent, wxWindowID id, bool rearrangeMode, const wxPoint& pos,
                                       const wxSize& size)
    : DBVlist(parent, id, rearrangeMode, pos, size, wxBORDER_NONE)
{
    SetName("MediaTVChannelList"); // the thumbnail cache delivers logos by this name
    SetMinSize(wxSize(ScaledLength(200), -1));
    SetRows(TvStationRows());
    m_rowHeight = ScaledLength(40);
    Bind(wxEVT_RIGHT_UP, &MediaTVChannelList::OnRightUp, this);
    Reload();
    SignalBus::Get().Connect(SIGNAL_TV_LIST_UPDATED, this);
    SignalBus::Get().Connect(SIGNAL_TV_CHANNEL_SELECTED, this);
}

MediaTVChannelList::~MediaTVChannelList()
{
    // Done before anything else is torn down, so that the bus no longer calls OnSignal on a list
    // that is going away.
    SignalBus::Get().Disconnect(this);
}

// Gives -1 when nothing is selected.
int MediaTVChannelList::GetSelectedStationId() const
{
    const int index = GetFirstSelection();
    return index < 0 ? -1 : IdAt(index);
}

void MediaTVChannelList::DrawRow(wxDC& dc, const wxRect& rect, size_t index, const ListedRow& row) const
{
    const TvListRow station = TvListRowOf(row);
    const wxString& label = station.label;
    const wxString& logoUrl = station.logoUrl;
    // Declared outside the block because picture may point to it until the row is drawn.
    wxBitmap logo;
    const wxBitmap* picture = nullptr;
    if (!logoUrl.empty() && gThumbnailCache)
    {
        // The list's name and the row index go along with the request, telling the cache where a
        // logo belongs. Until the logo is there, the row shows its label alone; the stock icon is
        // only for stations without a logo address or when there is no cache.
        logo = gThumbnailCache->GetThumbnail(logoUrl, 64, 32, true, GetName(), static_cast<int>(index));
        if (logo.IsOk())
            picture = &logo;
    }
    else if (gIcons32)
        picture = gIcons32->GetBitmap(6307);
    DrawBitmapButton(dc, GetBackgroundColour(), rect, label, picture, BB_LABEL_RIGHT, IsSelected(index),
                     m_hoverRow == static_cast<int>(index), false, 0, 2, 0, 2, true, 72);
}

void MediaTVChannelList::OnRightUp(wxMouseEvent& event)
{
    if (m_rearrangeMode)
    {
        event.Skip();
        return;
    }
    RunStationMenu(this, 1, true);
}

bool MediaTVChannelList::OnSignal(const int& code, int id, const wxString&)
{
    if (code == SIGNAL_TV_LIST_UPDATED)
        CallAfter(&MediaTVChannelList::Reload);
    else if (code == SIGNAL_TV_CHANNEL_SELECTED)
        SelectId(id, true);
    return true;
}

// ---- the radio panel ----

RadioStreamStationsPanel::RadioStreamStationsPanel(wxWindow* parent, wxWindowID listId)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel")
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, TextOf("MEDIA_STREAM_LIST"));
    // With this style wxWidgets does not erase the background separately before painting, which
    // reduces flicker.
    box->GetStaticBox()->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The list is a child of the static box and not of the panel, as wxWidgets advises for windows
    // inside a wxStaticBoxSizer.
    m_list = new MediaRadioChannelList(box->GetStaticBox(), listId, false);
    box->Add(m_list, 1, wxEXPAND);
    SetSizer(box);
}

// Unlike the list's own SetFilter, this one always reloads.
void RadioStreamStationsPanel::SetFilter(const wxString& language, bool favoritesOnly, bool showRemoveButton)
{
    m_list->SetFilter(language, favoritesOnly, showRemoveButton, true);
}

int RadioStreamStationsPanel::GetSelectedStationId() const
{
    const int index = m_list->GetFirstSelection();
    return index < 0 ? -1 : m_list->IdAt(index);
}
