// The e-mail view's pure decisions: the page it sets for a mail, navigations, zoom, pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "email/emailviewrules.h"

namespace {

// Pins down the mail view's decision functions by calling them with small literal inputs and
// comparing the results exactly. Nearly all of the tests walk a table of cases and stream the
// row's input or name into the expectation, so a failure tells which row broke. The page tests
// share this tag, built from the exported policy text: a new policy does not break them, but
// another wrapping or place of the tag does. The policy also matters to the picture test, since a
// location left in the page relies on being refused.
const wxString kPolicyMeta = wxString::Format("<meta http-equiv=\"Content-Security-Policy\" content=\"%s\">",
                                              kMailContentPolicy);

// The test body fixes the ids and the inline part's name, so a row varies only in the page, the
// part's content id and the picture's name.
struct HtmlCase
{
    const char* name;
    const char* html;
    const char* cid;         // of the one inline part (id 7, "a b.png")
    const char* picture;     // name of the one picture attachment (id 3), or null
    const char* expectedBody; // the page after the policy meta
};

class PrepareHtml : public testing::TestWithParam<HtmlCase>
{
};

// Each row has a non-empty HTML page, so the plain text "unused" passed along must not turn up;
// the exact comparison would show it.
TEST_P(PrepareHtml, RewritesAndAppends)
{
    const HtmlCase& c = GetParam();
    // The name holds a blank on purpose: it makes the expected location
    // "dbfs:related_items/7/a%20b.png" prove that names are encoded.
    std::vector<MailRelatedItem> items{{7, "a b.png", wxString::FromUTF8(c.cid)}};
    std::vector<MailPicture> pictures;
    if (c.picture)
        pictures.push_back({3, wxString::FromUTF8(c.picture)});
    const wxString page = PrepareMailHtml(wxString::FromUTF8(c.html), "unused", items, pictures, "Image attachment:");
    // This has to stop the test: without the prefix, Mid() below would cut the page at a
    // meaningless place and report a second, misleading difference.
    ASSERT_TRUE(page.StartsWith(kPolicyMeta)) << page;
    EXPECT_EQ(page.Mid(kPolicyMeta.length()), wxString::FromUTF8(c.expectedBody)) << c.name;
}

// The block ends with a lower-case "</body>" because the closing tag is written anew: a page that
// had "</BODY>" comes back with this one.
const char* const kBlockAB =
    "<hr width=\"100%\">&nbsp;<br><font face=\"Arial\">Image attachment: p.jpg</font><br>&nbsp;<br>"
    "<img src=\"dbfs:attachments/3/p.jpg\" style=\"max-width: 100%\"><br></body>";

// Some rows guard against matching too much: "cid:ab" is not the part "a", and a part without an
// id does not claim a bare "cid:". Pictures go in before "</body>" or "</BODY>" only, so "</Body>"
// and a page without the tag stay as they are. The last row needs two encodings of one name, HTML
// entities in the caption and percent signs in the location.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrepareHtml,
    testing::Values(
        HtmlCase{"match", "<img src=\"cid:a\">", "a", nullptr, "<img src=\"dbfs:related_items/7/a%20b.png\">"},
        HtmlCase{"twice", "cid:a cid:a)", "a", nullptr,
                 "dbfs:related_items/7/a%20b.png dbfs:related_items/7/a%20b.png)"},
        HtmlCase{"none", "<img src=\"cid:x\">", "a", nullptr, "<img src=\"cid:x\">"},
        HtmlCase{"longer id", "<img src=\"cid:ab\">", "a", nullptr, "<img src=\"cid:ab\">"},
        HtmlCase{"empty cid", "<img src=\"cid:\">", "", nullptr, "<img src=\"cid:\">"},
        HtmlCase{"bracketed cid", "<img src='cid:x@y'>", "<x@y>", nullptr,
                 "<img src='dbfs:related_items/7/a%20b.png'>"},
        HtmlCase{"mixed case body", "<p>t</Body>", "a", "p.jpg", "<p>t</Body>"},
        HtmlCase{"no body", "<p>t", "a", "p.jpg", "<p>t"},
        HtmlCase{"hostile name", "</body>", "a", "\"><script>x()</script>.png",
                 "<hr width=\"100%\">&nbsp;<br><font face=\"Arial\">Image attachment: "
                 "&quot;&gt;&lt;script&gt;x()&lt;/script&gt;.png</font><br>&nbsp;<br>"
                 "<img src=\"dbfs:attachments/3/%22%3E%3Cscript%3Ex%28%29%3C%2Fscript%3E.png\" "
                 "style=\"max-width: 100%\"><br></body>"}),
    [](const testing::TestParamInfo<HtmlCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "longer id" becomes
        // "longer_id". Two case names must not become equal through this.
        std::string name = info.param.name;
        // The cast in the loop matters: isalnum() is undefined for negative values, which a plain
        // char can hold.
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(PrepareHtmlBlock, BodyTagsGetThePictures)
{
    std::vector<MailPicture> pictures{{3, "p.jpg"}};
    EXPECT_EQ(PrepareMailHtml("<p>t</BODY>", "", {}, pictures, "Image attachment:"),
              kPolicyMeta + "<p>t" + kBlockAB);
    // What follows the closing tag must survive, so "</html>" is expected after the inserted
    // block.
    EXPECT_EQ(PrepareMailHtml("<p>t</body></html>", "", {}, pictures, "Image attachment:"),
              kPolicyMeta + "<p>t" + kBlockAB + "</html>");
}

TEST(PrepareHtmlBlock, PlainTextBecomesAPageWithThePictures)
{
    // With empty HTML the page is made from the text, whose angle brackets must be escaped or
    // "<you>" would vanish as an unknown tag. Only fragments are checked, which leaves the layout
    // around them free.
    const wxString page = PrepareMailHtml("", "Hi <you>", {}, {{3, "p.jpg"}}, "Image attachment:");
    EXPECT_TRUE(page.StartsWith(kPolicyMeta));
    EXPECT_NE(page.Find("Hi &lt;you&gt;"), wxNOT_FOUND) << page;
    EXPECT_NE(page.Find("dbfs:attachments/3/p.jpg"), wxNOT_FOUND) << page;
}

// A browser that meets a tag before the doctype falls back to quirks mode, so the policy has to
// follow a complete doctype, and the blank before it is kept too.
TEST(ContentPolicy, ComesFirstButAfterADoctype)
{
    EXPECT_EQ(WithContentPolicy("<html>x"), kPolicyMeta + "<html>x");
    EXPECT_EQ(WithContentPolicy(" <!DOCTYPE html><html>"), " <!DOCTYPE html>" + kPolicyMeta + "<html>");
    // A doctype that never ends is no doctype: the policy still comes first.
    EXPECT_EQ(WithContentPolicy("<!doctype"), kPolicyMeta + "<!doctype");
}

// The target is compared only where the action is not Veto, so the vetoed rows leave it empty.
struct NavigationCase
{
    const char* url;
    bool userClick;
    MailNavigation action;
    const char* target;
};

// Pictures written into the page: each location is replaced by the kept one ("K<n>"), the bytes
// decoded; what is not a picture location stays, and the content policy refuses it.
TEST(DataPictures, AreTakenOutWhereverThePageWritesThem)
{
    const struct
    {
        const char* name;
        const char* html;
        const char* expected;
        // The decoded bytes in the order they were handed over; the position is the number in
        // "K<n>".
        std::vector<std::string> kept;
    } cases[] = {
        {"double quotes, base64", "<img src=\"data:image/png;base64,QUJD\">", "<img src=\"K0\">", {"ABC"}},
        {"single quotes, upper case, blanks in the data", "<IMG SRC='DATA:Image/GIF;BASE64,QU\n JD'>",
         "<IMG SRC='K0'>", {"ABC"}},
        {"unquoted", "<img src=data:image/png;base64,QUJD alt=x>", "<img src=K0 alt=x>", {"ABC"}},
        {"a style's url", "<td style=\"background:url(data:image/png;base64,QUJD)\">",
         "<td style=\"background:url(K0)\">", {"ABC"}},
        {"percent-encoded", "<img src=\"data:image/svg+xml,%3Csvg%3E\">", "<img src=\"K0\">", {"<svg>"}},
        {"two", "<img src=\"data:image/png;base64,QQ==\"><img src=\"data:image/png;base64,Qg==\">",
         "<img src=\"K0\"><img src=\"K1\">", {"A", "B"}},
        {"not a picture", "<a href=\"data:text/html,x\">", "<a href=\"data:text/html,x\">", {}},
        {"words in the text", "<p>Metadata: image/png, data:image/png;base64 is how</p>",
         "<p>Metadata: image/png, data:image/png;base64 is how</p>", {}},
        {"no comma", "<img src=\"data:image/png\">", "<img src=\"data:image/png\">", {}},
        {"letters beyond ASCII around and in it", "<p>Grüße</p><img src=\"data:image/png;base64,QU€JD\">é",
         "<p>Grüße</p><img src=\"K0\">é", {"ABC"}},
        {"percent-encoded beyond ASCII", "<img src=\"data:image/svg+xml,%3Ct%3Eä\">", "<img src=\"K0\">",
         {"<t>ä"}},
    };
    // The page as text and as the UTF-8 bytes the database holds.
    for (const bool bytes : {false, true})
        for (const auto& c : cases)
        {
            // A fresh list for each row and each form of the page makes the numbering start at K0
            // again.
            std::vector<std::string> kept;
            // Stores the picture first and then names it by its position: after the first one the
            // size is 1, which gives "K0".
            const auto keep = [&](std::string picture) {
                kept.push_back(std::move(picture));
                return wxString::Format("K%d", static_cast<int>(kept.size() - 1));
            };
            // The argument's type picks the overload. Both results end up as wxString, so one
            // expected text serves for both, including the rows with letters beyond ASCII, where
            // offsets in characters and in bytes differ.
            const wxString page = bytes ? wxString::FromUTF8(TakeOutDataPictures(std::string_view(c.html), keep))
                                        : TakeOutDataPictures(wxString::FromUTF8(c.html), keep);
            EXPECT_EQ(page, wxString::FromUTF8(c.expected)) << c.name << (bytes ? " (bytes)" : "");
            EXPECT_EQ(kept, c.kept) << c.name << (bytes ? " (bytes)" : "");
        }
    EXPECT_EQ(wxString(kMailContentPolicy).Find("data:"), wxNOT_FOUND) << "the policy lets data: pictures in";
}

TEST(MailNavigationRules, AllowListByScheme)
{
    const NavigationCase cases[] = {
        {"about:blank", false, MailNavigation::Allow, "about:blank"},
        {"ABOUT:BLANK", false, MailNavigation::Allow, "ABOUT:BLANK"},
        {"dbfs:attachments/1/a.png", true, MailNavigation::Veto, ""},
        {"about:www.x.org/P", true, MailNavigation::OpenUrl, "www.x.org/P"},
        {"about:www.x.org", false, MailNavigation::Veto, ""},
        {"about:config", true, MailNavigation::Veto, ""},
        {"mailto:A@B?subject=Hi", true, MailNavigation::Mailto, "mailto:A@B?subject=Hi"},
        {"MAILTO:a@b", true, MailNavigation::Mailto, "MAILTO:a@b"},
        {"mailto:a@b", false, MailNavigation::Veto, ""},
        {"https://x/Path", true, MailNavigation::OpenUrl, "https://x/Path"},
        {"HTTP://x/Path", true, MailNavigation::OpenUrl, "HTTP://x/Path"},
        {"https://x/Path", false, MailNavigation::Veto, ""},
        {"http:///", true, MailNavigation::Veto, ""},
        {"http://", true, MailNavigation::Veto, ""},
        {"httpx://x/", true, MailNavigation::Veto, ""},
        {"file:///etc/passwd", true, MailNavigation::Veto, ""},
        {"javascript:alert(1)", true, MailNavigation::Veto, ""},
        {"data:text/html,<b>x</b>", true, MailNavigation::Veto, ""},
        {"ftp://x/", true, MailNavigation::Veto, ""},
        {"", true, MailNavigation::Veto, ""},
    };
    for (const NavigationCase& c : cases)
    {
        const MailNavigationDecision d = DecideMailNavigation(c.url, c.userClick);
        EXPECT_EQ(d.action, c.action) << c.url << " click " << c.userClick;
        if (c.action != MailNavigation::Veto)
        {
            EXPECT_EQ(d.target, c.target) << c.url;
        }
    }
}

TEST(MailZoom, FontSizeOfEachStep)
{
    // The sizes fit 12 points at 100 percent, rounded to the nearest whole: 90 percent gives 10.8
    // and so 11, 110 percent gives 13.2 and so 13.
    const std::pair<int, int> steps[] = {{50, 6}, {75, 9}, {90, 11}, {100, 12}, {110, 13}, {125, 15}, {150, 18}};
    for (const auto& [percent, points] : steps)
        EXPECT_EQ(ZoomFontSize(percent), points) << percent;
}

TEST(MailAttachmentPages, KindToPage)
{
    // A kind added to FileKind is not covered until it gets a row here.
    const std::pair<FileKind, AttachmentPage> kinds[] = {
        {FILEKIND_PICTURE, AttachmentPage::Picture}, {FILEKIND_TEXT, AttachmentPage::Text},
        {FILEKIND_HTML, AttachmentPage::Html},       {FILEKIND_PDF, AttachmentPage::Other},
        {FILEKIND_VIDEO, AttachmentPage::Other},     {FILEKIND_AUDIO, AttachmentPage::Other},
        {FILEKIND_PPT, AttachmentPage::Other},       {FILEKIND_PROGRAM, AttachmentPage::Other},
        {FILEKIND_OTHER, AttachmentPage::Other},
    };
    for (const auto& [kind, page] : kinds)
        EXPECT_EQ(PageOfKind(kind), page) << kind;
}

TEST(MailAttachmentPages, OpenButtonNeverForPrograms)
{
    // The rows with "report.doc" and a command show that 0x80 earns the button and 0x100 alone
    // does not; 0x180 has both bits and still gets it. A program's ending overrules the flags,
    // also in capitals as in "x.BAT".
    const struct
    {
        int flags;
        const char* name;
        bool hasCommand;
        bool offered;
    } cases[] = {
        {0x80, "report.doc", true, true},   {0x180, "clip.mp4", true, true}, {0x100, "report.doc", true, false},
        {0x80, "report.doc", false, false}, {0x80, "setup.exe", true, false}, {0x80, "run.sh", true, false},
        {0x80, "app.desktop", true, false}, {0x80, "Tool.AppImage", true, false}, {0x80, "x.BAT", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OffersOpenButton(c.flags, c.name, c.hasCommand), c.offered) << c.name << " " << c.flags;
}

TEST(MailLocations, NamesArePercentEncodedAsUtf8)
{
    // "Ä" is two bytes in UTF-8, hence "%C3%84". A bare "#" or "?" would start a fragment or a
    // query and cut the name short.
    EXPECT_EQ(EncodedDbfsLocation("attachments", 12, wxString::FromUTF8("Ä #1?.png")),
              "dbfs:attachments/12/%C3%84%20%231%3F.png");
}

} // namespace
