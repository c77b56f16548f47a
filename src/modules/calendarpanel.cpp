/*
 * Shows one month as a grid of day cells with their notes, and lets the user step through months
 * and years and edit a day's note. calendarPanel holds the month shown; navigation changes it,
 * then FillMonth() reads the notes from the database and hands each cell its day and text. A click
 * on a day leads through EditDay() to the modal editor, then to the database and back to
 * FillMonth(). Months are counted from 0 inside the panel and from 1 in the date keys, so each key
 * is built with m_month + 1.
 */
#include "modules/calendarpanel.h"

#include <vector>

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/app.h"
#include "app/datetexts.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "app/sysutils.h"
#include "app/texts.h"
#include "app/textwrap.h"
#include "data/calendarimport.h"
#include "data/calendartables.h"
#include "data/db.h"
#include "platform/clock.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/screenblur.h"
#include "ui/toolbar.h"

namespace {

// Indexed by grid column, so the week starts on Monday and columns 5 and 6 are the weekend.
const char* const kWeekdayKeys[7] = {"DAY_MONDAY", "DAY_TUESDAY", "DAY_WEDNESDAY", "DAY_THURSDAY",
                                     "DAY_FRIDAY", "DAY_SATURDAY", "DAY_SUNDAY"};
const char* const kMonthKeys[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                    "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

wxFont LargeFont()
{
    // Falls back to the system font at one and a half times its size when the application's large
    // font is not usable.
    const wxFont& font = wxGetApp().m_largeFont;
    return font.IsOk() ? font : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Scaled(1.5f);
}

wxFont NormalFont()
{
    return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
}

CalendarMonth Today()
{
    // wxDateTime counts months from 0, which is also how kMonthKeys is indexed.
    const wxDateTime now = platform::LocalNow();
    return {now.GetYear(), static_cast<int>(now.GetMonth())};
}

} // namespace

// One square of the grid, used for weekday headers as well as for days. It paints itself
// completely from the day, text and today flag last given to it.
wxBEGIN_EVENT_TABLE(calendarEntryPanel, wxPanel)
    EVT_PAINT(calendarEntryPanel::OnPaint)
wxEND_EVENT_TABLE()

calendarEntryPanel::calendarEntryPanel(wxWindow* parent, int day, const wxString& label, bool isLastColumn,
                                       bool isLastRow)
    : m_isLastColumn(isLastColumn), m_isLastRow(isLastRow), m_day(day), m_text(label)
{
    // The base class is default-constructed so that this style is set before Create() makes the
    // window. wxAutoBufferedPaintDC in OnPaint() requires it, and the system then leaves the
    // background to OnPaint().
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE);
    SetMinSize(wxSize(-1, wxGetApp().ScaleLength(24)));
    SetFont(parent->GetFont().Bold());
    SetBackgroundColour(GetInheritedBackgroundColour(parent));
}

void calendarEntryPanel::SetContent(int day, const wxString& text, bool isToday)
{
    // Unchanged cells return early, so refilling the same month repaints only the squares that
    // differ.
    if (day == m_day && text == m_text && isToday == m_isToday)
        return;
    m_day = day;
    m_text = text;
    m_isToday = isToday;
    if (text.empty())
        UnsetToolTip();
    else
        SetToolTip(text);
    Refresh();
}

void calendarEntryPanel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    const int w = size.x;
    const int h = size.y;
    // The buffer starts with undefined contents, so the whole area is cleared first; everything
    // after this draws on top.
    dc.SetBackground(wxBrush(m_highlight ? wxColour(255, 255, 0) : GetBackgroundColour()));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(*wxBLACK);
    // The band is drawn before the grid lines and the day number, which therefore stay visible
    // over it.
    if (m_isToday)
    {
        const int band = wxGetApp().ScaleLength(26);
        dc.SetPen(wxPen(wxColour(255, 128, 128)));
        dc.SetBrush(wxBrush(wxColour(255, 128, 128)));
        dc.DrawRectangle(1, 1, w - 1, band);
        dc.DrawLabel(TextOf("TODAY"), wxRect(4, 1, w - 5, band), wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    }
    // Each cell draws only its top and left edge, and its neighbours supply the other two. Only
    // the last column and last row close the grid, so no line is drawn double.
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(0, 0, w - 1, 0);
    dc.DrawLine(0, 0, 0, h - 1);
    if (m_isLastColumn)
        dc.DrawLine(w - 1, 0, w - 1, h - 1);
    if (m_isLastRow)
        dc.DrawLine(0, h - 1, w - 1, h - 1);

    // A day below 1 marks a square without a date, such as a weekday header; its text is centred
    // and no number is drawn.
    if (m_day < 1)
    {
        dc.DrawLabel(m_text, wxRect(4, 4, w - 5, h - 5), wxALIGN_CENTER);
        return;
    }
    dc.SetFont(LargeFont());
    dc.DrawText(wxString::Format("%d", m_day), 4, 4);
    if (!m_text.empty())
    {
        dc.SetFont(NormalFont());
        dc.SetClippingRegion(0, 0, w, h);
        dc.DrawLabel(WrapTextToWidth(m_text, dc, w - 5), wxRect(4, 34, w - 5, h - 5), wxALIGN_LEFT | wxALIGN_TOP);
        dc.DestroyClippingRegion();
    }
}

// Modal editor for the note of one day. The caller's string is its starting text and receives the
// result only when the user applies it; cancelling leaves it untouched.
wxBEGIN_EVENT_TABLE(calendarEditDialog, wxDialog)
    EVT_BUTTON(wxID_ANY, calendarEditDialog::OnButton)
wxEND_EVENT_TABLE()

calendarEditDialog::calendarEditDialog(wxWindow* parent, wxString& note, const wxDateTime& date)
    : wxDialog(parent, wxID_ANY, wxString()), m_result(note)
{
    auto* panel = new wxPanel(this);
    panel->SetFont(NormalFont());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // wxTE_PROCESS_TAB lets a Tab be typed into the note instead of moving the focus to the
    // buttons.
    m_text = new wxTextCtrl(panel, wxID_ANY, note, wxDefaultPosition, wxSize(250, -1),
                            wxTE_MULTILINE | wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB, wxDefaultValidator, "text");
    m_text->SetFont(LargeFont());
    sizer->Add(m_text, 1, wxEXPAND | wxALL, 4);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(panel, wxID_CANCEL, TextOf("CANCEL")), 1, wxEXPAND | wxALL, 4);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(panel, wxID_CLEAR, TextOf("DELETE")), 1, wxEXPAND | wxALL, 4);
    auto* apply = new wxButton(panel, wxID_OK, TextOf("APPLY"));
    apply->SetDefault();
    buttons->Add(apply, 1, wxEXPAND | wxALL, 4);
    sizer->Add(buttons, 0, wxEXPAND);
    panel->SetSizer(sizer);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    SetSizer(outer);

    SetTitle(TextOf("CALENDAR_NOTES") + date.Format("%A, %x"));
    wxGetApp().SizeAndCenterOnMainPanel(this, 0.4, 0.8, 400, 600);
    m_text->SetFocus();
}

void calendarEditDialog::OnButton(wxCommandEvent& event)
{
    switch (event.GetId())
    {
    // Deleting only empties the text field and keeps the dialog open. The note itself changes when
    // the user then applies the empty text, and cancelling still keeps the old one.
    case wxID_CLEAR: m_text->Clear(); break;
    case wxID_OK:
        // The text must be copied out before the dialog ends, because EditDay() stores the string
        // after the dialog has been destroyed.
        m_result = m_text->GetValue();
        EndModal(wxID_OK);
        break;
    case wxID_CANCEL: EndModal(wxID_CANCEL); break;
    default: break;
    }
}

// The calendar screen itself. Every button click that reaches the panel goes to OnNavigate(),
// which picks out its own ids, and showing the screen gives it a chance to catch up with a new
// date.
wxBEGIN_EVENT_TABLE(calendarPanel, wxPanel)
    EVT_BUTTON(wxID_ANY, calendarPanel::OnNavigate)
    EVT_SHOW(calendarPanel::OnShow)
wxEND_EVENT_TABLE()

calendarPanel::calendarPanel(MainWindowAccess* owner, wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      m_owner(owner)
{
    lumoraApp& app = wxGetApp();
    SetBackgroundColour(GetInheritedBackgroundColour(parent));
    SetFont(NormalFont());
    const CalendarMonth today = Today();
    // The month and year must be set before FillMonth() and UpdateCaptions() run at the end of the
    // constructor, as both read them.
    m_month = today.month;
    m_year = today.year;

    auto* main = new wxBoxSizer(wxVERTICAL);
    const int side = app.ScaleLength(40);
    m_toolbar = new Toolbar(this, side, side);
    m_toolbar->SetFont(LargeFont());
    auto tool = [&](int id, const char* label, const char* tooltip, int icon) {
        // Without a label the button shows its icon alone, and without the icon cache it is made
        // with no bitmap.
        m_toolbar->AddButton(id, label ? TextOf(label) : wxString(), gIcons32 ? gIcons32->GetBitmap(icon) : nullptr,
                             TextOf(tooltip), BB_LABEL_RIGHT);
    };
    auto caption = [&](int width) {
        // The fixed width and wxST_NO_AUTORESIZE keep the arrow buttons in place when a caption
        // changes from a short month name to a long one.
        auto* label = new wxStaticText(m_toolbar, wxID_ANY, wxString(), wxDefaultPosition, wxSize(width, -1),
                                       wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
        label->SetFont(LargeFont());
        m_toolbar->AddControl(label, 0, wxALIGN_CENTER_VERTICAL);
        return label;
    };
    tool(ID_CALENDAR_MONTH_PREV, nullptr, "CALENDAR_MONTH_PREV_HELP", 6364);
    m_monthLabel = caption(160);
    tool(ID_CALENDAR_MONTH_NEXT, nullptr, "CALENDAR_MONTH_NEXT_HELP", 6365);
    m_toolbar->AddSpacer(32);
    tool(ID_CALENDAR_YEAR_PREV, nullptr, "CALENDAR_YEAR_PREV_HELP", 6364);
    m_yearLabel = caption(80);
    tool(ID_CALENDAR_YEAR_NEXT, nullptr, "CALENDAR_YEAR_NEXT_HELP", 6365);
    m_toolbar->AddStretchSpacer(1);
    tool(ID_CALENDAR_TODAY, "CALENDAR_TODAY", "CALENDAR_TODAY_HELP", 6365);
    main->Add(m_toolbar, 0, wxEXPAND);

    auto* grid = new wxFlexGridSizer(7, 0, 0);
    for (int column = 0; column < 7; ++column)
    {
        // Headers never count as the last row: the first week's cells below draw the line between
        // them.
        auto* header = new calendarEntryPanel(this, kBlankBefore, TextOf(kWeekdayKeys[column]), column == 6, false);
        if (column == 5)
            header->SetBackgroundColour(wxColour(221, 221, 255));
        else if (column == 6)
            header->SetBackgroundColour(wxColour(170, 170, 255));
        m_headers[column] = header;
        grid->Add(header, 1, wxEXPAND);
        grid->AddGrowableCol(column);
    }
    for (int i = 0; i < kCalendarCells; ++i)
    {
        // Cells run row by row: cell 20 is column 6 of row 2 and closes the right edge, and row 5
        // closes the bottom. They start blank and get their days from FillMonth().
        auto* cell = new calendarEntryPanel(this, kBlankBefore, wxString(), i % 7 == 6, i / 7 == 5);
        cell->Bind(wxEVT_LEFT_DOWN, &calendarPanel::OnDayClick, this);
        // A second click soon after the editor closed arrives as a double click.
        cell->Bind(wxEVT_LEFT_DCLICK, &calendarPanel::OnDayClick, this);
        m_cells[i] = cell;
        grid->Add(cell, 1, wxEXPAND);
    }
    // Row 0 with the headers keeps its minimum height, and the six weeks share the remaining space
    // equally.
    for (int row = 1; row <= 6; ++row)
        grid->AddGrowableRow(row);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);
    main->Add(row, 1, wxEXPAND);

    FillMonth();
    UpdateCaptions();
    SetSizer(main);
    // The right-click menu with the import is attached only when the debug log is enabled as the
    // panel is made.
    if (gDebugLog && gDebugLog->IsEnabled())
        m_toolbar->Bind(wxEVT_RIGHT_UP, &calendarPanel::OnToolbarRightUp, this);
}

// Refills the cells for m_year and m_month in one pass over the database. It leaves the captions
// alone, so a change of month must also call UpdateCaptions().
void calendarPanel::FillMonth()
{
    const wxDateTime now = platform::LocalNow();
    const std::array<int, kCalendarCells> days = CalendarSheet(m_year, m_month);
    std::vector<wxString> keys, notes;
    // Only real days get a key, in the order of the sheet, so the notes come back without gaps for
    // the blank squares.
    for (const int day : days)
        if (day >= 1)
            keys.push_back(FormatDate(day, m_month + 1, m_year));
    // Returning here also leaves m_filledOn as it was, so a refill that failed after a date change
    // is tried again at the next show.
    if (!gDB || !LookupCalendarNotes(*gDB, keys, notes))
        return; // the cells keep what they show
    // A read that failed midway leaves the cells from there on as they were.
    for (size_t i = 0, k = 0; i < kCalendarCells; ++i)
    {
        const int day = days[i];
        if (day < 1)
        {
            m_cells[i]->SetContent(day, wxString(), false);
            continue;
        }
        if (k >= notes.size())
            break;
        // The day number alone is not enough, since the same number appears in every month the
        // user steps to.
        const bool today = day == now.GetDay() && m_month == static_cast<int>(now.GetMonth()) && m_year == now.GetYear();
        m_cells[i]->SetContent(day, notes[k++], today);
    }
    // Remembers the date for which the today mark was placed; OnShow() compares against it.
    m_filledOn = now.GetDateOnly();
    Layout();
}

void calendarPanel::UpdateCaptions()
{
    m_monthLabel->SetLabel(GetMonthCaption());
    m_yearLabel->SetLabel(GetYearCaption());
}

wxString calendarPanel::GetMonthCaption() const
{
    return wxString::Format("%s", TextOf(kMonthKeys[m_month]));
}

wxString calendarPanel::GetYearCaption() const
{
    return wxString::Format("%4d", m_year);
}

void calendarPanel::OnNavigate(wxCommandEvent& event)
{
    const int id = event.GetId();
    // The table entry catches any button id, so this range picks out the navigation buttons. It
    // relies on their ids lying between the previous-year and today ids.
    if (id < ID_CALENDAR_YEAR_PREV || id > ID_CALENDAR_TODAY)
        return;
    const CalendarMonth shown = CalendarStep({m_year, m_month}, id, Today());
    m_year = shown.year;
    m_month = shown.month;
    FillMonth();
    UpdateCaptions();
}

void calendarPanel::OnShow(wxShowEvent& event)
{
    event.Skip();
    // A program left running past midnight would keep marking yesterday. Only the mark and notes
    // are refreshed; the month the user was looking at stays, so the captions need no update.
    if (event.IsShown() && m_filledOn.IsValid() && platform::LocalNow().GetDateOnly() != m_filledOn)
        FillMonth();
}

wxString calendarPanel::LookupNotes(const wxString& key)
{
    // Without a database the editor simply starts with an empty note.
    return gDB ? LookupCalendarNote(*gDB, key) : wxString();
}

void calendarPanel::OnDayClick(wxMouseEvent& event)
{
    // The handler runs on the panel, but the event object is the cell that was clicked. Squares
    // without a date are ignored.
    auto* cell = dynamic_cast<calendarEntryPanel*>(event.GetEventObject());
    if (!cell || cell->GetDay() < 1)
        return;
    // Opened once the click is handled, so that no pointer grab of the press stays behind.
    const int day = cell->GetDay();
    CallAfter([this, day] { EditDay(day); });
}

// Edits and stores the note of one day of the month shown. The loop ends when the user cancels or
// the note has been stored.
void calendarPanel::EditDay(int day)
{
    const wxString key = FormatDate(day, m_month + 1, m_year);
    const wxDateTime date(static_cast<wxDateTime::wxDateTime_t>(day), static_cast<wxDateTime::Month>(m_month), m_year);
    // Read once, before the loop: each further round then starts from what the user typed and not
    // from the stored note.
    wxString note = LookupNotes(key);
    for (;;)
    {
        int result;
        {
            // The inner scope destroys the dialog first and then the blur that supplied its
            // parent. Both are gone before a failed save puts up its notice.
            ScreenBlurScope blur;
            calendarEditDialog dialog(blur.GetParent(), note, date);
            result = dialog.ShowModal();
        }
        if (result != wxID_OK)
            break;
        // A missing database counts as a failed save, so the user gets the notice and the editor
        // again, and can leave by cancelling.
        if (gDB && StoreCalendarNote(*gDB, key, note))
            break;
        // Nothing typed is lost: the editor comes back with the note as it was typed.
        DLOG("calendarPanel::EditDay: the note of %s was not stored", key);
        ShowNotice(TextOf("CALENDAR_SAVE_FAILED"), wxGetApp().GetDisplayName(), wxOK | wxICON_ERROR | wxSTAY_ON_TOP,
                   this);
    }
    FillMonth();
}

void calendarPanel::OnToolbarRightUp(wxMouseEvent& event)
{
    event.Skip();
    wxMenu menu(TextOf("NAV_CALENDAR"));
    menu.Append(ID_CALENDAR_IMPORT, TextOf("CALENDAR_IMPORT"));
    // Dismissing the menu without a choice returns a different id and ends here.
    if (GetPopupMenuSelectionFromUser(menu) != ID_CALENDAR_IMPORT)
        return;
    wxFileDialog dialog(this, TextOf("CALENDAR_IMPORT_FILEDIALOG_CAPTION"), wxString(), wxString(),
                        TextOf("CALENDAR_IMPORT_FILEDIALOG_TYPES"), wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition,
                        wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    const int count = ImportCalendarCsv(dialog.GetPath());
    // The grid is refilled before the notice, so imported notes for the month shown are already
    // visible behind it.
    FillMonth();
    ShowNotice(wxString::Format(TextOf("CALENDAR_IMPORT_MESSAGE"), count), wxGetApp().GetDisplayName(),
               wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP, nullptr);
}
