#include <gtest/gtest.h>

#include <wx/tokenzr.h>

#include "app/textwrap.h"

namespace {

// One pixel per character, so widths read as character counts.
int CharWidth(const wxString& s)
{
    return static_cast<int>(s.length());
}

struct WrapCase
{
    const char* text;
    int width;
    const char* expected;
};

} // namespace

TEST(WrapParagraphsToWidth, Cases)
{
    const WrapCase cases[] = {
        {"", 10, ""},
        {"aaaa bbbb cccc", 10, "aaaa bbbb\ncccc"},
        {"aaaaa bbbb", 10, "aaaaa bbbb"},                 // exactly the width fits
        // A word wider than the line is cut into lines of the width, without an empty line
        // before it; what is left of it shares its last line with the next word.
        {"abcdefghijklmno x", 10, "abcdefghij\nklmno x"},
        {"x abcdefghijklmno", 10, "x\nabcdefghij\nklmno"},
        {"abcdefghijklmnopqrstu", 10, "abcdefghij\nklmnopqrst\nu"},
        {"abcdefghij", 10, "abcdefghij"},
        {"abc", 0, "a\nb\nc"},                           // no room at all: a character a line
        {"a   b", 10, "a b"},
        {"one\n\ntwo", 40, "one\n\ntwo"},                 // paragraph gap kept
        {"x\r\ny\n\rz\rw\n", 40, "x\ny\nz\nw\n"},
        {"C:\\ temp", 40, "C:\\ temp"},
        {"end\\\r\nnext", 40, "end\\\nnext"},              // a trailing backslash joins nothing
    };
    for (const WrapCase& c : cases)
        EXPECT_EQ(WrapParagraphsToWidth(CharWidth, c.text, c.width), c.expected) << c.text;
}

TEST(WrapTextToWidth, Cases)
{
    const WrapCase cases[] = {
        {"", 10, ""},
        {"aaaa bbbb cccc", 10, "aaaa bbbb\ncccc\n"},
        {"abcdefghijklmno x", 10, "abcdefghijklmno\nx\n"},
        {"one\n\ntwo", 40, "one\ntwo\n"},                 // empty lines dropped
        {"a    b", 40, "a b\n"},
    };
    for (const WrapCase& c : cases)
        EXPECT_EQ(WrapTextToWidth(c.text, CharWidth, c.width), c.expected) << c.text;
}

TEST(WrapTextWithPrefix, Cases)
{
    const WrapCase cases[] = {
        {"", 10, ""},
        {"hello\nworld", 10, "> hello\r\n> world\r\n"},   // a lone LF ends the line
        {"C:\\ temp", 10, "> C:\\ temp\r\n"},
        {"line\\\nnext", 10, "> line\\\r\n> next\r\n"},
        {"a   b", 10, "> a b\r\n"},
        {"a\r\n\r\nb", 10, "> a\r\n> \r\n> b\r\n"},
        {"aaaa bbbb cccc", 10, "> aaaa bbbb\r\n> cccc\r\n"},
        {"aaaa bbbbb", 9, "> aaaa bbbbb\r\n"},          // the blank before the last word is free
        {"abcdefghijklm x", 10, "> abcdefghijklm\r\n> x\r\n"},
        {"x abcdefghijklm y", 10, "> x\r\n> abcdefghijklm\r\n> y\r\n"},
    };
    for (const WrapCase& c : cases)
        EXPECT_EQ(WrapTextWithPrefix(c.text, c.width, "> "), c.expected) << c.text;
}

TEST(WrapTextWithPrefix, QuotesLfOnlyMailAtSeventyTwo)
{
    wxString text;
    wxString words;
    for (int line = 0; line < 6; ++line) {
        for (int w = 0; w < 13; ++w) {
            const wxString word = wxString::Format("w%d_%02d%s", line, w, wxString('x', w % 5));
            text << word << (w < 12 ? " " : "\n");
            words << word << ' ';
        }
    }
    text.RemoveLast(); // no empty line after the last one
    const wxString quoted = WrapTextWithPrefix(text, 72, "> ");

    ASSERT_TRUE(quoted.EndsWith("\r\n"));
    wxString rejoined;
    size_t lines = 0;
    bool reachedLimit = false;
    for (const wxString& line : wxStringTokenize(quoted, "\r\n", wxTOKEN_STRTOK)) {
        ++lines;
        ASSERT_TRUE(line.StartsWith("> ")) << line;
        EXPECT_LE(line.length() - 2, 73u) << line;
        reachedLimit = reachedLimit || line.length() - 2 >= 64;
        rejoined << line.Mid(2) << ' ';
    }
    // Every word comes back in order, none glued to its neighbour across a line end.
    EXPECT_EQ(rejoined.ToStdString(), words.ToStdString());
    EXPECT_TRUE(reachedLimit);
    EXPECT_GT(lines, 6u);
}
