/*
 * Turns a stored mail into a page for the viewer and decides what its links may do.
 * PrepareMailHtml points content ids at dbfs: locations, adds the attached pictures before the
 * closing body tag and puts the content policy in last. TakeOutDataPictures is a separate step
 * that replaces embedded data: pictures by whatever location its callback returns. One template
 * does this work for wide and for byte strings. The functions keep no state between calls.
 */
#include "email/emailviewrules.h"

#include "app/textconv.h"
#include "email/base64values.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// Nothing is loaded except pictures from dbfs:, and styles may stand inline; scripts, frames and
// remote pictures are blocked. The data: scheme is not listed either, so an embedded picture shows
// only after it has been given a dbfs: location.
const char* const kMailContentPolicy = "default-src 'none'; img-src dbfs:; style-src 'unsafe-inline'";

// Works on the UTF-8 bytes, so "a b.png" of attachment 7 becomes "dbfs:attachments/7/a%20b.png". A
// slash in the name turns into %2F and cannot add a path step, and no quote is left that could end
// an HTML attribute.
wxString EncodedDbfsLocation(const char* table, int id, const wxString& fileName)
{
    static const char* const hex = "0123456789ABCDEF";
    wxString out = wxString::Format("dbfs:%s/%d/", table, id);
    const wxScopedCharBuffer utf8 = fileName.utf8_str();
    for (size_t i = 0; i < utf8.length(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~')
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

namespace {

// Blanks end a location only when it has no quotes; inside quotes or brackets they are part of it.
template <class Char>
bool EndsDataLocation(Char c, bool unquoted)
{
    return c == '"' || c == '\'' || c == '(' || c == ')' || c == '<' || c == '>' ||
           (unquoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n'));
}

// The characters of a location as they are; each "%xx" as its byte.
template <class Char>
std::string PercentDecoded(const Char* text, size_t length)
{
    std::string bytes;
    for (size_t i = 0; i < length; ++i)
    {
        int high, low;
        // An escape needs two hex digits within the text. Anything else, such as "%zz" or a "%" at
        // the very end, is kept as it stands.
        if (text[i] == '%' && i + 2 < length && (high = HexDigitValue(static_cast<char>(text[i + 1]))) >= 0 &&
            (low = HexDigitValue(static_cast<char>(text[i + 2]))) >= 0)
        {
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        }
        else if constexpr (sizeof(Char) == 1)
            bytes += text[i];
        else
            bytes += wxString(static_cast<wxUniChar>(text[i])).utf8_string();
    }
    return bytes;
}

} // namespace

namespace {

template <class Char>
Char LowerAscii(Char c)
{
    return c >= 'A' && c <= 'Z' ? Char(c + ('a' - 'A')) : c;
}

// The word must be given in lower case, as only the text is folded. A text that ends before the
// word does is no match.
template <class Char>
bool StartsWithAt(const Char* text, size_t length, size_t at, const char* word)
{
    for (size_t i = 0; word[i]; ++i)
        if (at + i >= length || LowerAscii(text[at + i]) != Char(word[i]))
            return false;
    return true;
}

template <class Char>
bool IsLocationBlank(Char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// Base64 as the relaxed decoder reads it: characters outside the alphabet are left out, and
// padding ends the data. A table, not a chain of tests: a picture of megabytes is decoded on the
// GUI thread whenever its mail is shown.
template <class Char>
std::string Base64Decoded(const Char* text, size_t length)
{
    // Room for the largest result, cut to size at the end: four characters give three bytes, and a
    // rest of up to three gives at most two more.
    std::string bytes(length / 4 * 3 + 3, '\0');
    size_t out = 0;
    uint32_t bits = 0;
    int have = 0;
    for (size_t i = 0; i < length; ++i)
    {
        // Unsigned first, as a char above 127 could otherwise be negative and index before the
        // table. Wide characters beyond the table count as stray.
        const auto c = static_cast<std::make_unsigned_t<Char>>(text[i]);
        const int value = c < 256 ? kBase64Values[c] : kBase64Stray;
        if (value < 0)
        {
            if (value == kBase64Pad)
                break;
            continue;
        }
        // Six bits come in per character and a byte leaves once eight are there. Four characters
        // take the count through 6, 12 to 4, 10 to 2 and 8 to 0, giving three bytes. Bits left
        // over at the end are dropped.
        bits = (bits << 6) | uint32_t(value);
        have += 6;
        if (have >= 8)
        {
            have -= 8;
            bytes[out++] = static_cast<char>((bits >> have) & 0xff);
        }
    }
    bytes.resize(out);
    return bytes;
}

} // namespace

namespace {

// Read straight from the page's characters, once: a picture of megabytes costs no copies of the
// page (this runs on the GUI thread each time a mail is shown). What is kept is appended to out
// by append(from, count) and the locations keep gives; false when the page has no picture to take.
template <class Char, class Append>
bool TakeOutDataPicturesOf(const Char* text, size_t length, const std::function<wxString(std::string bytes)>& keep,
                           const Append& append)
{
    // Everything before this position has already been appended to the output.
    size_t copied = 0;
    for (size_t at = 0; at + 5 <= length; ++at)
    {
        if (LowerAscii(text[at]) != 'd' || !StartsWithAt(text, length, at, "data:"))
            continue;
        // Only a location: after a quote, a "(" or an "=", blanks between.
        size_t before = at;
        // Steps back over blanks to the character that opens the location, so both "src= data:"
        // and "url( data:" are recognized. The words "data:image/" in running text have no such
        // opener and stay.
        while (before > 0 && IsLocationBlank(text[before - 1]))
            --before;
        if (before == 0)
            continue;
        const Char opener = text[before - 1];
        if (opener != '"' && opener != '\'' && opener != '(' && opener != '=')
            continue;
        if (!StartsWithAt(text, length, at + 5, "image/"))
            continue;
        // Starts behind "data:" and "image/", 5 + 6 characters.
        size_t comma = at + 11;
        bool plainType = true;
        // A quote, bracket or blank before the comma means that the location ended early and the
        // comma belongs to later text. The test for 128 comes first because the cast to char could
        // turn a wide character into one of these. A zero character is refused too, since strchr
        // also finds the end of its list.
        for (; comma < length && text[comma] != ','; ++comma)
            if (static_cast<std::make_unsigned_t<Char>>(text[comma]) < 128 && std::strchr("\"'()<> \t\r\n", static_cast<char>(text[comma])))
                plainType = false;
        if (comma >= length || !plainType)
            continue;
        const bool unquoted = opener == '=';
        size_t end = comma + 1;
        while (end < length && !EndsDataLocation(text[end], unquoted))
            ++end;
        // The mark must lie wholly behind "image/". In "data:image/png;base64," the comma is at
        // offset 21 and the mark at 14, past the 11 that are needed. Without the mark the data is
        // percent-encoded.
        const bool base64 = comma >= at + 7 + 11 && StartsWithAt(text, length, comma - 7, ";base64");
        std::string bytes = base64 ? Base64Decoded(text + comma + 1, end - comma - 1)
                                   : PercentDecoded(text + comma + 1, end - comma - 1);
        // The text before the picture goes out first, then its new location; the reverse would
        // swap them in the page.
        append(text + copied, at - copied);
        const wxString location = keep(std::move(bytes));
        if constexpr (sizeof(Char) == 1)
        {
            const std::string utf8 = location.utf8_string();
            append(utf8.data(), utf8.size());
        }
        else
            append(location.wc_str(), location.length());
        copied = end;
        // The loop's own step then lands on the character that ended the location, so the
        // picture's data is not searched again.
        at = end - 1;
    }
    // A replaced picture always ends behind its comma, so 0 can only mean that there was none.
    if (copied == 0)
        return false;
    append(text + copied, length - copied);
    return true;
}

} // namespace

wxString TakeOutDataPictures(const wxString& html, const std::function<wxString(std::string bytes)>& keep)
{
    wxString out;
    const bool taken = TakeOutDataPicturesOf(html.wc_str(), html.length(), keep,
                                             [&](const wchar_t* from, size_t count) { out.append(from, count); });
    return taken ? out : html;
}

// For a page held as UTF-8 bytes; the location from the callback is converted to UTF-8 before it
// is put in.
std::string TakeOutDataPictures(std::string_view html, const std::function<wxString(std::string bytes)>& keep)
{
    std::string out;
    const bool taken = TakeOutDataPicturesOf(html.data(), html.size(), keep,
                                             [&](const char* from, size_t count) { out.append(from, count); });
    return taken ? out : std::string(html);
}

wxString WithContentPolicy(const wxString& html)
{
    const wxString meta = wxString::Format("<meta http-equiv=\"Content-Security-Policy\" content=\"%s\">",
                                           kMailContentPolicy);
    // A doctype must stay first, or the page would fall into quirks mode.
    size_t start = 0;
    while (start < html.length() && (html[start] == ' ' || html[start] == '\t' || html[start] == '\r' ||
                                     html[start] == '\n' || html[start] == 0xFEFF))
        ++start;
    // The policy goes directly behind the doctype's ">" or, without a complete doctype, before
    // everything else. It must come ahead of the content, as a policy in a meta tag does not cover
    // what was parsed before it.
    if (html.Mid(start, 9).Lower() == "<!doctype")
    {
        const size_t end = html.find('>', start);
        if (end != wxString::npos)
            return html.Left(end + 1) + meta + html.Mid(end + 1);
    }
    return meta + html;
}

namespace {

// Characters that may continue a content id, so that the reference does not end before them.
bool ContinuesContentId(wxUniChar c)
{
    // Characters beyond ASCII count as part of the id, so when in doubt a reference is taken for a
    // longer one and left alone.
    const wxUniChar::value_type v = c.GetValue();
    if ((v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z') || (v >= '0' && v <= '9') || v > 127)
        return true;
    return wxString(".-_@$%+=!~*/{}|^#").Find(c) != wxNOT_FOUND;
}

// The mail header writes the id in angle brackets and the page without them: " <logo1> " becomes
// "logo1".
wxString StrippedContentId(const wxString& stored)
{
    wxString cid = stored;
    cid.Trim(true).Trim(false);
    if (cid.StartsWith("<") && cid.EndsWith(">"))
        cid = cid.Mid(1, cid.length() - 2);
    return cid;
}

} // namespace

wxString RewriteContentIds(const wxString& html, const std::vector<MailRelatedItem>& items)
{
    wxString out = html;
    for (const MailRelatedItem& item : items)
    {
        const wxString cid = StrippedContentId(item.contentId);
        // An empty id would make the reference a bare "cid:", which matches the start of all the
        // others.
        if (cid.empty())
            continue;
        const wxString reference = "cid:" + cid;
        const wxString location = EncodedDbfsLocation("related_items", item.id, item.fileName);
        wxString rewritten;
        size_t from = 0;
        for (;;)
        {
            const size_t at = out.find(reference, from);
            if (at == wxString::npos)
                break;
            const size_t end = at + reference.length();
            rewritten += out.Mid(from, at - from);
            // With the id "pic1", the text "cid:pic10" goes on with "0" and is copied unchanged,
            // while "cid:pic1" before a quote is replaced.
            if (end < out.length() && ContinuesContentId(out[end]))
                rewritten += reference; // a longer id that only begins with this one
            else
                rewritten += location;
            from = end;
        }
        rewritten += out.Mid(from);
        // The next item searches the result of this one. Locations already put in cannot match,
        // because a colon in a file name was encoded as %3A.
        out = rewritten;
    }
    return out;
}

wxString PrepareMailHtml(const wxString& html, const wxString& plainText, const std::vector<MailRelatedItem>& items,
                         const std::vector<MailPicture>& pictures, const wxString& imageLabel)
{
    wxString page = html.empty() ? PlainTextToHtml(plainText) : RewriteContentIds(html, items);
    wxString block;
    // The label of the texts ends in a colon already.
    const wxString label = EscapeHtmlText(imageLabel.EndsWith(":") ? imageLabel.Left(imageLabel.length() - 1)
                                                                   : imageLabel);
    for (const MailPicture& picture : pictures)
    {
        block += "<hr width=\"100%\">&nbsp;<br>";
        block += "<font face=\"Arial\">" + label + ": " + EscapeHtmlText(picture.fileName) + "</font><br>&nbsp;<br>";
        block += "<img src=\"" + EncodedDbfsLocation("attachments", picture.id, picture.fileName) +
                 "\" style=\"max-width: 100%\"><br>";
    }
    // The block replaces the closing tag, so it has to bring that tag along; the upper-case form
    // is brought to lower case first so that one replacement serves both.
    block += "</body>";
    page.Replace("</BODY>", "</body>");
    page.Replace("</body>", block);
    return WithContentPolicy(page);
}

// The order matters: the blank page is allowed even without a click, and after that everything the
// user did not click is vetoed. Tests use the lower-case copy, but the address is handed on as
// written, since paths may depend on case.
MailNavigationDecision DecideMailNavigation(const wxString& url, bool userClick)
{
    const wxString lower = url.Lower();
    if (lower == "about:blank")
        return {MailNavigation::Allow, url};
    if (!userClick)
        return {MailNavigation::Veto, url};
    // A link written without a scheme can arrive resolved against the blank page; Mid(6) cuts off
    // "about:".
    if (lower.StartsWith("about:www."))
        return {MailNavigation::OpenUrl, url.Mid(6)};
    if (lower.StartsWith("mailto:"))
        return {MailNavigation::Mailto, url};
    wxString rest;
    if (lower.StartsWith("http://", &rest) || lower.StartsWith("https://", &rest))
    {
        // A web address needs a host.
        if (!rest.empty() && rest[0] != '/' && rest[0] != '?' && rest[0] != '#')
            return {MailNavigation::OpenUrl, url};
    }
    return {MailNavigation::Veto, url};
}

int ZoomFontSize(int percent)
{
    // 100 percent is size 12, and the added 50 rounds to the nearest whole: 130 gives 1610 / 100 =
    // 16, and 90 gives 1130 / 100 = 11.
    return (percent * 12 + 50) / 100;
}

AttachmentPage PageOfKind(FileKind kind)
{
    switch (kind)
    {
    case FILEKIND_PICTURE: return AttachmentPage::Picture;
    case FILEKIND_TEXT: return AttachmentPage::Text;
    case FILEKIND_HTML: return AttachmentPage::Html;
    default: return AttachmentPage::Other; // PDF included: there is no PDF view here
    }
}

bool OffersOpenButton(int viewFlags, const wxString& fileName, bool hasOpenCommand)
{
    // All three conditions must hold, so a program file gets no button even when the flag is set
    // and a command exists.
    return (viewFlags & 0x80) && hasOpenCommand && !IsProgramFile(fileName);
}
