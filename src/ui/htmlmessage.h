#pragma once
// A modal message whose text is an HTML page: the page, up to two check boxes, an OK button and
// an optional countdown after which the box closes itself. Used for the privacy question at
// start-up and the message that answers it.
#include <functional>

#include <wx/dialog.h>
#include <wx/html/htmlwin.h>
#include <wx/timer.h>

class wxCheckBox;
class wxStaticText;
class htmlMessageDialog;

// Modal results besides wxID_OK (5100): the countdown ran out, or the reserved link was followed.
constexpr int HTML_MESSAGE_AUTOCLOSED = wxID_CANCEL; // 5101
constexpr int HTML_MESSAGE_AUTOUPDATE_LINK = 6000;

class htmlMessageWin : public wxHtmlWindow
{
public:
    htmlMessageWin(htmlMessageDialog* owner, wxWindow* parent, const wxSize& size, long style);
    void OnLinkClicked(const wxHtmlLinkInfo& link) override;

private:
    htmlMessageDialog* m_owner;
};

class htmlMessageDialog : public wxDialog
{
public:
    // A check box exists only when its label is not empty and its flag is given; it starts in the
    // flag's state. Sizes are pixels as given.
    htmlMessageDialog(wxWindow* parent, const wxString& html, const wxString& caption, const wxSize& size,
                      int autoCloseSeconds, bool* autoClosedOut, const wxString& label1, bool* check1,
                      const wxString& label2, bool* check2, long htmlStyle);

    // One tick of the countdown; public so that tests can drive it without waiting.
    void OnTimer(wxTimerEvent& event);
    // Ends the dialog with the code, modal or not (tests run it without a modal loop).
    void Finish(int code);

    wxCheckBox* GetCheck1() const { return m_check1; }
    wxCheckBox* GetCheck2() const { return m_check2; }
    wxStaticText* GetCountdownText() const { return m_countdownText; }
    htmlMessageWin* GetHtmlWindow() const { return m_html; }
    int GetRemaining() const { return m_remaining; }
    bool IsTimerRunning() const { return m_timer.IsRunning(); }

private:
    void WriteCountdown();

    wxTimer m_timer;
    int m_remaining;
    bool* m_autoClosedOut;
    wxCheckBox* m_check1 = nullptr;
    wxCheckBox* m_check2 = nullptr;
    wxStaticText* m_countdownText = nullptr;
    htmlMessageWin* m_html = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// Builds the box, centres it on the screen, runs it modally, writes each check box's state into
// its flag (false for a box that was not made) and returns the modal result.
int ShowHtmlMessage(wxWindow* parent, const wxString& html, const wxString& caption, int autoCloseSeconds,
                    bool* autoClosedOut, const wxString& label1, bool* check1, const wxString& label2, bool* check2,
                    long htmlStyle, const wxSize& size);

// Replaces the modal run (tests answer the box instead of waiting for a person): the runner gets
// the built dialog and returns its result. An empty runner restores ShowModal. Returns the old one.
using HtmlMessageRunner = std::function<int(htmlMessageDialog& dialog)>;
HtmlMessageRunner SetHtmlMessageRunner(HtmlMessageRunner runner);
