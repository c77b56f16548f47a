/*
 * Takes mail addresses, mailto links and URL-escaped text apart and puts them together again.
 * Address search and display-name splitting are separate paths: the first scans outwards from an
 * "@" by the word rule, the second looks just for the angle brackets. Link parsing and URL
 * decoding share one unescaping routine, which differs between them in how it treats "+". The link
 * parser cuts the link at its separators before it unescapes, and tests for control characters
 * afterwards. No state is kept between calls.
 */
#include "app/addresses.h"

#include <cstring>
#include <string>

#include "app/textconv.h"

namespace {

// A word character of the address check, the same in every locale: ASCII letters, digits and
// "_", and letters beyond ASCII (Latin-1 letters, and everything above it except the
// punctuation and symbol blocks and the special spaces).
bool IsWordChar(wxUniChar c)
{
    const wxUint32 v = c.GetValue();
    if (v < 0x80)
        return (v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z') || (v >= '0' && v <= '9') || v == '_';
    // Below 0xC0 lie the C1 controls and Latin-1 signs; 0xD7 and 0xF7 are the multiplication and
    // division signs, sitting among the letters.
    if (v < 0xC0 || v == 0xD7 || v == 0xF7)
        return false;
    if (v >= 0x2000 && v <= 0x2BFF)
        return false;
    // Excludes the ideographic space, the byte order mark, lone surrogates and values beyond the
    // Unicode range.
    return v != 0x3000 && v != 0xFEFF && !(v >= 0xD800 && v <= 0xDFFF) && v <= 0x10FFFF;
}

wxString BytesToText(const std::string& bytes)
{
    // FromUTF8 gives an empty string for invalid input, so empty text from non-empty bytes means
    // failure. The lone byte E9 then becomes "é" through Latin-1.
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty() && !bytes.empty())
        text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    return text;
}

wxString Decode(const wxString& text, bool plusIsBlank)
{
    wxString result;
    result.reserve(text.length());
    std::string bytes; // a run of escaped bytes, decoded together so UTF-8 sequences stay whole
    size_t i = 0;
    while (i < text.length()) {
        const wxUniChar c = text[i];
        // The length test comes first, so an escape cut off at the end of the text is not read
        // past it.
        if (c == '%' && i + 2 < text.length() && HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0) {
            bytes += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 3;
            continue;
        }
        // Pending bytes must go out before the next plain character, or the order would change.
        if (!bytes.empty()) {
            result += BytesToText(bytes);
            bytes.clear();
        }
        // Reached when the hex test has failed. Both signs are consumed at once, so "%%41" gives
        // "%41" and not "A".
        if (c == '%' && i + 1 < text.length() && text[i + 1] == '%') {
            result += '%';
            i += 2;
        }
        else {
            result += (plusIsBlank && c == '+') ? wxUniChar(' ') : c;
            ++i;
        }
    }
    if (!bytes.empty())
        result += BytesToText(bytes);
    return result;
}

bool IsControlCharacter(wxUniChar c)
{
    // Beyond the C0 and C1 ranges, U+2028 and U+2029 count too, being line and paragraph
    // separators. Tab is included; FindEmailAddress exempts it itself.
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

bool HasControlCharacter(const wxString& text)
{
    for (wxUniChar c : text) {
        if (IsControlCharacter(c))
            return true;
    }
    return false;
}

} // namespace

void SplitNameAndAddress(const wxString& text, wxString* name, wxString* address)
{
    // "(.*?) <(.+)>": the first " <" and the first ">" at least one character after it.
    const size_t open = text.find(" <");
    // For "Jo <a>", open is 2 and close is 5, so the address is the one character at 4.
    const size_t close = open == wxString::npos ? wxString::npos : text.find('>', open + 3);
    if (close != wxString::npos) {
        if (name)
            *name = text.Left(open);
        if (address)
            *address = text.Mid(open + 2, close - open - 2);
    }
    else if (address) {
        *address = text;
    }
    if (name && name->empty())
        *name = text;
    if (address && address->empty())
        *address = text;
}

wxString GetEmailDisplayName(const wxString& text)
{
    wxString name;
    SplitNameAndAddress(text, &name, nullptr);
    return name;
}

wxString FormatEmailAddress(const wxString& address, const wxString& firstName, const wxString& lastName)
{
    if (firstName.empty() && lastName.empty())
        return address;
    wxString name = firstName;
    if (!lastName.empty())
        name = firstName.empty() ? lastName : firstName + " " + lastName;
    return name + " <" + address + ">";
}

wxString FindEmailAddress(const wxString& text)
{
    // A line break could carry a further mail header along with the address.
    for (wxUniChar c : text)
        if (c != '\t' && IsControlCharacter(c))
            return wxString();
    const size_t length = text.length();
    auto separatorBetweenWords = [&](size_t i, const char* separators) {
        // IsAscii guards the cast: U+012D would otherwise be cut down to "-". The zero test is
        // there because strchr also matches the terminating NUL.
        return i > 0 && i + 1 < length && text[i].IsAscii() && text[i] != 0 &&
               std::strchr(separators, static_cast<char>(text[i].GetValue())) && IsWordChar(text[i - 1]) &&
               IsWordChar(text[i + 1]);
    };
    // The leftmost "@" with words before it and a domain with a "." after it; the address
    // reaches as far to both sides as its words go.
    for (size_t at = text.find('@'); at != wxString::npos; at = text.find('@', at + 1))
    {
        if (at == 0 || !IsWordChar(text[at - 1]))
            continue;
        size_t begin = at;
        while (begin > 0 && (IsWordChar(text[begin - 1]) || separatorBetweenWords(begin - 1, "-+.")))
            --begin;
        size_t end = at + 1;
        bool dot = false;
        while (end < length && (IsWordChar(text[end]) || separatorBetweenWords(end, "-.")))
        {
            dot = dot || text[end] == '.';
            ++end;
        }
        if (end > at + 1 && dot)
            return text.Mid(begin, end - begin);
    }
    return wxString();
}

bool IsValidEmailAddress(const wxString& text)
{
    return !FindEmailAddress(text).empty();
}

void ParseMailtoUrl(const wxString& url, std::map<wxString, wxString>& fields)
{
    if (!url.Left(7).IsSameAs("mailto:", false))
        return;
    const wxString rest = url.Mid(7);
    const size_t question = rest.find('?');
    const wxString receiverPart = question == wxString::npos ? rest : rest.Left(question);
    const wxString query = question == wxString::npos ? wxString() : rest.Mid(question + 1);

    wxString receiver = Decode(receiverPart, false);
    // Trimming precedes the check, so a trailing "%0A" is dropped while one inside the receiver
    // rejects it.
    receiver.Trim(true);
    if (!HasControlCharacter(receiver))
        fields["receiver"] = receiver;

    wxArrayString parts;
    // Splitting before decoding keeps an escaped "&" inside its value: "subject=a%26b&body=c"
    // gives "a&b" and "c".
    SplitString(query, parts, '&');
    for (const wxString& part : parts) {
        const wxString decoded = Decode(part, false);
        if (decoded.StartsWith("subject=")) {
            const wxString subject = decoded.Mid(8);
            if (!HasControlCharacter(subject))
                fields["subject"] = subject;
        }
        else if (decoded.StartsWith("body=")) {
            // Line breaks are normal in a body, so it is not checked for control characters.
            fields["body_text"] = decoded.Mid(5);
        }
    }
}

wxString UrlDecode(const wxString& text)
{
    return Decode(text, true);
}

wxString UrlEncode(const wxString& text)
{
    static const char hex[] = "0123456789abcdef";
    const wxScopedCharBuffer utf8 = text.utf8_str();
    wxString result;
    result.reserve(utf8.length() * 3);
    for (size_t i = 0; i < utf8.length(); ++i) {
        // Unsigned, since a negative char would index outside the hex table; byte C3 gives 12 and
        // 3, thus "%c3".
        const unsigned char b = static_cast<unsigned char>(utf8.data()[i]);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) {
            result += static_cast<char>(b);
        }
        else if (b == ' ') {
            result += '+';
        }
        else {
            result += '%';
            result += hex[b >> 4];
            result += hex[b & 15];
        }
    }
    return result;
}
