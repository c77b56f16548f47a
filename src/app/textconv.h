#pragma once
// Plain text <-> HTML for mail bodies, and small string helpers. All functions are pure.
#include <wx/arrstr.h>
#include <wx/dynarray.h>
#include <wx/string.h>

// A complete HTML page of a plain-text body: "<", ">" and "&" escaped, every character above
// ASCII as one numeric reference, web and mail addresses as links, tabs as blanks, line feeds
// as "<br>" (carriage returns dropped). Links are found in one left-to-right pass over the
// escaped body, so they never overlap (an address inside a web address stays part of that
// link) and the page's own tags are never taken into one.
wxString PlainTextToHtml(const wxString& text);

// "&", "<", ">", '"' and "'" as character references.
wxString EscapeHtmlText(const wxString& text);

// The text of an HTML fragment: line breaks and paragraphs become CR LF, "&nbsp;" a blank,
// every tag is dropped. Other entities stay as they are.
wxString HtmlToPlainText(const wxString& html);

// Replaces every "&name;", "&#123;" and "&#x1F600;" by its character, in one pass (a decoded
// "&" never starts another entity). Unknown names and numbers that are no character stay as
// they are.
wxString DecodeHtmlEntities(const wxString& text);

// Clears parts and adds every non-empty run between separators; returns the count.
size_t SplitString(const wxString& text, wxArrayString& parts, wxUniChar separator);

// "1,2,3".
wxString JoinIntArray(const wxArrayInt& numbers);

// Appends each source text that target does not hold yet (case-sensitive), in source order.
void MergeStringArrays(wxArrayString& target, const wxArrayString& source);

// A text longer than maxLength becomes its first maxLength - 3 characters and "...".
wxString EllipsizeText(const wxString& text, size_t maxLength);

size_t CountNewlines(const wxString& text);

inline bool IsAsciiLetter(wxUniChar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool IsAsciiDigit(wxUniChar c)
{
    return c >= '0' && c <= '9';
}

// The value of a hex digit of either case, -1 for any other character.
inline int HexDigitValue(wxUniChar c)
{
    const auto v = c.GetValue();
    if (v >= '0' && v <= '9')
        return static_cast<int>(v - '0');
    if (v >= 'a' && v <= 'f')
        return static_cast<int>(v - 'a' + 10);
    if (v >= 'A' && v <= 'F')
        return static_cast<int>(v - 'A' + 10);
    return -1;
}

// Whether text is exactly length digits and lower-case hex letters.
bool IsLowerHexText(const wxString& text, size_t length);

// Escapes "\", "%" and "_" with a backslash, so that user text can be bound as the parameter
// of "LIKE ? ESCAPE '\'" and match only itself. Search text is never put into SQL as a literal.
wxString EscapeLikePattern(const wxString& text);
