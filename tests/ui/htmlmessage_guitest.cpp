// The HTML message box: check boxes written back, the countdown driven tick by tick, its size
// limits, and links, which reach the desktop's handler only for web and mail addresses.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/stattext.h>

#include "app/texts.h"
#include "platform/process.h"
#include "support/testutil.h"
#include "ui/htmlmessage.h"

namespace {

// Runs ShowHtmlMessage with a runner that hands the built dialog to body.
int Show(const std::function<int(htmlMessageDialog&)>& body, const wxString& html = "<p>Hello</p>",
         int seconds = 0, bool* autoClosed = nullptr, const wxString& label1 = wxString(), bool* check1 = nullptr,
         const wxString& label2 = wxString(), bool* check2 = nullptr, wxSize size = wxSize(640, -1))
{
    // The setter hands back the runner that was in place, and it goes back in after the call. body
    // captures the calling test's locals by reference, so it must not stay installed once that
    // test has returned.
    HtmlMessageRunner old = SetHtmlMessageRunner(body);
    // The tests rely on body's return value coming back as the result, so rc tells them how the
    // box ended.
    const int rc =
        ShowHtmlMessage(nullptr, html, "Caption", seconds, autoClosed, label1, check1, label2, check2, 4, size);
    SetHtmlMessageRunner(old);
    return rc;
}

// Records what would have been handed to the desktop's handler.
struct LinkRecorder
{
    LinkRecorder()
    {
        // The lambda holds this, so the object has to stay where it was built for as long as the
        // recorder is installed. The destructor puts the earlier recorder back.
        old = platform::SetLaunchRecorder([this](const std::vector<wxString>& argv, bool viaDefault) {
            opened.push_back(argv);
            EXPECT_TRUE(viaDefault);
            return 1L;
        });
    }
    ~LinkRecorder() { platform::SetLaunchRecorder(old); }
    // One entry per launch, each the full argument list, so {{href}} means a single launch with a
    // single argument.
    std::vector<std::vector<wxString>> opened;
    platform::LaunchRecorder old;
};

} // namespace

TEST(HtmlMessage, CheckBoxesExistOnlyWithLabelAndFlagAndAreWrittenBack)
{
    struct Case
    {
        const char* label;
        // False passes a null flag, which leaves the box nowhere to write its answer.
        bool givePointer;
        bool initial;
        bool tick;
        // True only when the row has both a label and a flag.
        bool exists;
        // The flag after the call: the box's last state if there was a box, otherwise false. It is
        // compared only when givePointer is set, so the last row's value is not looked at.
        bool written;
    };
    const Case cases[] = {
        {"Agree", true, false, true, true, true},   // ticked by the user
        {"Agree", true, true, false, true, false},  // starts ticked, unticked by the user
        {"Agree", true, true, true, true, true},    // starts ticked, left so
        {"", true, true, false, false, false},      // no label: no box, and false written back
        {"Agree", false, false, false, false, false}, // no flag: no box
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(wxString::Format("%s %d %d", c.label, c.givePointer, c.initial));
        bool value = c.initial;
        // Starts true, so that finding it false afterwards proves it was written and not merely
        // left alone.
        bool second = true;
        bool exists = false;
        const int rc = Show(
            [&](htmlMessageDialog& d) {
                exists = d.GetCheck1() != nullptr;
                EXPECT_EQ(d.GetCheck2(), nullptr) << "second label empty";
                // Rows without a box skip this block, and their tick value goes unused.
                if (d.GetCheck1())
                {
                    EXPECT_EQ(d.GetCheck1()->GetValue(), c.initial);
                    EXPECT_EQ(d.GetCheck1()->GetLabel(), c.label);
                    d.GetCheck1()->SetValue(c.tick);
                }
                return wxID_OK;
            },
            "<p>Hello</p>", 0, nullptr, c.label, c.givePointer ? &value : nullptr, wxString(), &second);
        EXPECT_EQ(rc, wxID_OK);
        EXPECT_EQ(exists, c.exists);
        if (c.givePointer)
        {
            EXPECT_EQ(value, c.written);
        }
        EXPECT_FALSE(second) << "a box that was not made writes false";
    }
}

// The ticks are made by hand, so three seconds of countdown pass without waiting. Starting from 3,
// the labels read before each tick are 3, 2 and 1, and the third tick stops the timer and sets the
// return code.
TEST(HtmlMessage, CountdownShowsThreeTwoOneThenClosesAndSetsTheFlag)
{
    bool autoClosed = false;
    std::vector<wxString> shown;
    bool endedEarly = false;
    const int rc = Show(
        [&](htmlMessageDialog& d) {
            EXPECT_TRUE(d.IsTimerRunning());
            wxTimerEvent tick;
            for (int i = 0; i < 3; ++i)
            {
                // Without a countdown text the body leaves with -1, so the result check below
                // fails instead of a null pointer being followed.
                if (!d.GetCountdownText())
                    return -1;
                shown.push_back(d.GetCountdownText()->GetLabel());
                // Sampled before each tick, so a flag set by the first or second tick is caught.
                // Only the third may set it.
                endedEarly = endedEarly || autoClosed;
                d.OnTimer(tick);
            }
            EXPECT_FALSE(d.IsTimerRunning());
            // The body runs in place of the modal loop, so it passes on the code that the last
            // tick stored in the dialog.
            return d.GetReturnCode();
        },
        "<p>Hello</p>", 3, &autoClosed);
    EXPECT_EQ(rc, HTML_MESSAGE_AUTOCLOSED);
    // Pins the number as well as the name: changing the constant's value fails here.
    EXPECT_EQ(rc, 5101);
    EXPECT_TRUE(autoClosed);
    EXPECT_FALSE(endedEarly);
    EXPECT_EQ(shown, (std::vector<wxString>{wxString::Format(TextOf("AUTOCLOSE_MSG"), 3),
                                            wxString::Format(TextOf("AUTOCLOSE_MSG"), 2),
                                            wxString::Format(TextOf("AUTOCLOSE_MSG"), 1)}));
}

TEST(HtmlMessage, NoCountdownForZeroOrLess)
{
    // A negative count has to behave like zero: no text, no timer, and the flag left false.
    for (int seconds : {0, -3})
    {
        bool autoClosed = false;
        Show(
            [&](htmlMessageDialog& d) {
                EXPECT_EQ(d.GetCountdownText(), nullptr);
                EXPECT_FALSE(d.IsTimerRunning());
                return wxID_OK;
            },
            "<p>Hello</p>", seconds, &autoClosed);
        EXPECT_FALSE(autoClosed);
    }
}

TEST(HtmlMessage, PageAreaIsAtLeast450WideAndAtMostTwoThirdsOfTheDisplayHigh)
{
    const wxRect display = wxDisplay(0u).GetGeometry();
    // 400 paragraphs, meant to be taller than two thirds of the display so that the height limit
    // takes effect.
    wxString longPage;
    for (int i = 0; i < 400; ++i)
        longPage += "<p>A line of the long page.</p>";
    // The call at the end asks for a width of 200, and the page area must still come out at 450 or
    // more.
    Show([&](htmlMessageDialog& d) {
        EXPECT_GE(d.GetHtmlWindow()->GetMinSize().x, 450) << "a narrow page";
        EXPECT_GE(d.GetHtmlWindow()->GetSize().x, 450);
        return wxID_OK;
    }, "<p>x</p>", 0, nullptr, wxString(), nullptr, wxString(), nullptr, wxSize(200, -1));
    Show([&](htmlMessageDialog& d) {
        // Whole-number arithmetic, multiplied before it is divided: a display 1080 high gives 2160
        // / 3 = 720.
        EXPECT_EQ(d.GetHtmlWindow()->GetMinSize().y, display.height * 2 / 3) << "a long page scrolls";
        EXPECT_LE(d.GetSize().y, display.height);
        return wxID_OK;
    }, longPage);
}

TEST(HtmlMessage, LinksOpenOnlyWebAndMailAddresses)
{
    struct Case
    {
        const char* href;
        int result; // 0: the box stays open
        bool opened;
    };
    const Case cases[] = {
        {"https://example.org/privacy?a=1&b=2", wxID_OK, true},
        {"http://example.org/", wxID_OK, true},
        {"mailto:help@example.org", wxID_OK, true},
        {"autoupdate", HTML_MESSAGE_AUTOUPDATE_LINK, false},
        {"file:///etc/passwd", 0, false},
        {"javascript:alert(1)", 0, false},
        {"/usr/bin/xterm", 0, false},
        {"https://example.org/;xterm", wxID_OK, true}, // one argument, nothing runs the rest
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.href);
        // Made anew for each case, so opened starts empty and a launch from one link cannot count
        // for the next.
        LinkRecorder links;
        const int rc = Show([&](htmlMessageDialog& d) {
            // Cleared first, so that a 0 read back after the click means the link did not end the
            // box.
            d.SetReturnCode(0);
            // The handler is called directly, so no page has to contain the link and no pointer
            // has to move.
            d.GetHtmlWindow()->OnLinkClicked(wxHtmlLinkInfo(c.href));
            return d.GetReturnCode();
        });
        EXPECT_EQ(rc, c.result);
        if (c.opened)
            EXPECT_EQ(links.opened, (std::vector<std::vector<wxString>>{{c.href}}));
        else
            EXPECT_TRUE(links.opened.empty());
    }
}

TEST(HtmlMessage, RunsModallyAndTheCountdownEndsIt)
{
    // The real modal loop, ended by the countdown itself (a one-second run).
    HtmlMessageRunner old = SetHtmlMessageRunner(nullptr);
    bool autoClosed = false;
    // Nothing here presses a button, so the call returns only once the real timer has ended the
    // loop. A countdown that never fired would leave the test waiting here.
    const int rc = ShowHtmlMessage(nullptr, "<p>Closes by itself</p>", "Caption", 1, &autoClosed, wxString(),
                                   nullptr, wxString(), nullptr, 4, wxSize(500, -1));
    SetHtmlMessageRunner(old);
    EXPECT_EQ(rc, 5101);
    EXPECT_TRUE(autoClosed);
}
