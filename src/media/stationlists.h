#pragma once
// The radio and TV station lists of the Media screen, over the tables "radiostreams" and
// "tvstreams". The radio list filters by language and favourites, has a favourite star per row
// and, in the favourites view, a Remove button; the TV list shows the stations' logos. Both
// offer editing, deleting, adding and re-ordering in a context menu and reload when the
// station-list thread changed their table.

#include <wx/panel.h>

#include "app/signalbus.h"
#include "ui/dbvlist.h"

// The text signal 3 carries, so a receiver tells a radio station from a TV station of the same id.
extern const char* const kPlayingRadio;
extern const char* const kPlayingTv;

// The re-ordering dialog's "radiostations" and "tvstations" lists.
void RegisterStationRearrangeLists();

class MediaRadioChannelList : public DBVlist, public SignalReceiver
{
public:
    MediaRadioChannelList(wxWindow* parent, wxWindowID id, bool rearrangeMode,
                          const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~MediaRadioChannelList() override;

    void SetFilter(const wxString& language, bool favoritesOnly, bool showRemoveButton, bool reload);
    void ApplyFilter(bool reload);
    bool OnSignal(const int& code, int id, const wxString& text) override;

    int GetPlayingId() const { return m_playingId; }
    bool IsFavoritesView() const { return m_favoritesOnly; }
    // The clickable areas of a row at the origin; empty where the view has none.
    wxRect GetStarArea() const;
    wxRect GetRemoveArea() const;

protected:
    void DrawRow(wxDC& dc, const wxRect& rect, size_t index, const ListedRow& row) const override;

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);

    wxString m_language;
    bool m_favoritesOnly = true;
    bool m_showRemoveButton = true;
    int m_playingId = -1;
    wxRect m_favoriteRect;
    wxRect m_removeRect;
    int m_textHeight = 0;
};

class MediaTVChannelList : public DBVlist, public SignalReceiver
{
public:
    MediaTVChannelList(wxWindow* parent, wxWindowID id, bool rearrangeMode, const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize);
    ~MediaTVChannelList() override;

    bool OnSignal(const int& code, int id, const wxString& text) override;
    // The id of the selected station, -1 when none.
    int GetSelectedStationId() const;

protected:
    void DrawRow(wxDC& dc, const wxRect& rect, size_t index, const ListedRow& row) const override;

private:
    void OnRightUp(wxMouseEvent& event);
};

class RadioStreamStationsPanel : public wxPanel
{
public:
    RadioStreamStationsPanel(wxWindow* parent, wxWindowID listId);

    void SetFilter(const wxString& language, bool favoritesOnly, bool showRemoveButton);
    int GetSelectedStationId() const;
    MediaRadioChannelList* GetList() const { return m_list; }

private:
    MediaRadioChannelList* m_list = nullptr;
};
