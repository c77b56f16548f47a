// The shopping page: which image sources get the memory prefix, the empty page without a
// built-in page, and where its links go.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/html/htmlwin.h>

#include "modules/shoppingpanel.h"
#include "support/fakemainwindow.h"
#include "support/guiutil.h"

namespace {

TEST(ShoppingPage, OnlyRelativeImageSourcesGetTheMemoryPrefix)
{
    // Sources with a scheme, with a leading double slash or already prefixed come back unchanged.
    // The datasrc case shows that the whole attribute name has to match, the link case that text
    // outside an img tag is left alone, and the unfinished tag that a missing end still gets the
    // prefix.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {R"(<img src="a.png">)", R"(<img src="memory:a.png">)"},
        {R"(<img src='a.png'>)", R"(<img src='memory:a.png'>)"},
        {R"(<IMG SRC = "dir/a.png" alt=x>)", R"(<IMG SRC = "memory:dir/a.png" alt=x>)"},
        {R"(<img alt="y" src="a.png">)", R"(<img alt="y" src="memory:a.png">)"},
        {R"(<img src="http://shop.example/a.png">)", R"(<img src="http://shop.example/a.png">)"},
        {R"(<img src="HTTPS://shop.example/a.png">)", R"(<img src="HTTPS://shop.example/a.png">)"},
        {R"(<img src="//shop.example/a.png">)", R"(<img src="//shop.example/a.png">)"},
        {R"(<img src="data:image/png;base64,AAAA">)", R"(<img src="data:image/png;base64,AAAA">)"},
        {R"(<img src="memory:a.png">)", R"(<img src="memory:a.png">)"},
        {R"(<img datasrc="a.png">)", R"(<img datasrc="a.png">)"},
        {R"(<img src=a.png>)", R"(<img src=a.png>)"}, // unquoted: left alone
        {R"(<a href="a.png">src="b.png"</a>)", R"(<a href="a.png">src="b.png"</a>)"},
        {R"(<img src="a.png"><p><img src='b.png'>)", R"(<img src="memory:a.png"><p><img src='memory:b.png'>)"},
        {R"(<img src=")", R"(<img src="memory:)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrefixRelativeImageSources(c.in), c.out) << c.in;
}

// The panel is a child of the frame and goes with it in TearDown. The fake owner is a member of
// the fixture, so it is still there while the panel is destroyed.
struct ShoppingScreen : ::testing::Test
{
    wxFrame* frame = nullptr;
    testutil::FakeMainWindow owner;
    shoppingPanel* panel = nullptr;

    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "shopping", wxPoint(0, 0), wxSize(600, 400));
        panel = new shoppingPanel(&owner, frame);
        frame->Show();
        ASSERT_TRUE(testutil::WaitUntilShown(frame));
    }
    void TearDown() override { testutil::DestroyAndWait(frame); }

    // Stands in for a mouse click, as the empty page has no link to hit. ProcessEvent runs the
    // handlers before it returns, so the calls are recorded by the time Click ends.
    void Click(const wxString& href)
    {
        wxHtmlWindow* html = panel->GetHtmlWindow();
        wxHtmlLinkEvent event(html->GetId(), wxHtmlLinkInfo(href));
        event.SetEventObject(html);
        html->GetEventHandler()->ProcessEvent(event);
    }
};

// The source and the rendered text are both checked, since markup without text would pass the
// second check alone.
TEST_F(ShoppingScreen, WithoutABuiltInPageThePageIsEmpty)
{
    EXPECT_TRUE(panel->GetPageSource().empty());
    EXPECT_TRUE(panel->GetHtmlWindow()->ToText().empty());
}

TEST_F(ShoppingScreen, WebLinksOpenInTheInternetModuleOthersDoNothing)
{
    Click("https://shop.example/offer?id=1");
    Click("javascript:alert(1)");
    Click("file:///etc/passwd");
    Click("HTTP://shop.example/");
    // Comparing the whole list also proves that the script and file links called nothing. The
    // scheme matches in either case, and the address is passed on as written, query included.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"OpenInBrowser(https://shop.example/offer?id=1)",
                                                      "OpenInBrowser(HTTP://shop.example/)"}));
}

} // namespace
