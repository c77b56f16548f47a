#include "app/textwrap.h"

#include <wx/dc.h>

#include "app/textconv.h"

namespace {

// Every line break form becomes a single CR; then the text is split at CR with empty lines
// kept. No escape character: a backslash is text like any other.
wxArrayString SplitLines(const wxString& text)
{
    wxArrayString lines;
    if (text.empty())
        return lines;
    wxString normal = text;
    normal.Replace("\r\n", "\r");
    normal.Replace("\n\r", "\r");
    normal.Replace("\n", "\r");
    wxString current;
    for (wxUniChar c : normal) {
        if (c == '\r') {
            lines.push_back(current);
            current.clear();
        }
        else {
            current += c;
        }
    }
    lines.push_back(current);
    return lines;
}

// The longest start of word (at least one character) that fits into width.
size_t FittingPrefix(const wxString& word, const TextMeasure& measure, int width)
{
    size_t fits = 1, tooLong = word.length();
    while (tooLong - fits > 1) {
        const size_t middle = fits + (tooLong - fits) / 2;
        if (measure(word.substr(0, middle)) <= width)
            fits = middle;
        else
            tooLong = middle;
    }
    return fits;
}

// Appends the words of one line to out, breaking before a word that would pass the width.
// The first word of an output line is placed without a fit test, so an over-long word never
// leaves an empty line before it; with breakLong such a word is cut into lines of the width.
void FitWords(const wxString& line, const TextMeasure& measure, int width, wxString& out, bool breakLong = false)
{
    wxArrayString words;
    if (SplitString(line, words, ' ') == 0)
        return;
    const int blank = measure(" ");
    int used = 0;
    bool lineStarted = false;
    for (wxString word : words) {
        int w = measure(word);
        if (lineStarted && used + blank + w > width) {
            out += '\n';
            used = 0;
            lineStarted = false;
        }
        while (breakLong && !lineStarted && w > width && word.length() > 1) {
            const size_t cut = FittingPrefix(word, measure, width);
            out += word.substr(0, cut);
            out += '\n';
            word.erase(0, cut);
            w = measure(word);
        }
        if (lineStarted) {
            out += ' ';
            used += blank;
        }
        out += word;
        used += w;
        lineStarted = true;
    }
}

TextMeasure MeasureWith(wxDC& dc)
{
    return [&dc](const wxString& s) { return dc.GetTextExtent(s).x; };
}

} // namespace

wxString WrapTextToWidth(const wxString& text, const TextMeasure& measure, int width)
{
    wxArrayString lines;
    SplitString(text, lines, '\n');
    wxString out;
    for (const wxString& line : lines) {
        FitWords(line, measure, width, out);
        out += '\n';
    }
    return out;
}

wxString WrapTextToWidth(const wxString& text, wxDC& dc, int width)
{
    return WrapTextToWidth(text, MeasureWith(dc), width);
}

wxString WrapParagraphsToWidth(const TextMeasure& measure, const wxString& text, int width)
{
    const wxArrayString lines = SplitLines(text);
    wxString out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += '\n';
        FitWords(lines[i], measure, width, out, true);
    }
    return out;
}

wxString WrapParagraphsToWidth(wxDC& dc, const wxString& text, int width)
{
    return WrapParagraphsToWidth(MeasureWith(dc), text, width);
}

wxString WrapTextWithPrefix(const wxString& text, size_t width, const wxString& prefix)
{
    wxString out;
    for (const wxString& line : SplitLines(text)) {
        wxArrayString words;
        SplitString(line, words, ' ');
        wxString current;
        size_t count = 0;
        for (const wxString& word : words) {
            // The blank before the word is not counted, as the quote always did.
            if (!current.empty() && count + word.length() > width) {
                out << prefix << current << "\r\n";
                current.clear();
                count = 0;
            }
            if (!current.empty()) {
                current += ' ';
                ++count;
            }
            current += word;
            count += word.length();
        }
        out << prefix << current << "\r\n";
    }
    return out;
}
