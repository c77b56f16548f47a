#include "ui/htmlmessage.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/html/htmlcell.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "app/texts.h"
#include "platform/process.h"
#include "platform/widgets.h"

wxBEGIN_EVENT_TABLE(htmlMessageDialog, wxDialog)
    EVT_TIMER(wxID_ANY, htmlMessageDialog::OnTimer)
wxEND_EVENT_TABLE()

htmlMessageWin::htmlMessageWin(htmlMessageDialog* owner, wxWindow* parent, const wxSize& size, long style)
    : wxHtmlWindow(parent, wxID_ANY, wxDefaultPosition, size, style, "About"), m_owner(owner)
{
}

void htmlMessageWin::OnLinkClicked(const wxHtmlLinkInfo& link)
{
    const wxString target = link.GetHref();
    if (target == "autoupdate")
    {
        m_owner->Finish(HTML_MESSAGE_AUTOUPDATE_LINK);
        return;
    }
    // Only web and mail addresses leave the program; anything else on a page is not followed.
    if (!platform::IsOpenableLink(target))
        return;
    platform::OpenLink(target);
    m_owner->Finish(wxID_OK);
}

htmlMessageDialog::htmlMessageDialog(wxWindow* parent, const wxString& html, const wxString& caption,
                                     const wxSize& size, int autoCloseSeconds, bool* autoClosedOut,
                                     const wxString& label1, bool* check1, const wxString& label2, bool* check2,
                                     long htmlStyle)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
               "dialog"),
      m_remaining(autoCloseSeconds), m_autoClosedOut(autoClosedOut)
{
    const wxFont checkFont = GetFont().Scaled(1.2f);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);

    m_html = new htmlMessageWin(this, panel, size, htmlStyle);
    m_html->SetWindowStyle(m_html->GetWindowStyle() | wxBORDER_SUNKEN);
    m_html->SetBorders(8);
    m_html->SetPage(html);

    mainSizer->Add(m_html, 1, wxEXPAND | wxALL, 4);
    mainSizer->Add(new wxStaticLine(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine"),
                   0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    auto* checks = new wxBoxSizer(wxVERTICAL);
    auto makeCheck = [&](const wxString& label, bool* value) -> wxCheckBox* {
        if (label.empty() || !value)
            return nullptr;
        auto* box = new wxCheckBox(panel, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, "check");
        // Measured in its own font: the toolkit measures it in the one it was made with.
        const int textBefore = box->GetTextExtent(label).x, bestBefore = box->GetBestSize().x;
        box->SetFont(checkFont);
        box->InvalidateBestSize();
        box->SetMinSize(
            wxSize(std::max(box->GetBestSize().x, bestBefore + box->GetTextExtent(label).x - textBefore), -1));
        box->SetValue(*value);
        checks->Add(box, 0, wxALL, 5);
        return box;
    };
    m_check1 = makeCheck(label1, check1);
    m_check2 = makeCheck(label2, check2);
    bottom->Add(checks, 0, wxALL, 5);
    bottom->AddStretchSpacer(1);
    auto* ok = new wxButton(panel, wxID_OK, "OK", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    ok->SetDefault();
    bottom->Add(ok, 0, wxALIGN_BOTTOM | wxALL, 5);
    mainSizer->Add(bottom, 0, wxEXPAND);

    // Wide enough to read and for the row below it, never wider than half the display (unless
    // that row needs more), never taller than two thirds.
    wxRect display(0, 0, 1024, 768);
    if (wxDisplay::GetCount() > 0)
        display = wxDisplay(0u).GetGeometry();
    wxHtmlContainerCell* cell = m_html->GetInternalRepresentation();
    const int width = std::max({450, std::min(cell ? cell->GetWidth() : 0, display.width / 2), bottom->CalcMin().x - 8});
    // The page is measured as it wraps at that width (not at the size it was first laid out at,
    // which a small screen narrows), beside a scroll bar: so it never needs one where it fits.
    const wxSize frame = m_html->GetWindowBorderSize();
    int pageHeight = 0;
    if (cell)
    {
        cell->Layout(width - frame.x - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_html));
        pageHeight = cell->GetHeight();
    }
    m_html->SetMinSize(wxSize(width, std::min(pageHeight + frame.y, display.height * 2 / 3)));
    // What does not fit scrolls, with a scroll bar the user sees before touching it.
    platform::KeepScrollBarsDrawn(m_html);

    if (autoCloseSeconds > 0)
    {
        mainSizer->AddSpacer(8);
        m_countdownText = new wxStaticText(panel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                           "staticText");
        mainSizer->Add(m_countdownText, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 10);
        m_timer.SetOwner(this);
        m_timer.Start(1000);
        WriteCountdown();
    }

    panel->SetSizer(mainSizer);
    mainSizer->Fit(this);
    mainSizer->SetSizeHints(this);
    // The frame around the page is known for sure only once it is drawn: where the page still
    // does not fit then and the window may grow, it grows by what is missing.
    const int most = display.height * 2 / 3;
    m_html->Bind(wxEVT_SIZE, [this, most, panel, mainSizer](wxSizeEvent& event) {
        event.Skip();
        CallAfter([this, most, panel, mainSizer] {
            const wxHtmlContainerCell* page = m_html->GetInternalRepresentation();
            const int missing = page ? page->GetHeight() - m_html->GetClientSize().y : 0;
            const wxSize min = m_html->GetMinSize();
            if (missing <= 0 || min.y >= most || m_html->GetClientSize().y <= 0)
                return;
            m_html->SetMinSize(wxSize(min.x, std::min(most, min.y + missing)));
            panel->Layout();
            mainSizer->SetSizeHints(this);
            mainSizer->Fit(this);
        });
    });
}

void htmlMessageDialog::WriteCountdown()
{
    if (m_countdownText)
        m_countdownText->SetLabel(wxString::Format(TextOf("AUTOCLOSE_MSG"), m_remaining));
}

void htmlMessageDialog::OnTimer(wxTimerEvent&)
{
    if (--m_remaining >= 1)
    {
        WriteCountdown();
        return;
    }
    m_timer.Stop();
    if (m_autoClosedOut)
        *m_autoClosedOut = true;
    Finish(HTML_MESSAGE_AUTOCLOSED);
}

void htmlMessageDialog::Finish(int code)
{
    if (IsModal())
    {
        EndModal(code);
        return;
    }
    SetReturnCode(code);
    Hide();
}

static HtmlMessageRunner& Runner()
{
    static HtmlMessageRunner runner;
    return runner;
}

HtmlMessageRunner SetHtmlMessageRunner(HtmlMessageRunner runner)
{
    HtmlMessageRunner old = Runner();
    Runner() = std::move(runner);
    return old;
}

int ShowHtmlMessage(wxWindow* parent, const wxString& html, const wxString& caption, int autoCloseSeconds,
                    bool* autoClosedOut, const wxString& label1, bool* check1, const wxString& label2, bool* check2,
                    long htmlStyle, const wxSize& size)
{
    htmlMessageDialog dialog(parent, html, caption, size, autoCloseSeconds, autoClosedOut, label1, check1, label2,
                             check2, htmlStyle);
    dialog.Centre(wxBOTH);
    const int result = Runner() ? Runner()(dialog) : dialog.ShowModal();
    if (check1)
        *check1 = dialog.GetCheck1() && dialog.GetCheck1()->GetValue();
    if (check2)
        *check2 = dialog.GetCheck2() && dialog.GetCheck2()->GetValue();
    return result;
}
