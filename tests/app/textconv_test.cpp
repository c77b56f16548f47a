/*
 * Feeds fixed inputs to the text conversion functions and compares complete results, so one
 * changed character in the output fails a case. The page conversion is checked in three ways: a
 * table of short texts wrapped in the fixed head and tail, a long generated text compared position
 * by position, and the ratio of processor time between two sizes of that generated text. The
 * remaining tests cover the way back from HTML, entity decoding and the string helpers. The tests
 * share only constants and two helper functions, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <utility>

#include "app/textconv.h"

namespace {

// Head and tail are compared literally in every page test, so a change to the page's font or
// background must be made here as well.
const wxString kHead = "<html><body bgcolor=\"white\"><font face=\"Arial\">";
const wxString kTail = "</font></body></html>";

} // namespace

TEST(PlainTextToHtml, Cases)
{
    struct Case
    {
        wxString text;
        wxString body;
    };
    const Case cases[] = {
        {"", ""},
        {"a<b>&c", "a&lt;b&gt;&amp;c"},
        {wxString::FromUTF8("é€"), "&#233;&#8364;"},
        {wxString::FromUTF8("\xF0\x9F\x98\x80"), "&#128512;"}, // one reference per code point
        {"a\tb\r\nc\n", "a b<br>c<br>"},
        {"see http://x.org/a?b=1&c=2 now",
         "see <a href=\"http://x.org/a?b=1&amp;c=2\">http://x.org/a?b=1&amp;c=2</a> now"},
        {"<http://x.org>", "&lt;<a href=\"http://x.org&gt;\">http://x.org&gt;</a>"},
        {"ftp://f.de https://s.de", "<a href=\"ftp://f.de\">ftp://f.de</a> <a href=\"https://s.de\">https://s.de</a>"},
        {"http://a.de http://a.de", "<a href=\"http://a.de\">http://a.de</a> <a href=\"http://a.de\">http://a.de</a>"},
        {"http:// x", "http:// x"},
        {"say \"http://q.de\"", "say \"<a href=\"http://q.de\">http://q.de</a>\""},
        // a URL at the very end must not swallow the page tail
        {"go to http://x.org/end", "go to <a href=\"http://x.org/end\">http://x.org/end</a>"},
        // an address inside a web address stays part of that one link
        {"http://x/?m=a@b.cc", "<a href=\"http://x/?m=a@b.cc\">http://x/?m=a@b.cc</a>"},
        {"mail jo.doe+x@mail.example.org.", "mail <a href=\"mailto:jo.doe+x@mail.example.org\">jo.doe+x@mail.example.org</a>."},
        {"mailto:a@b.cc and a@b.cc",
         "<a href=\"mailto:a@b.cc\">a@b.cc</a> and <a href=\"mailto:a@b.cc\">a@b.cc</a>"},
        {"a@b.c a@b a@.cc", "a@b.c a@b a@.cc"},
        {"a@b.c1 x@y.de9", "a@b.c1 <a href=\"mailto:x@y.de\">x@y.de</a>9"},
        {"x@a.bc.d", "<a href=\"mailto:x@a.bc\">x@a.bc</a>.d"},
        {"a@b.cc.x@y.de", "<a href=\"mailto:a@b.cc\">a@b.cc</a><a href=\"mailto:.x@y.de\">.x@y.de</a>"},
        // text that looks like an internal placeholder is just text
        {"####LINK0000#### ####MAIL0000####", "####LINK0000#### ####MAIL0000####"},
    };
    for (const Case& c : cases) {
        // Names the failing input, since all cases share one assertion. UTF-8 is given explicitly
        // because the locale's own conversion may be unable to express some of these characters.
        SCOPED_TRACE(c.text.ToStdString(wxConvUTF8));
        EXPECT_EQ(kHead + c.body + kTail, PlainTextToHtml(c.text));
    }
}

namespace {

// Many addresses and a long run of domain letters, `scale` times as much for a larger scale:
// the text and the page it must give.
std::pair<wxString, wxString> ManyLinks(int scale)
{
    // The expected page grows in step with the text, so neither can get a link the other lacks.
    wxString text, page = kHead;
    // Two addresses a round: scale 1 gives 10,000 links, scale 4 gives 40,000.
    for (int i = 0; i < 5000 * scale; ++i)
    {
        text += "http://h.de/x a@b.cc ";
        page += "<a href=\"http://h.de/x\">http://h.de/x</a> <a href=\"mailto:a@b.cc\">a@b.cc</a> ";
    }
    // A domain without a point is no address, so this run comes back unchanged. It is costly for a
    // search that starts over at every letter: 50,000 letters at scale 1, 200,000 at scale 4.
    text += "q@" + wxString('a', 50000 * scale);
    page += "q@" + wxString('a', 50000 * scale) + kTail;
    return {text, page};
}

// Counts only processor time of the calling thread, so waiting for other processes does not add to
// it; work handed to another thread would be missed.
double CpuSecondsOf(const std::function<void()>& work)
{
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    work();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    // The nanosecond part may be negative and still adds up: from 1 s 900,000,000 ns to 2 s
    // 100,000,000 ns is 1 - 0.8 = 0.2 s.
    return double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
}

} // namespace

TEST(PlainTextToHtml, LongInputWithManyLinksConvertsWhole)
{
    // Every link found, nothing lost or doubled, and the whole page comes back.
    const auto [text, expected] = ManyLinks(4);
    const wxString html = PlainTextToHtml(text);
    EXPECT_EQ(html.length(), expected.length());
    size_t differ = 0;
    // Counts the equal leading characters instead of comparing the strings in one assertion, which
    // would print both huge texts on failure. Surplus characters at the end of the page are caught
    // by the length check above.
    while (differ < html.length() && differ < expected.length() && html[differ] == expected[differ])
        ++differ;
    // Shows 120 characters from 40 before the difference; the condition keeps the unsigned
    // subtraction from wrapping when the difference is near the start.
    EXPECT_EQ(differ, expected.length()) << "first difference near: "
                                         << html.Mid(differ > 40 ? differ - 40 : 0, 120).ToStdString();
}

TEST(PlainTextToHtml, FourTimesTheTextTakesAboutFourTimesTheWork)
{
    // Linear work grows fourfold, quadratic work sixteenfold; the bound between the two leaves
    // room for a busy machine. The processor time of this thread, best of a few rounds.
    const wxString small = ManyLinks(1).first, large = ManyLinks(4).first;
    double smallSeconds = 0, largeSeconds = 0;
    for (int round = 0; round < 3; ++round)
    {
        const double smallNow = CpuSecondsOf([&] { PlainTextToHtml(small); });
        const double largeNow = CpuSecondsOf([&] { PlainTextToHtml(large); });
        // The first round replaces the initial 0; taking the minimum with it would leave 0 for
        // good.
        smallSeconds = round ? std::min(smallSeconds, smallNow) : smallNow;
        largeSeconds = round ? std::min(largeSeconds, largeNow) : largeNow;
        // One good round is enough. With 0.01 s for the small text the bound is 0.08 s, between
        // about 0.04 s for linear and 0.16 s for quadratic work.
        if (largeSeconds < 8 * smallSeconds)
            break;
    }
    EXPECT_LT(largeSeconds, 8 * smallSeconds) << "small text " << smallSeconds << " s, four times as much "
                                               << largeSeconds << " s";
}

TEST(HtmlToPlainText, Cases)
{
    struct Case
    {
        wxString html;
        wxString text;
    };
    // Line breaks of the source vanish, while "<br>", "<p>" and "</p>" each give "\r\n". Tag names
    // count in lower case only, so "<BR>" is dropped without a break. "&nbsp;" becomes a blank,
    // but "&amp;" and "&lt;" stay for DecodeHtmlEntities.
    const Case cases[] = {
        {"a<br>b<br />c<p>d</p>e", "a\r\nb\r\nc\r\nd\r\ne"},
        {"a\r\n<b>bold</b>&nbsp;x", "abold x"},
        {"a<BR>b", "ab"},
        {"a > b", "a  b"},
        {"a < b", "a "},
        {"&amp;&lt;", "&amp;&lt;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html.ToStdString());
        EXPECT_EQ(c.text, HtmlToPlainText(c.html));
    }
}

TEST(DecodeHtmlEntities, Cases)
{
    struct Case
    {
        wxString text;
        wxString decoded;
    };
    // References that name no character stay as they are: 0, the surrogate 0xD800, 1114112 (one
    // past the last code point, 0x10FFFF) and a number too large for 32 bits. In "&&lt;" the first
    // "&" starts nothing and the second must still be found.
    const Case cases[] = {
        {"a &lt;b&gt; &amp; c", "a <b> & c"},
        {"&amp;lt;", "&lt;"}, // one pass only
        {"&#233;&#xE9;&#XE9;", wxString::FromUTF8("ééé")},
        {"&#128512;", wxString::FromUTF8("\xF0\x9F\x98\x80")},
        {"&auml;&nbsp;", wxString::FromUTF8("ä\xC2\xA0")},
        {"&bogus; &#0; &#xD800; &#1114112; &#99999999999;", "&bogus; &#0; &#xD800; &#1114112; &#99999999999;"},
        {"& ; &; &#; &lt", "& ; &; &#; &lt"},
        {"&&lt;", "&<"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.ToStdString());
        EXPECT_EQ(c.decoded, DecodeHtmlEntities(c.text));
    }
}

TEST(StringHelpers, SplitString)
{
    wxArrayString parts;
    // An old entry shows that SplitString empties the array before filling it.
    parts.push_back("stale");
    // Of the five pieces around the separators three are empty and are dropped.
    EXPECT_EQ(2u, SplitString(";a;;b;", parts, ';'));
    ASSERT_EQ(2u, parts.size());
    EXPECT_EQ("a", parts[0]);
    EXPECT_EQ("b", parts[1]);
    EXPECT_EQ(0u, SplitString("", parts, ';'));
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(1u, SplitString("a b", parts, ';'));
}

TEST(StringHelpers, JoinMergeCount)
{
    wxArrayInt numbers;
    EXPECT_EQ("", JoinIntArray(numbers));
    numbers.push_back(3);
    numbers.push_back(-1);
    numbers.push_back(42);
    EXPECT_EQ("3,-1,42", JoinIntArray(numbers));

    wxArrayString target, source;
    target.push_back("a");
    source.push_back("b");
    source.push_back("A");
    source.push_back("a");
    source.push_back("b");
    // Comparison heeds case, and a text is added once even if the source repeats it: "b" and "A"
    // are new, "a" and the second "b" are not.
    MergeStringArrays(target, source);
    ASSERT_EQ(3u, target.size());
    EXPECT_EQ("b", target[1]);
    EXPECT_EQ("A", target[2]);

    // Only "\n" counts, so "\r\n" is one line end and a lone "\r" is none.
    EXPECT_EQ(0u, CountNewlines("abc\r"));
    EXPECT_EQ(3u, CountNewlines("\na\r\n\n"));
}

TEST(StringHelpers, EllipsizeText)
{
    const wxString forty('x', 40);
    // The limit includes the dots: 29 + 3 = 32. A limit of 3 leaves just the dots, and below that
    // the text is cut without them.
    EXPECT_EQ(wxString('x', 29) + "...", EllipsizeText(forty, 32));
    EXPECT_EQ(wxString('x', 32), EllipsizeText(wxString('x', 32), 32));
    EXPECT_EQ("...", EllipsizeText("abcd", 3));
    EXPECT_EQ("ab", EllipsizeText("abcd", 2));
}

TEST(StringHelpers, EscapeLikePattern)
{
    // The backslash is escaped as well, otherwise one already in the text would act as an escape
    // for the character after it. The quote is left alone.
    EXPECT_EQ("50\\% off\\_now \\\\ o'clock", EscapeLikePattern("50% off_now \\ o'clock"));
}
