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
    if (v < 0xC0 || v == 0xD7 || v == 0xF7)
        return false;
    if (v >= 0x2000 && v <= 0x2BFF)
        return false;
    return v != 0x3000 && v != 0xFEFF && !(v >= 0xD800 && v <= 0xDFFF) && v <= 0x10FFFF;
}

// Words separated by single characters out of separators; when required is given, at least
// one separator must be that character.
bool IsWordSequence(const wxString& text, const char* separators, char required)
{
    if (text.empty())
        return false;
    bool afterWord = false;
    bool sawRequired = required == 0;
    for (wxUniChar c : text) {
        if (IsWordChar(c)) {
            afterWord = true;
            continue;
        }
        if (!afterWord || c == 0 || !c.IsAscii() || !std::strchr(separators, static_cast<char>(c.GetValue())))
            return false;
        if (c == required)
            sawRequired = true;
        afterWord = false;
    }
    return afterWord && sawRequired;
}

int HexValue(wxUniChar c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c.GetValue() - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c.GetValue() - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c.GetValue() - 'A' + 10);
    return -1;
}

wxString BytesToText(const std::string& bytes)
{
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
        if (c == '%' && i + 2 < text.length() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 3;
            continue;
        }
        if (!bytes.empty()) {
            result += BytesToText(bytes);
            bytes.clear();
        }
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

bool HasControlCharacter(const wxString& text)
{
    for (wxUniChar c : text) {
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029)
            return true;
    }
    return false;
}

} // namespace

void SplitNameAndAddress(const wxString& text, wxString* name, wxString* address)
{
    // "(.*?) <(.+)>": the first " <" and the first ">" at least one character after it.
    const size_t open = text.find(" <");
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

bool IsValidEmailAddress(const wxString& text)
{
    // Trim would also strip CR and LF; a text that holds them anywhere is refused first.
    for (wxUniChar c : text) {
        if (c != '\t' && HasControlCharacter(wxString(c)))
            return false;
    }
    wxString address = text;
    address.Trim(true).Trim(false);
    const size_t at = address.find('@');
    if (at == wxString::npos || address.find('@', at + 1) != wxString::npos)
        return false;
    return IsWordSequence(address.Left(at), "-+.", 0) && IsWordSequence(address.Mid(at + 1), "-.", '.');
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
    receiver.Trim(true);
    if (!HasControlCharacter(receiver))
        fields["receiver"] = receiver;

    wxArrayString parts;
    SplitString(query, parts, '&');
    for (const wxString& part : parts) {
        const wxString decoded = Decode(part, false);
        if (decoded.StartsWith("subject=")) {
            const wxString subject = decoded.Mid(8);
            if (!HasControlCharacter(subject))
                fields["subject"] = subject;
        }
        else if (decoded.StartsWith("body=")) {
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
