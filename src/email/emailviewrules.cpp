#include "email/emailviewrules.h"

#include "app/textconv.h"

#include <cstdint>
#include <cwchar>

const char* const kMailContentPolicy = "default-src 'none'; img-src dbfs:; style-src 'unsafe-inline'";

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

bool EndsDataLocation(wxUniChar c, bool unquoted)
{
    return c == '"' || c == '\'' || c == '(' || c == ')' || c == '<' || c == '>' ||
           (unquoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n'));
}

std::string PercentDecoded(const wxString& data)
{
    std::string bytes;
    const wxScopedCharBuffer utf8 = data.utf8_str();
    for (size_t i = 0; i < utf8.length(); ++i)
    {
        int high, low;
        if (utf8[i] == '%' && i + 2 < utf8.length() && (high = HexDigitValue(utf8[i + 1])) >= 0 &&
            (low = HexDigitValue(utf8[i + 2])) >= 0)
        {
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        }
        else
            bytes += utf8[i];
    }
    return bytes;
}

} // namespace

namespace {

wchar_t LowerAscii(wchar_t c)
{
    return c >= 'A' && c <= 'Z' ? wchar_t(c + ('a' - 'A')) : c;
}

bool StartsWithAt(const wchar_t* text, size_t length, size_t at, const char* word)
{
    for (size_t i = 0; word[i]; ++i)
        if (at + i >= length || LowerAscii(text[at + i]) != wchar_t(word[i]))
            return false;
    return true;
}

// Base64 as the relaxed decoder reads it: characters outside the alphabet are left out, and
// padding ends the data.
std::string Base64Decoded(const wchar_t* text, size_t length)
{
    std::string bytes;
    bytes.reserve(length / 4 * 3);
    uint32_t bits = 0;
    int have = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const wchar_t c = text[i];
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+')
            value = 62;
        else if (c == '/')
            value = 63;
        else if (c == '=')
            break;
        else
            continue;
        bits = (bits << 6) | uint32_t(value);
        have += 6;
        if (have >= 8)
        {
            have -= 8;
            bytes += static_cast<char>((bits >> have) & 0xff);
        }
    }
    return bytes;
}

} // namespace

// Read straight from the page's characters, once: a picture of megabytes costs no copies of the
// page (this runs on the GUI thread each time a mail is shown).
wxString TakeOutDataPictures(const wxString& html, const std::function<wxString(std::string bytes)>& keep)
{
    const wchar_t* text = html.wc_str();
    const size_t length = html.length();
    wxString out;
    size_t copied = 0;
    for (size_t at = 0; at + 5 <= length; ++at)
    {
        if (LowerAscii(text[at]) != 'd' || !StartsWithAt(text, length, at, "data:"))
            continue;
        // Only a location: after a quote, a "(" or an "=", blanks between.
        size_t before = at;
        while (before > 0 && wxIsspace(text[before - 1]))
            --before;
        if (before == 0)
            continue;
        const wchar_t opener = text[before - 1];
        if (opener != '"' && opener != '\'' && opener != '(' && opener != '=')
            continue;
        if (!StartsWithAt(text, length, at + 5, "image/"))
            continue;
        size_t comma = at + 11;
        bool plainType = true;
        for (; comma < length && text[comma] != ','; ++comma)
            if (std::wcschr(L"\"'()<> \t\r\n", text[comma]))
                plainType = false;
        if (comma >= length || !plainType)
            continue;
        const bool unquoted = opener == '=';
        size_t end = comma + 1;
        while (end < length && !EndsDataLocation(text[end], unquoted))
            ++end;
        const bool base64 = comma >= at + 7 + 11 && StartsWithAt(text, length, comma - 7, ";base64");
        std::string bytes = base64 ? Base64Decoded(text + comma + 1, end - comma - 1)
                                   : PercentDecoded(html.Mid(comma + 1, end - comma - 1));
        out.append(text + copied, at - copied);
        out += keep(std::move(bytes));
        copied = end;
        at = end - 1;
    }
    if (copied == 0)
        return html;
    out.append(text + copied, length - copied);
    return out;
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
    const wxUniChar::value_type v = c.GetValue();
    if ((v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z') || (v >= '0' && v <= '9') || v > 127)
        return true;
    return wxString(".-_@$%+=!~*/{}|^#").Find(c) != wxNOT_FOUND;
}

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
            if (end < out.length() && ContinuesContentId(out[end]))
                rewritten += reference; // a longer id that only begins with this one
            else
                rewritten += location;
            from = end;
        }
        rewritten += out.Mid(from);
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
    block += "</body>";
    page.Replace("</BODY>", "</body>");
    page.Replace("</body>", block);
    return WithContentPolicy(page);
}

MailNavigationDecision DecideMailNavigation(const wxString& url, bool userClick)
{
    const wxString lower = url.Lower();
    if (lower == "about:blank")
        return {MailNavigation::Allow, url};
    if (!userClick)
        return {MailNavigation::Veto, url};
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
    return (viewFlags & 0x80) && hasOpenCommand && !IsProgramFile(fileName);
}
