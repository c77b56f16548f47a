/*
 * Lets the user pick a TV station from a grid of buttons and ends the modal run with the choice.
 * RebuildButtons alone fills the grid: the constructor calls it directly, a changed station list
 * through CallAfter, and arriving logos through a short timer. A button's id is the station's row
 * id plus kButtonIdBase, and OnButton takes the base off again before it calls Finish. Signals may
 * come from another thread, so the dialog connects only once its widgets stand.
 */
#include "media/channeloverlay.h"

#include <cmath>

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/app.h"
#include "app/texts.h"
#include "data/stationtables.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/thumbnailcache.h"

namespace {

// Serves as the dialog's window name and also goes along with each logo request to the thumbnail
// cache.
const char* const kWindowName = "MediaTVChannelOverlayDialog";
const int kChannelGroup = 16999;

} // namespace

// Tries each column count and keeps the one whose columns divided by rows lies nearest to 4/3.
// Twelve stations with up to 6 columns give 4: 4 / 3 rows hits the ratio, while 3 / 4 is 0.58 away
// and 5 / 3 is 0.33 away. Cells are counted, not pixels.
int ChooseChannelColumns(int stations, int maxColumns)
{
    int columns = -1;
    double best = 9999;
    for (int i = 1; i <= maxColumns; ++i)
    {
        // Rounded up, so that a part-filled last row counts: 10 stations in 4 columns make 13 / 4
        // = 3 rows.
        const int rows = (stations + i - 1) / i;
        // Without stations there are 0 rows; leaving here avoids the division by zero and returns
        // -1.
        if (rows < 1)
            break;
        const double d = std::fabs(static_cast<double>(i) / rows - 1.3333333730697632);
        // Strictly smaller: of two equally good counts the one with fewer columns stays.
        if (d < best)
        {
            columns = i;
            best = d;
        }
    }
    return columns;
}

// Fills row by row: index 5 with 4 columns lands in row 1, column 1.
wxGBPosition ChannelCell(int index, int columns)
{
    if (columns < 1)
        return wxGBPosition(index, 0);
    return wxGBPosition(index / columns, index % columns);
}

wxBEGIN_EVENT_TABLE(MediaTVChannelOverlayDialog, wxDialog)
    EVT_BUTTON(wxID_ANY, MediaTVChannelOverlayDialog::OnButton)
    EVT_TIMER(wxID_ANY, MediaTVChannelOverlayDialog::OnTimer)
    EVT_COMMAND(wxID_ANY, EVT_THUMBNAIL_READY, MediaTVChannelOverlayDialog::OnThumbnailReady)
    EVT_CHAR_HOOK(MediaTVChannelOverlayDialog::OnCharHook)
wxEND_EVENT_TABLE()

MediaTVChannelOverlayDialog::MediaTVChannelOverlayDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                         const wxSize& size)
    : wxDialog(parent, id, wxString(), pos, size, wxRESIZE_BORDER | wxSTAY_ON_TOP, kWindowName), m_timer(this)
{
    lumoraApp& app = wxGetApp();
    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    m_panel->SetFont(GetFont());
    m_channelCount = CountStations(StationKind::Tv);

    m_mainSizer = new wxBoxSizer(wxVERTICAL);
    auto* title = new wxStaticText(m_panel, wxID_ANY, TextOf("MEDIA_STREAM_SELECTOR"));
    if (app.m_largeFont.IsOk())
        title->SetFont(app.m_largeFont);
    m_mainSizer->Add(title, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 12);
    m_grid = new wxGridBagSizer(0, 0);
    m_mainSizer->Add(m_grid, 1, wxEXPAND | wxALL, 24);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer(1);
    auto* cancel = new bitmapButton(m_panel, wxID_CANCEL, gIcons32->GetBitmap(6351), TextOf("CANCEL"), wxString(),
                                    app.ScaleLength(192), app.ScaleLength(64), BB_LABEL_RIGHT);
    if (app.m_largeFont.IsOk())
        cancel->SetFont(app.m_largeFont);
    row->Add(cancel, 0, 0, 0);
    m_mainSizer->Add(row, 0, wxEXPAND | wxALL, 12);
    m_panel->SetSizer(m_mainSizer);
    auto* frame = new wxBoxSizer(wxVERTICAL);
    frame->Add(m_panel, 1, wxEXPAND);
    SetSizer(frame);

    SetSize(app.GetSizeOnDisplay(0.7, 0.7));
    wxGetApp().CenterOnMainPanel(this);
    RebuildButtons();
    SignalBus::Get().Connect(SIGNAL_TV_LIST_UPDATED, this);
}

MediaTVChannelOverlayDialog::~MediaTVChannelOverlayDialog()
{
    // First: the update thread may be calling OnSignal right now.
    SignalBus::Get().Disconnect(this);
    m_timer.Stop();
}

void MediaTVChannelOverlayDialog::RebuildButtons()
{
    // True destroys the button windows too; otherwise the old ones would stay on the panel under
    // the new ones.
    m_grid->Clear(true);
    // Counted anew each time: stations may have come since the dialog opened.
    m_channelCount = CountStations(StationKind::Tv);
    if (m_channelCount >= 1)
    {
        lumoraApp& app = wxGetApp();
        const int width = app.ScaleLength(192);
        const int height = app.ScaleLength(64);
        const int available = app.GetSizeOnDisplay(0.9, 0.9).GetWidth();
        // The 24 are the borders of 12 on both sides of a button. With 1728 pixels available and a
        // width of 192, at most 1728 / 216 = 8 columns are tried.
        const int columns = ChooseChannelColumns(m_channelCount, available / (width + 24));
        int index = 0;
        for (const TvChannel& channel : ListTvChannels())
        {
            // A logo that is not there yet gives an invalid bitmap; the button then shows the name
            // until a later rebuild finds the logo.
            wxBitmap logo = gThumbnailCache && !channel.logoUrl.empty()
                                ? gThumbnailCache->GetThumbnail(channel.logoUrl, 128, 56, true, kWindowName, -1)
                                : wxBitmap();
            // A station without a logo is told apart by its name.
            const wxString name = logo.IsOk() ? wxString() : channel.label;
            auto* button = new bitmapRadioButton(m_panel, kButtonIdBase + channel.id, kChannelGroup, nullptr, name,
                                                 wxString(), width, height,
                                                 logo.IsOk() ? BB_LABEL_RIGHT : BB_LABEL_CENTRE);
            if (logo.IsOk())
                button->SetBitmap(new wxBitmap(logo), true);
            m_grid->Add(button, ChannelCell(index++, columns), wxGBSpan(1, 1), wxALL, 12);
        }
    }
    m_panel->Layout();
    // The number of rows may have changed, so the dialog takes its new size first and is centred
    // by that size.
    Fit();
    wxGetApp().CenterOnMainPanel(this);
}

bool MediaTVChannelOverlayDialog::OnSignal(const int& code, int, const wxString&)
{
    if (code != SIGNAL_TV_LIST_UPDATED)
        return false;
    CallAfter(&MediaTVChannelOverlayDialog::RebuildButtons); // may come from the update thread
    return true;
}

void MediaTVChannelOverlayDialog::OnButton(wxCommandEvent& event)
{
    const int id = event.GetId();
    // The base keeps row ids apart from the standard ids: station 5101 arrives as 22101, while
    // 5101 itself is wxID_CANCEL. An id below the base becomes the result code and leaves
    // m_chosenId alone.
    if (id >= kButtonIdBase)
    {
        m_chosenId = id - kButtonIdBase;
        Finish(wxID_OK);
    }
    else
        Finish(id);
}

void MediaTVChannelOverlayDialog::OnTimer(wxTimerEvent&)
{
    RebuildButtons();
}

void MediaTVChannelOverlayDialog::OnThumbnailReady(wxCommandEvent&)
{
    // Starting a running timer again restarts it, so the rebuild comes 500 ms after the last logo
    // of a burst.
    m_timer.StartOnce(500); // a burst of logos gives one rebuild
}

void MediaTVChannelOverlayDialog::OnCharHook(wxKeyEvent& event)
{
    // Caught before the focused button sees the key, so Space cancels here and does not choose a
    // station.
    if (event.GetKeyCode() == WXK_ESCAPE || event.GetKeyCode() == WXK_SPACE)
        Finish(wxID_CANCEL);
    event.Skip();
}

void MediaTVChannelOverlayDialog::Finish(int code)
{
    // The skipped Escape reaches the dialog's own handling, which presses Cancel once more.
    if (IsModal())
        EndModal(code);
}
