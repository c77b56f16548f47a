#pragma once
// Word wrapping of running text. Lines are broken at blanks; a word wider than the width stands
// alone on its line and sticks out, except in the paragraph form, which cuts it into lines of
// the width (a long address or a subject without blanks). The pixel functions take the measuring as a callback, so
// the fitting works (and is tested) without a display; the wxDC forms measure in the DC's font.
#include <functional>

#include <wx/string.h>

class wxDC;

// Width in pixels of a text.
using TextMeasure = std::function<int(const wxString&)>;

// Lines end at "\n"; empty lines are dropped. Every output line ends in "\n".
wxString WrapTextToWidth(const wxString& text, const TextMeasure& measure, int width);
wxString WrapTextToWidth(const wxString& text, wxDC& dc, int width);

// Lines end at CR, LF, CR LF or LF CR; empty lines (paragraph gaps) are kept. Output lines are
// joined by "\n", with no break after the last one. A word wider than the width is cut.
wxString WrapParagraphsToWidth(const TextMeasure& measure, const wxString& text, int width);
wxString WrapParagraphsToWidth(wxDC& dc, const wxString& text, int width);

// Counts characters: at most width characters after the prefix on each line, plus the blank
// before the last word. Lines end at CR, LF, CR LF or LF CR; every output line (an empty input
// line too) starts with the prefix and ends in CR LF. Used to quote a mail in a reply.
wxString WrapTextWithPrefix(const wxString& text, size_t width, const wxString& prefix);
