/*
 * Paints the header band from stored state and decides once a second whether it must be painted
 * again. ApplySettings turns the settings into bit flags, which start or stop both the timer and
 * the connection check, and the two Format methods build their lines from these flags. OnPaint
 * records the lines it drew, and OnTimer compares the current date line with that record. The
 * connection object must exist before ApplySettings runs, which is why the constructor calls it
 * last.
 */
#include "shell/headerpanel.h"

#include <wx/dcbuffer.h>

#include "app/app.h"
#include "app/connectionstatus.h"
#include "app/resources.h"
#include "app/texts.h"
#include "platform/clock.h"
#include "shell/navigation.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/imagebuffer.h"

// The connection value the header panels last saw: -1 before the first tick, so it repaints.
static int gLastConnectedSeen = -1;

headerPanel::headerPanel(wxWindow* parent, wxSize size, bool menuButton)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxFULL_REPAINT_ON_RESIZE, "panel")
{
    lumoraApp& app = wxGetApp();
    SetMinSize(size);
    const EditionInfo* edition = app.GetEdition();
    // Decoded for the header alone: the buffer takes it over rather than copy it.
    m_background = std::make_unique<ImageBuffer>(NewResourceImage(edition ? edition->headerBackground : ""), false);
    m_logo = app.GetEditionLogo();
    if (edition && edition->secondLogo && *edition->secondLogo)
        m_secondLogo = LoadResourceBitmap(edition->secondLogo);

    // The panel's own font draws the title; date and connection lines use m_dateFont, which falls
    // back to this one when the large font is not valid.
    SetFont(wxFont(22, wxFONTFAMILY_ROMAN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, app.m_fontFaceName));
    const ProductVariant* variant = app.GetVariant();
    if (variant && variant->partnerEdition)
        m_dateFont = wxFont(12, wxFONTFAMILY_ROMAN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, app.m_fontFaceName);
    else
        m_dateFont = app.m_largeFont.IsOk() ? app.m_largeFont : GetFont();
    {
        wxClientDC dc(this);
        dc.SetFont(m_dateFont);
        // Height of one text line, by which OnPaint lifts the connection line above the date.
        m_textHeight = dc.GetTextExtent("W").y;
    }
    // wxAutoBufferedPaintDC needs this style. Together with the empty erase handler below it
    // leaves all drawing to OnPaint, so the band is not cleared first and does not flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);

    if (menuButton)
    {
        m_menuButton = new bitmapButton(this, NAV_HOME, gIcons48 ? gIcons48->GetBitmap(6364) : nullptr,
                                        TextOf("MENU"), wxString(), size.y, size.y - 8, BB_LABEL_RIGHT);
        m_menuButton->SetFont(app.m_largeFont);
        m_menuButton->SetSize(wxRect(wxPoint(4, 4), m_menuButton->GetBestSize()));
        // The button starts at 4, so adding 8 to its width leaves 4 pixels free on its right.
        // Logos and text are placed from this offset.
        m_leftOffset = m_menuButton->GetSize().x + 8;
    }
    m_connection = std::make_unique<ConnectionStatus>(this);
    m_timer.SetOwner(this);
    Bind(wxEVT_PAINT, &headerPanel::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_TIMER, &headerPanel::OnTimer, this);
    ApplySettings();
}

headerPanel::~headerPanel()
{
    // Stopped first so that no later tick reaches m_connection, which OnTimer uses without a null
    // test.
    m_timer.Stop();
    // Stops and waits for the connection thread before what it writes to goes.
    m_connection.reset();
}

bool headerPanel::HasBackground() const
{
    return m_background && !m_background->IsEmpty();
}

void headerPanel::SetTitle(const wxString& title)
{
    m_title = title;
    Refresh();
}

void headerPanel::SetIcon(wxBitmap* icon)
{
    // Only the pointer is kept, so the bitmap must outlive its use here. With a null or invalid
    // icon OnPaint leaves out the title as well.
    m_icon = icon;
    Refresh();
}

void headerPanel::ApplySettings()
{
    const lumoraApp& app = wxGetApp();
    m_connectionFlags = (app.GetBool(SETTING_DISPLAY_CONNECTION_STATUS) ? 1 : 0) |
                        (app.GetBool(SETTING_DISPLAY_CONNECTION_STATUS_ERROR_ONLY) ? 2 : 0);
    // 7 is 1 + 2 + 4, so the setting switches date, weekday and time together.
    m_dateMode = app.GetBool(SETTING_DISPLAY_DATE_TIME) ? 7 : 0;
    Refresh();
    if (m_dateMode || m_connectionFlags)
    {
        // A running timer is left alone, so applying settings again does not restart its second.
        if (!m_timer.IsRunning())
            m_timer.Start(1000);
    }
    else
        m_timer.Stop();
    if (m_connectionFlags)
        m_connection->Enable();
    else
        m_connection->Disable();
}

wxString headerPanel::FormatDateText() const
{
    if (!m_dateMode)
        return wxString();
    // Mode 7 without a second logo gives "%A, %d. %B %Y, %H:%M"; with a second logo the weekday is
    // left out.
    wxString format;
    if ((m_dateMode & 2) && !m_secondLogo.IsOk())
        format += "%A, ";
    if (m_dateMode & 1)
        format += "%d. %B %Y";
    if (m_dateMode & 4)
        format += ", %H:%M";
    return platform::LocalNow().Format(format);
}

wxString headerPanel::FormatConnectionText() const
{
    if (!(m_connectionFlags & 1))
        return wxString();
    // With flags 3 a working connection gives an empty line and a lost one gives the ERROR text;
    // with flags 1 both states are written.
    const bool connected = m_connection->IsConnected();
    if (connected && (m_connectionFlags & 2))
        return wxString();
    return TextOf("CONNECTION_STATUS") + ": " + TextOf(connected ? "OK" : "ERROR");
}

void headerPanel::OnTimer(wxTimerEvent&)
{
    // Repaint when the minute shown differs from the clock's, however late the tick comes.
    bool due = m_dateMode && FormatDateText() != m_paintedDate;
    const int connected = m_connection->IsConnected() ? 1 : 0;
    if (connected != gLastConnectedSeen)
    {
        gLastConnectedSeen = connected;
        due = true;
    }
    if (due)
        Refresh();
}

void headerPanel::DrawShadowedText(wxDC& dc, const wxString& text, int x, int y) const
{
    const EditionInfo* edition = wxGetApp().GetEdition();
    if (!edition || edition->headerTextShadow)
    {
        // The shadow is drawn first, 2 pixels right and down, so the real text lies over it.
        // Without an edition the shadow is drawn too, under white text.
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(text, x + 2, y + 2);
    }
    dc.SetTextForeground(edition ? edition->HeaderTextColour() : *wxWHITE);
    dc.DrawText(text, x, y);
}

void headerPanel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    const int W = size.x, H = size.y;
    if (wxBitmap* bg = m_background->GetBitmap(W, H); bg && bg->IsOk())
        dc.DrawBitmap(*bg, 0, 0);
    else
    {
        // Without a usable background image the whole area is still filled, since nothing has
        // erased it before.
        dc.SetBrush(wxBrush(wxColour(40, 90, 160)));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(wxPoint(0, 0), size);
    }

    // Left edge of the text lines. With offset 0 it is 8 without logos, 124 beside a logo 100 wide
    // (100 + 24), and 180 when a second one 60 wide follows (100 + 60 + 20).
    int x = m_leftOffset + 8;
    if (m_logo.IsOk())
    {
        dc.DrawBitmap(m_logo, m_leftOffset + 8, (H - m_logo.GetHeight()) / 2, true);
        if (m_secondLogo.IsOk())
        {
            dc.DrawBitmap(m_secondLogo, m_leftOffset + 8 + m_logo.GetWidth(), (H - m_secondLogo.GetHeight()) / 2,
                          true);
            x = m_leftOffset + m_logo.GetWidth() + m_secondLogo.GetWidth() + 20;
        }
        else
            x = m_leftOffset + m_logo.GetWidth() + 24;
    }
    else if (m_secondLogo.IsOk())
        x = m_leftOffset - 12;

    dc.SetFont(m_dateFont);
    // Formatted once, so the text drawn and the text OnTimer compares with are the same even if
    // the minute changes during the paint.
    m_paintedDate = FormatDateText();
    int connectionY = H / 2;
    if (!m_paintedDate.empty())
    {
        DrawShadowedText(dc, m_paintedDate, x, H / 2);
        // With H 80 and a text height of 20 the date is drawn at 40 and the connection line at 16;
        // without a date the connection line takes 40.
        connectionY = H / 2 - m_textHeight - 4;
    }
    m_paintedConnection = FormatConnectionText();
    if (!m_paintedConnection.empty())
        DrawShadowedText(dc, m_paintedConnection, x, connectionY);

    if (m_icon && m_icon->IsOk())
    {
        dc.SetFont(GetFont());
        const wxSize text = dc.GetTextExtent(m_title);
        // Placed from the right edge: with W 1000, an icon 48 wide goes to 936 and a title 200
        // wide to 720.
        const int iconX = W - m_icon->GetWidth() - 16;
        dc.DrawBitmap(*m_icon, iconX, (H - m_icon->GetHeight()) / 2, true);
        if (!m_title.empty())
            DrawShadowedText(dc, m_title, iconX - text.x - 16, (H - text.y) / 2);
    }
    ++m_paintCount;
}
