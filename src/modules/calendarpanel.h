#pragma once
// The Calendar screen: a month sheet, Monday first, with one free-text note per day. A click on
// a day opens the note's editor; Apply stores the note at once.
#include <array>

#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/panel.h>

#include "modules/calendarsheet.h"

class MainWindowAccess;
class Toolbar;
class wxStaticText;
class wxTextCtrl;

// One cell of the sheet: a weekday header (day -1) or a day; blank cells have day -1 or -2.
class calendarEntryPanel : public wxPanel
{
public:
    calendarEntryPanel(wxWindow* parent, int day, const wxString& label, bool isLastColumn, bool isLastRow);

    int GetDay() const { return m_day; }
    const wxString& GetText() const { return m_text; }
    bool IsToday() const { return m_isToday; }
    // Repaints only when something changed.
    void SetContent(int day, const wxString& text, bool isToday);

private:
    void OnPaint(wxPaintEvent& event);

    bool m_isLastColumn;
    bool m_isLastRow;
    bool m_highlight = false;
    bool m_isToday = false;
    int m_day;
    wxString m_text;
    wxDECLARE_EVENT_TABLE();
};

// Edits one day's note: Cancel, Delete (empties the text) and Apply.
class calendarEditDialog : public wxDialog
{
public:
    calendarEditDialog(wxWindow* parent, wxString& note, const wxDateTime& date);

    wxTextCtrl* GetTextCtrl() const { return m_text; }

private:
    void OnButton(wxCommandEvent& event);

    wxTextCtrl* m_text = nullptr;
    wxString& m_result;
    wxDECLARE_EVENT_TABLE();
};

class calendarPanel : public wxPanel
{
public:
    calendarPanel(MainWindowAccess* owner, wxWindow* parent);

    void FillMonth();
    void UpdateCaptions();

    int GetShownMonth() const { return m_month; }
    int GetShownYear() const { return m_year; }
    calendarEntryPanel* GetCell(int index) const { return m_cells[index]; }
    calendarEntryPanel* GetHeaderCell(int index) const { return m_headers[index]; }
    Toolbar* GetToolbar() const { return m_toolbar; }
    wxString GetMonthCaption() const;
    wxString GetYearCaption() const;

private:
    void OnNavigate(wxCommandEvent& event);
    void OnDayClick(wxMouseEvent& event);
    void OnToolbarRightUp(wxMouseEvent& event);
    void OnShow(wxShowEvent& event);
    // Opens the editor for a day of the shown month until the note is stored or given up.
    void EditDay(int day);
    static wxString LookupNotes(const wxString& key);

    MainWindowAccess* m_owner;
    Toolbar* m_toolbar = nullptr;
    wxStaticText* m_monthLabel = nullptr;
    wxStaticText* m_yearLabel = nullptr;
    int m_month;
    int m_year;
    std::array<calendarEntryPanel*, kCalendarCells> m_cells{};
    std::array<calendarEntryPanel*, 7> m_headers{};
    // The date the today mark was placed for; a later day moves it when the screen shows.
    wxDateTime m_filledOn;
    wxDECLARE_EVENT_TABLE();
};
