// The privacy question at the first start: its check box decides between confirming the
// policy and switching the update check off, and a second message tells which.
#include <gtest/gtest.h>
#include <wx/checkbox.h>

#include "app/texts.h"
#include "support/runningapp.h"
#include "ui/htmlmessage.h"

namespace {

// Copied out of each dialog while its runner call lasts, so the checks can wait until the start-up
// is over.
struct Seen
{
    wxString caption;
    wxString checkLabel;
    // Starts as true so that the later check for an unticked box passes only if the value was
    // really read from one.
    bool checkInitial = true;
    bool hasCheck = false;
    wxString pageText;
};

} // namespace

TEST(Privacy, TheQuestionAtStartupDecidesTheUpdateCheck)
{
    struct Case
    {
        const char* ini;
        bool tick;
        int questions; // boxes shown
        bool autoupdate;
        bool confirmed;
        // Null in the rows that expect no boxes; it is read only when two were shown.
        const char* answerKey;
    };
    // In the last two rows the tick plays no part: a confirmed policy, or an update check already
    // off, brings no question. So "autoupdate=0" ends with both settings false and nothing shown.
    const Case cases[] = {
        {"", true, 2, true, true, "PRIVACY_POLICY_ACCEPTED"},
        {"", false, 2, false, false, "PRIVACY_POLICY_DENIED"},
        {"privacy_policy_confirmed=1\n", false, 0, true, true, nullptr},
        {"autoupdate=0\n", false, 0, false, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ini);
        std::vector<Seen> seen;
        // Set before the program starts, because the boxes come during the start-up. It holds
        // references to this round's seen and c, so it must be replaced before they go.
        HtmlMessageRunner old = SetHtmlMessageRunner([&](htmlMessageDialog& d) {
            Seen s;
            s.caption = d.GetTitle();
            s.hasCheck = d.GetCheck1() != nullptr;
            if (s.hasCheck)
            {
                s.checkLabel = d.GetCheck1()->GetLabel();
                s.checkInitial = d.GetCheck1()->GetValue();
                d.GetCheck1()->SetValue(c.tick);
            }
            EXPECT_EQ(d.GetCheck2(), nullptr);
            EXPECT_EQ(d.GetParent(), nullptr) << "asked without a parent";
            s.pageText = d.GetHtmlWindow()->ToText();
            seen.push_back(s);
            return wxID_OK;
        });
        {
            testutil::RunningApp app(c.ini);
            ASSERT_TRUE(app.started);
            EXPECT_EQ(wxGetApp().GetBool(SETTING_AUTOUPDATE), c.autoupdate);
            EXPECT_EQ(wxGetApp().GetBool(SETTING_PRIVACY_POLICY_CONFIRMED), c.confirmed);
            // Stops here on a wrong count, as seen[0] and seen[1] are read below.
            ASSERT_EQ(static_cast<int>(seen.size()), c.questions);
            if (c.questions == 2)
            {
                EXPECT_EQ(seen[0].caption, wxGetApp().GetDisplayName());
                EXPECT_TRUE(seen[0].hasCheck);
                EXPECT_EQ(seen[0].checkLabel, TextOf("PRIVACY_POLICY_CHECK"));
                EXPECT_FALSE(seen[0].checkInitial) << "the box starts unticked";
                EXPECT_FALSE(seen[0].pageText.empty()) << "the privacy page is shown";
                EXPECT_FALSE(seen[1].hasCheck);
                EXPECT_EQ(seen[1].caption, wxGetApp().GetDisplayName());
                // The text is HTML, so it goes through the same ToText conversion as the message
                // before the two are compared.
                wxHtmlWindow probe(wxGetApp().GetMainWindow());
                probe.SetPage(TextOf(c.answerKey));
                EXPECT_EQ(seen[1].pageText, probe.ToText());
            }
        }
        SetHtmlMessageRunner(old);
    }
}
