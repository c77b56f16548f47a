/*
 * Converts mail text to HTML and back, and holds the small string scans used around it.
 * PlainTextToHtml escapes the whole body first and then walks over it, asking LinkAt at each
 * position; the matchers below answer with a length, where 0 means no match. In the other
 * direction HtmlToPlainText strips tags and DecodeHtmlEntities resolves entities. Stripping has to
 * come first when both are used, since a decoded "&lt;" would look like the start of a tag and the
 * text after it would be lost.
 */
#include "app/textconv.h"

#include <wx/html/htmlpars.h>

namespace {

const char* const kPageHead = "<html><body bgcolor=\"white\"><font face=\"Arial\">";
// Closes the tags opened by kPageHead in reverse order, so the two must be changed together.
const char* const kPageTail = "</font></body></html>";

bool IsSpace(wxUniChar c)
{
    // the classes of the link patterns: \s
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsMailLocalChar(wxUniChar c)
{
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}

bool IsMailDomainChar(wxUniChar c)
{
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '.' || c == '-';
}

bool StartsWithAt(const wxString& text, size_t pos, const char* prefix)
{
    // The bounds test comes before the character is read, so a prefix that runs past the end of
    // the text is simply no match. Case counts.
    for (size_t i = 0; prefix[i]; ++i) {
        if (pos + i >= text.length() || text[pos + i] != wxUniChar(prefix[i]))
            return false;
    }
    return true;
}

// A web address "(http|ftp|https)://" followed by one or more characters that are neither
// white space nor a double quote; returns its length, or 0.
size_t WebMatchAt(const wxString& text, size_t pos)
{
    size_t schemeLength = 0;
    if (StartsWithAt(text, pos, "http://"))
        schemeLength = 7;
    else if (StartsWithAt(text, pos, "https://"))
        schemeLength = 8;
    else if (StartsWithAt(text, pos, "ftp://"))
        schemeLength = 6;
    else
        return 0;
    size_t end = pos + schemeLength;
    // Stopping at a double quote keeps the address from ending the href attribute it is later
    // written into.
    while (end < text.length() && !IsSpace(text[end]) && text[end] != '"')
        ++end;
    return end > pos + schemeLength ? end - pos : 0;
}

// A bare mail address starting exactly at pos ("local@domain.tld", tld at least two letters);
// returns its length, or 0. The domain is taken as long as it can be.
size_t BareMailMatchAt(const wxString& text, size_t pos)
{
    size_t at = pos;
    while (at < text.length() && IsMailLocalChar(text[at]))
        ++at;
    // Needs at least one local character and then "@"; the second test guards the read in the
    // third.
    if (at == pos || at >= text.length() || text[at] != '@')
        return 0;
    size_t domainEnd = at + 1;
    while (domainEnd < text.length() && IsMailDomainChar(text[domainEnd]))
        ++domainEnd;
    // Longest prefix of the domain run of the form X "." L: X not empty, L two or more letters.
    // One pass: the current run of letters is a top-level name when a point precedes it.
    const size_t domainStart = at + 1;
    size_t best = 0;
    size_t runStart = domainStart;
    for (size_t j = domainStart; j < domainEnd; ++j) {
        if (!IsAsciiLetter(text[j])) {
            runStart = j + 1;
            continue;
        }
        const bool pointBefore = runStart >= domainStart + 2 && text[runStart - 1] == '.';
        if (pointBefore && j + 1 - runStart >= 2)
            best = j + 1;
    }
    return best ? best - pos : 0;
}

struct LinkMatch
{
    size_t length = 0;
    bool mail = false;
    wxString target; // web: the address; mail: the bare address
};

// Tries a web address, then "mailto:", then a bare address, and fills match only on success.
// afterLink tells that the previous character belongs to a finished link.
bool LinkAt(const wxString& text, size_t pos, bool afterLink, LinkMatch& match)
{
    if (size_t n = WebMatchAt(text, pos)) {
        match = {n, false, text.Mid(pos, n)};
        return true;
    }
    if (StartsWithAt(text, pos, "mailto:")) {
        if (size_t n = BareMailMatchAt(text, pos + 7)) {
            // The length covers the 7 characters of "mailto:" so the caller skips them, while
            // target holds the bare address to be shown.
            match = {n + 7, true, text.Mid(pos + 7, n)};
            return true;
        }
    }
    // Only the start of a run of local-part characters (or the first character after a link)
    // can begin a bare address; a later start inside the same run would have matched already.
    if (pos > 0 && !afterLink && IsMailLocalChar(text[pos - 1]))
        return false;
    if (size_t n = BareMailMatchAt(text, pos)) {
        match = {n, true, text.Mid(pos, n)};
        return true;
    }
    return false;
}

} // namespace

wxString PlainTextToHtml(const wxString& text)
{
    // Escaping before the link search means a target can go into the href as it is, with "&"
    // already written as "&amp;". Doing it afterwards would also escape the inserted link tags.
    wxString escaped;
    escaped.reserve(text.length() + text.length() / 8);
    for (wxUniChar c : text) {
        if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else if (c == '&')
            escaped += "&amp;";
        else if (c.GetValue() < 128)
            escaped += c;
        else
            escaped += wxString::Format("&#%u;", static_cast<unsigned>(c.GetValue()));
    }

    wxString body;
    body.reserve(escaped.length() + 64);
    size_t pos = 0;
    // npos equals no position in the text, so nothing counts as following a link until one has
    // been found.
    size_t linkEnd = wxString::npos;
    while (pos < escaped.length()) {
        LinkMatch match;
        if (LinkAt(escaped, pos, pos == linkEnd, match)) {
            const wxString href = match.mail ? "mailto:" + match.target : match.target;
            body += "<a href=\"" + href + "\">" + match.target + "</a>";
            pos += match.length;
            linkEnd = pos;
            continue;
        }
        const wxUniChar c = escaped[pos++];
        if (c == '\t')
            body += ' ';
        else if (c == '\n')
            body += "<br>";
        else if (c != '\r')
            body += c;
    }
    return kPageHead + body + kPageTail;
}

wxString HtmlToPlainText(const wxString& html)
{
    wxString text = html;
    // Line breaks of the source mean nothing in HTML and must go before the CR LF pairs are put
    // in, or those would be removed too.
    text.Replace("\r", "");
    text.Replace("\n", "");
    text.Replace("<br>", "\r\n");
    text.Replace("<br />", "\r\n");
    text.Replace("<p>", "\r\n");
    text.Replace("</p>", "\r\n");
    text.Replace("&nbsp;", " ");

    wxString result;
    result.reserve(text.length());
    // Text between "<" and ">" is skipped and both signs are dropped; a "<" that is never closed
    // drops the rest.
    bool copying = true;
    for (wxUniChar c : text) {
        if (c == '<')
            copying = false;
        else if (c == '>')
            copying = true;
        else if (copying)
            result += c;
    }
    return result;
}

wxString DecodeHtmlEntities(const wxString& text)
{
    static const wxHtmlEntitiesParser names;
    wxString result;
    result.reserve(text.length());
    size_t pos = 0;
    while (pos < text.length()) {
        const wxUniChar c = text[pos];
        if (c != '&') {
            result += c;
            ++pos;
            continue;
        }
        // "&" "#"? alphanumerics ";"
        size_t end = pos + 1;
        if (end < text.length() && text[end] == '#')
            ++end;
        const size_t nameStart = end;
        while (end < text.length() && text[end].IsAscii() &&
               (IsAsciiLetter(text[end]) || IsAsciiDigit(text[end])))
            ++end;
        // Not an entity: only the "&" is copied and the scan goes on right behind it, so "&&lt;"
        // still gives "&<".
        if (end == nameStart || end >= text.length() || text[end] != ';') {
            result += c;
            ++pos;
            continue;
        }
        const wxString entity = text.Mid(pos + 1, end - pos - 1); // without "&" and ";"
        // 0 stands for failure on both ways below: GetEntityChar returns it for an unknown name,
        // and a rejected number leaves it unchanged.
        unsigned long code = 0;
        if (entity[0] == '#') {
            wxString digits = entity.Mid(1);
            int base = 10;
            if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
                digits = digits.Mid(1);
                base = 16;
            }
            // Eight digits of either base fit in 32 bits, so ToULong cannot overflow; the range is
            // checked further down.
            bool ok = !digits.empty() && digits.length() <= 8;
            for (wxUniChar d : digits)
                ok = ok && (base == 16 ? wxIsxdigit(d) : IsAsciiDigit(d));
            if (ok)
                digits.ToULong(&code, base);
        }
        else {
            code = static_cast<unsigned long>(names.GetEntityChar(entity));
        }
        // Surrogate halves and values above 0x10FFFF are no characters, so their source text is
        // copied back whole.
        const bool isCharacter = code != 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (isCharacter)
            result += wxUniChar(static_cast<wxUint32>(code));
        else
            result += text.Mid(pos, end + 1 - pos);
        pos = end + 1;
    }
    return result;
}

size_t SplitString(const wxString& text, wxArrayString& parts, wxUniChar separator)
{
    // parts is emptied before text is read, so text must not be an element of parts. "a,,b," gives
    // "a" and "b".
    parts.clear();
    wxString current;
    for (wxUniChar c : text) {
        if (c == separator) {
            if (!current.empty())
                parts.push_back(current);
            current.clear();
        }
        else {
            current += c;
        }
    }
    // The last run has no separator behind it and is added here.
    if (!current.empty())
        parts.push_back(current);
    return parts.size();
}

wxString JoinIntArray(const wxArrayInt& numbers)
{
    wxString result;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            result += ',';
        result << numbers[i];
    }
    return result;
}

void MergeStringArrays(wxArrayString& target, const wxArrayString& source)
{
    for (const wxString& s : source) {
        // target is searched as it grows, so a text that source holds twice is added once.
        if (target.Index(s, true) == wxNOT_FOUND)
            target.push_back(s);
    }
}

wxString EllipsizeText(const wxString& text, size_t maxLength)
{
    if (text.length() <= maxLength)
        return text;
    // Guards the unsigned subtraction below, which would wrap around. The result never exceeds
    // maxLength: "Hello world" with 8 becomes "Hello...".
    if (maxLength < 3)
        return text.Left(maxLength);
    return text.Left(maxLength - 3) + "...";
}

size_t CountNewlines(const wxString& text)
{
    size_t count = 0;
    for (wxUniChar c : text) {
        if (c == '\n')
            ++count;
    }
    return count;
}

bool IsLowerHexText(const wxString& text, size_t length)
{
    // With length 0 an empty text passes.
    if (text.length() != length)
        return false;
    for (wxUniChar c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

wxString EscapeLikePattern(const wxString& text)
{
    wxString result;
    result.reserve(text.length());
    for (wxUniChar c : text) {
        // The escape character itself has to be escaped too, or a backslash in the text would act
        // on what follows: "50%" becomes "50\%".
        if (c == '\\' || c == '%' || c == '_')
            result += '\\';
        result += c;
    }
    return result;
}

wxString EscapeHtmlText(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    for (wxUniChar c : text)
    {
        // One pass over the source, so the "&" of an inserted reference is not escaped again. Both
        // kinds of quotes are covered, so the result also fits inside an attribute value.
        switch (c.GetValue())
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}
