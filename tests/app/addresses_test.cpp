/*
 * Pins down how mail addresses are split, joined, searched for and read from mailto URLs, and how
 * URL text is decoded and encoded. Most tests run a table of inputs with expected results, and the
 * trace in each loop names the input that failed. The cases are independent of each other, so one
 * can be added without touching the rest.
 */
#include <gtest/gtest.h>

#include "app/addresses.h"

TEST(Addresses, SplitNameAndAddress)
{
    struct Case
    {
        wxString text, name, address;
    };
    // Only a closed, non-empty pair of brackets separates a name from an address, and the first
    // such pair wins. Otherwise the whole text serves as both, so neither result is empty unless
    // the text is.
    const Case cases[] = {
        {"Jo Doe <jo@x.org>", "Jo Doe", "jo@x.org"},
        {"jo@x.org", "jo@x.org", "jo@x.org"},
        {" <jo@x.org>", " <jo@x.org>", "jo@x.org"}, // empty name: the whole text
        {"Jo <a> <b>", "Jo", "a"},
        {"Jo <>", "Jo <>", "Jo <>"},
        {"Jo <a", "Jo <a", "Jo <a"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.ToStdString());
        wxString name, address;
        SplitNameAndAddress(c.text, &name, &address);
        EXPECT_EQ(c.name, name);
        EXPECT_EQ(c.address, address);
        // The display name must agree with the name from the split, including where it falls back
        // to the whole text.
        EXPECT_EQ(c.name, GetEmailDisplayName(c.text));
        SplitNameAndAddress(c.text, nullptr, nullptr); // no out-parameters: no crash
    }
}

// The address is the first argument. A missing name part leaves no stray blank, and with both
// missing the brackets go too.
TEST(Addresses, FormatEmailAddress)
{
    EXPECT_EQ("Jo Doe <jo@x.org>", FormatEmailAddress("jo@x.org", "Jo", "Doe"));
    EXPECT_EQ("Jo <jo@x.org>", FormatEmailAddress("jo@x.org", "Jo", ""));
    EXPECT_EQ("Doe <jo@x.org>", FormatEmailAddress("jo@x.org", "", "Doe"));
    EXPECT_EQ("jo@x.org", FormatEmailAddress("jo@x.org", "", ""));
}

// An address anywhere in the text counts (the compose dialog checks "Name <address>"); the
// address found is what callers send to.
TEST(Addresses, FindAndValidateEmailAddress)
{
    struct Case
    {
        wxString text;
        wxString found; // empty: none, so not valid
    };
    const Case cases[] = {
        {"jo@x.org", "jo@x.org"},
        {"jo.doe+news@mail.x-y.org", "jo.doe+news@mail.x-y.org"},
        {"Jo Doe <jo@x.org>", "jo@x.org"},
        {"write to jo@x.org today", "jo@x.org"},
        {" jo@x.org\t", "jo@x.org"}, // blanks and tabs around a part of a ";" list
        {wxString::FromUTF8("jö@bücher.de"), wxString::FromUTF8("jö@bücher.de")},
        {"jo@x.org.", "jo@x.org"},      // a sentence's full stop is not part of it
        {"jo..doe@x.org", "doe@x.org"}, // as far back as single separators go
        {".jo@x.org", "jo@x.org"},
        {"a@b@c.org", "b@c.org"},
        {"jo@x-.org", ""},
        {"jo@xorg", ""}, // no point after the "@"
        {"jo@@x.org", ""},
        {"jo@x..org", ""},
        {"@x.org", ""},
        {"", ""},
        {"Jo Doe", ""},
        {"jo@x.org\r\nBcc: eve@y.org", ""},
        {"jo@x.org\n", ""},
        {wxString("jo@x.org") + wxUniChar(0), ""},
    };
    for (const Case& c : cases) {
        // UTF-8 is named because the default conversion depends on the locale, and some of these
        // texts are not ASCII.
        SCOPED_TRACE(c.text.ToStdString(wxConvUTF8));
        EXPECT_EQ(c.found, FindEmailAddress(c.text));
        EXPECT_EQ(!c.found.empty(), IsValidEmailAddress(c.text));
    }
}

TEST(Addresses, ParseMailtoUrl)
{
    using Fields = std::map<wxString, wxString>;
    struct Case
    {
        wxString url;
        Fields fields;
    };
    // A repeated field takes its last value, an empty part between two "&" is skipped, and "cc" is
    // not reported. A plus sign in the receiver stays a plus, unlike in UrlDecode. A line break is
    // kept in the body only.
    const Case cases[] = {
        {"mailto:jo@x.org", {{"receiver", "jo@x.org"}}},
        {"mailto:jo@x.org  ", {{"receiver", "jo@x.org"}}},
        {"MAILTO:jo@x.org", {{"receiver", "jo@x.org"}}},
        {"mailto:jo+news@x.org", {{"receiver", "jo+news@x.org"}}},
        {"mailto:jo@x.org?subject=Hi%20there&body=line1%0Aline2",
         {{"receiver", "jo@x.org"}, {"subject", "Hi there"}, {"body_text", "line1\nline2"}}},
        {"mailto:jo@x.org?subject=C++&cc=x@y.z&&subject=Second",
         {{"receiver", "jo@x.org"}, {"subject", "Second"}}},
        {"mailto:?subject=%C3%A4", {{"receiver", ""}, {"subject", wxString::FromUTF8("ä")}}},
        {"mailto:jo@x.org?subject=100%zz", {{"receiver", "jo@x.org"}, {"subject", "100%zz"}}},
        // header injection: neither receiver nor subject is taken
        {"mailto:a@b.com%0D%0ABcc:%20x@y.z?subject=a%0D%0ABcc:%20x@y.z&body=ok",
         {{"body_text", "ok"}}},
        {"http://x.org/?subject=no", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.ToStdString());
        Fields fields;
        ParseMailtoUrl(c.url, fields);
        // Whole maps are compared, so an unexpected extra field fails the case as well.
        EXPECT_EQ(c.fields, fields);
    }
    // The caller's map is added to, not cleared: a field the URL does not name keeps its earlier
    // value.
    Fields kept{{"subject", "old"}};
    ParseMailtoUrl("mailto:jo@x.org", kept);
    EXPECT_EQ("old", kept["subject"]);
}

TEST(Addresses, UrlDecode)
{
    struct Case
    {
        wxString text, decoded;
    };
    // Escapes stand for bytes that are read together as UTF-8, so "%C3%A4" is one letter. An
    // incomplete or non-hex escape stays as typed, and a doubled percent sign gives one.
    const Case cases[] = {
        {"a+b%2Dc", "a b-c"},
        {"a+b%2dc", "a b-c"},
        {"100%%", "100%"},
        {"%C3%A4", wxString::FromUTF8("ä")},
        {"%E4", wxString::FromUTF8("ä")}, // not UTF-8: read as Latin-1
        {"%zz", "%zz"},
        {"%4", "%4"},
        {"x%", "x%"},
        {"%F0%9F%98%80!", wxString::FromUTF8("\xF0\x9F\x98\x80!")},
        {wxString::FromUTF8("ä+"), wxString::FromUTF8("ä ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.ToStdString(wxConvUTF8));
        EXPECT_EQ(c.decoded, UrlDecode(c.text));
    }
}

// Hex digits are lower case, and even ".", "_" and "~" are escaped. A letter outside ASCII gives
// one escape for each of its UTF-8 bytes.
TEST(Addresses, UrlEncode)
{
    EXPECT_EQ("a+b%2dc", UrlEncode("a b-c"));
    EXPECT_EQ("%2e%5f%7e", UrlEncode("._~"));
    EXPECT_EQ("%c3%a4", UrlEncode(wxString::FromUTF8("ä")));
    // The text holds a percent sign, an "&", blanks and a four-byte character, so the round trip
    // fails if either function mishandles one of them.
    const wxString text = wxString::FromUTF8("Grüße & 100% \xF0\x9F\x98\x80");
    EXPECT_EQ(text, UrlDecode(UrlEncode(text)));
}
