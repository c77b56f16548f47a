#include "email/mailread.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include <wx/file.h>

#include "email/gmimeapi.h"

#include "data/blobs.h"

namespace {

// Deeper nesting than this is no mail a person wrote; the walk stops there.
constexpr int kMaxDepth = 32;

// GMime is set up at the first read and torn down at exit; a later read sets it up again.
std::mutex gInitMutex;
bool gInitDone = false;

} // namespace

bool MailKitInit()
{
    std::lock_guard<std::mutex> lock(gInitMutex);
    if (gInitDone)
        return true;
    if (!LoadGMime())
        return false;
    g_mime_init();
    // A forwarded message is kept as the bytes it came in, not as the parser rebuilds it: an
    // inner message without header lines would lose its content in the rebuilding.
    g_mime_object_register_type("message", "rfc822", g_mime_part_get_type());
    g_mime_object_register_type("message", "news", g_mime_part_get_type());
    gInitDone = true;
    return true;
}

namespace {

wxString FromUtf8(const char* text)
{
    return text ? wxString::FromUTF8(text) : wxString();
}

std::string StreamBytes(GMimeStream* mem)
{
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
    return bytes ? std::string(reinterpret_cast<const char*>(bytes->data), bytes->len) : std::string();
}

// The part's content with its transfer encoding undone.
std::string DecodedContent(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return std::string();
    GPtr<GMimeStream> mem(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, mem.get());
    return StreamBytes(mem.get());
}

bool HasHighBytes(std::string_view raw)
{
    for (char c : raw)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// The bytes in a charset, or false when they are no valid text in it.
bool Convert(std::string_view raw, const char* charset, wxString& text)
{
    if (!charset || !*charset)
        return false;
    gsize written = 0;
    GError* error = nullptr;
    gchar* utf8 = g_convert(raw.data(), static_cast<gssize>(raw.size()), "UTF-8", g_mime_charset_iconv_name(charset),
                            nullptr, &written, &error);
    if (error)
        g_error_free(error);
    if (!utf8)
        return false;
    text = wxString::FromUTF8(utf8, written);
    g_free(utf8);
    return !text.empty();
}

// Text in a double-byte charset that is not the user's: taken only when it reads as such text,
// with ideographs and most of its two-byte characters next to another (a Latin text's accented
// letters that happen to pair up with the next letter stand alone between plain letters).
bool LooksLikeCjk(std::string_view raw, const wxString& text)
{
    size_t pairs = 0, inRuns = 0, run = 0;
    for (size_t i = 0; i < raw.size(); ++i)
    {
        if (static_cast<unsigned char>(raw[i]) < 0x80 || i + 1 >= raw.size())
        {
            inRuns += run >= 2 ? run : 0;
            run = 0;
            continue;
        }
        ++pairs;
        ++run;
        ++i;
    }
    inRuns += run >= 2 ? run : 0;
    size_t ideographs = 0;
    for (wxUniChar c : text)
        ideographs += c.GetValue() >= 0x4e00 && c.GetValue() <= 0x9fff;
    return ideographs > 0 && inRuns * 2 >= pairs;
}

// The legacy charsets of the user's language, after UTF-8.
std::vector<const char*> LanguageCharsets()
{
    const gchar* const* names = g_get_language_names();
    const std::string lang = names && names[0] ? names[0] : "";
    const auto is = [&lang](const char* prefix) { return lang.rfind(prefix, 0) == 0; };
    if (is("zh_TW") || is("zh_HK"))
        return {"BIG5", "GB18030"};
    if (is("zh"))
        return {"GB18030", "BIG5"};
    if (is("ja"))
        return {"SHIFT_JIS", "EUC-JP"};
    if (is("ko"))
        return {"CP949"};
    if (is("ru") || is("uk") || is("be") || is("bg") || is("sr") || is("mk"))
        return {"WINDOWS-1251", "KOI8-R"};
    if (is("pl") || is("cs") || is("sk") || is("hu") || is("sl") || is("hr") || is("ro"))
        return {"WINDOWS-1250"};
    if (is("el"))
        return {"WINDOWS-1253"};
    if (is("tr"))
        return {"WINDOWS-1254"};
    if (is("he"))
        return {"WINDOWS-1255"};
    if (is("ar") || is("fa"))
        return {"WINDOWS-1256"};
    return {};
}

// Turns the bytes of a text into UTF-8: by the charset it declares, then by the message's own,
// then as UTF-8, then by the charsets of the user's language, then by the Chinese ones when the
// text reads as Chinese, and last as Windows' Western charset (Latin-1 for its five holes).
class TextDecoder
{
public:
    std::string messageCharset;

    wxString Text(std::string_view raw, const char* declared = nullptr) const
    {
        wxString text;
        if (raw.empty())
            return text;
        if (declared && *declared && Convert(raw, declared, text))
            return text;
        const bool escapes = raw.find("\x1b$") != std::string_view::npos;
        if (!HasHighBytes(raw) && !escapes)
            return wxString::FromUTF8(raw.data(), raw.size());
        if (escapes && Convert(raw, "ISO-2022-JP", text))
            return text;
        if (!messageCharset.empty() && Convert(raw, messageCharset.c_str(), text))
            return text;
        if (g_utf8_validate(raw.data(), static_cast<gssize>(raw.size()), nullptr))
            return wxString::FromUTF8(raw.data(), raw.size());
        for (const char* charset : LanguageCharsets())
            if (Convert(raw, charset, text))
                return text;
        for (const char* charset : {"GB2312", "BIG5"})
            if (Convert(raw, charset, text) && LooksLikeCjk(raw, text))
                return text;
        if (Convert(raw, "WINDOWS-1252", text))
            return text;
        Convert(raw, "ISO-8859-1", text);
        return text;
    }
};

// Undoes an encoded word's B or Q encoding, leniently: stray characters are skipped and
// missing padding is no fault.
std::string DecodeWord(std::string_view text, char encoding)
{
    std::string out;
    if (encoding == 'B' || encoding == 'b')
    {
        unsigned bits = 0;
        int count = 0;
        for (char c : text)
        {
            int v = -1;
            if (c >= 'A' && c <= 'Z')
                v = c - 'A';
            else if (c >= 'a' && c <= 'z')
                v = c - 'a' + 26;
            else if (c >= '0' && c <= '9')
                v = c - '0' + 52;
            else if (c == '+')
                v = 62;
            else if (c == '/')
                v = 63;
            else if (c == '=')
                break;
            if (v < 0)
                continue;
            bits = (bits << 6) | static_cast<unsigned>(v);
            count += 6;
            if (count >= 8)
            {
                count -= 8;
                out += static_cast<char>((bits >> count) & 0xff);
            }
        }
        return out;
    }
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '_')
            out += ' ';
        else if (text[i] == '=' && i + 2 < text.size() && g_ascii_isxdigit(text[i + 1]) &&
                 g_ascii_isxdigit(text[i + 2]))
        {
            out += static_cast<char>(g_ascii_xdigit_value(text[i + 1]) * 16 + g_ascii_xdigit_value(text[i + 2]));
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

// A header's text as a person reads it: unfolded, its encoded words (RFC 2047) decoded, each
// word on its own (a word ending in base64 padding does not swallow the next) and adjacent words
// of one charset joined before conversion (a character may be split between them), and raw
// 8-bit text decoded like a body without charset.
wxString DecodeHeader(std::string_view raw, const TextDecoder& decoder)
{
    std::string unfolded;
    unfolded.reserve(raw.size());
    for (char c : raw)
        if (c != '\r' && c != '\n')
            unfolded += c;
    struct Piece
    {
        bool encoded;
        std::string charset, bytes;
    };
    std::vector<Piece> pieces;
    const std::string_view s(unfolded);
    size_t pos = 0, literal = 0;
    while ((pos = s.find("=?", pos)) != std::string_view::npos)
    {
        const size_t q1 = s.find('?', pos + 2);
        if (q1 == std::string_view::npos || q1 + 2 >= s.size() || s[q1 + 2] != '?' ||
            !strchr("BbQq", s[q1 + 1]))
        {
            pos += 2;
            continue;
        }
        const size_t end = s.find("?=", q1 + 3);
        std::string charset(s.substr(pos + 2, q1 - pos - 2));
        if (end == std::string_view::npos || charset.empty() || charset.find_first_of(" \t") != std::string::npos)
        {
            pos += 2;
            continue;
        }
        if (const size_t star = charset.find('*'); star != std::string::npos)
            charset.erase(star); // an RFC 2231 language
        std::string_view between = s.substr(literal, pos - literal);
        const bool blank = between.find_first_not_of(" \t") == std::string_view::npos;
        // White space between two encoded words is no text.
        if (!(blank && !pieces.empty() && pieces.back().encoded) && !between.empty())
            pieces.push_back({false, std::string(), std::string(between)});
        std::string bytes = DecodeWord(s.substr(q1 + 3, end - q1 - 3), s[q1 + 1]);
        if (!pieces.empty() && pieces.back().encoded &&
            g_ascii_strcasecmp(pieces.back().charset.c_str(), charset.c_str()) == 0)
            pieces.back().bytes += bytes;
        else
            pieces.push_back({true, charset, std::move(bytes)});
        pos = literal = end + 2;
    }
    if (literal < s.size())
        pieces.push_back({false, std::string(), std::string(s.substr(literal))});
    wxString text;
    for (const Piece& piece : pieces)
        text += decoder.Text(piece.bytes, piece.encoded ? piece.charset.c_str() : nullptr);
    // A folded line's tab, or a control character, is a blank on the screen.
    for (auto it = text.begin(); it != text.end(); ++it)
        if (*it < 0x20 || *it == 0x7f)
            *it = ' ';
    return text.Trim(true).Trim(false);
}

// The raw value of a header, empty when there is none.
std::string RawHeader(GMimeObject* object, const char* name)
{
    GMimeHeaderList* list = g_mime_object_get_header_list(object);
    GMimeHeader* header = list ? g_mime_header_list_get_header(list, name) : nullptr;
    const char* raw = header ? g_mime_header_get_raw_value(header) : nullptr;
    return raw ? std::string(raw) : std::string();
}

// Names a header could have: printable ASCII without colon, then a colon (after blanks).
size_t HeaderNameLength(std::string_view line)
{
    size_t n = 0;
    while (n < line.size() && line[n] > ' ' && line[n] < 127 && line[n] != ':')
        ++n;
    size_t colon = n;
    while (colon < line.size() && (line[colon] == ' ' || line[colon] == '\t'))
        ++colon;
    return n > 0 && colon < line.size() && line[colon] == ':' ? n : 0;
}

// Lines that a delivery agent puts in front of a message as it came.
bool IsDeliveryHeader(std::string_view name)
{
    for (const char* d : {"Return-Path", "Delivered-To", "X-Original-To", "Envelope-To"})
        if (name.size() == strlen(d) && g_ascii_strncasecmp(name.data(), d, name.size()) == 0)
            return true;
    return false;
}

// Mends the header block of a damaged message so that the parser keeps all of it: a first header
// line (or one right after the delivery lines) that starts with blanks loses them; where a line
// that is no header ends the block without a blank line, one is put in front of it, so that the
// line and everything after it is the body (the whole message, when no header comes first).
// False when the block needs nothing.
bool MendHeaderBlock(std::string_view raw, std::string& mended)
{
    size_t pos = 0;
    int headers = 0;
    bool changed = false;
    std::string_view last;
    std::string head;
    while (pos < raw.size())
    {
        const size_t eol = raw.find('\n', pos);
        const std::string_view whole =
            raw.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol + 1 - pos);
        pos += whole.size();
        std::string_view line = whole;
        if (!line.empty() && line.back() == '\n')
            line.remove_suffix(1);
        const bool crlf = !line.empty() && line.back() == '\r';
        if (crlf)
            line.remove_suffix(1);
        if (line.empty())
        {
            if (!changed)
                return false;
            mended = head + std::string(whole) + std::string(raw.substr(pos));
            return true;
        }
        if (head.empty() && line.rfind("From ", 0) == 0)
        {
            head.append(whole); // a mailbox's separator line, which the parser knows
            continue;
        }
        if (line[0] == ' ' || line[0] == '\t')
        {
            const size_t indent = line.find_first_not_of(" \t");
            const std::string_view trimmed =
                indent == std::string_view::npos ? std::string_view() : line.substr(indent);
            const size_t name = HeaderNameLength(trimmed);
            if (name > 0 && (headers == 0 || IsDeliveryHeader(last)))
            {
                head.append(whole.substr(indent));
                last = trimmed.substr(0, name);
                ++headers;
                changed = true;
                continue;
            }
            if (headers > 0)
            {
                head.append(whole); // a folded line
                continue;
            }
        }
        else if (const size_t name = HeaderNameLength(line); name > 0)
        {
            head.append(whole);
            last = line.substr(0, name);
            ++headers;
            continue;
        }
        // No header: the body starts here.
        mended = head + (crlf ? "\r\n" : "\n") + std::string(whole) + std::string(raw.substr(pos));
        return true;
    }
    if (changed)
        mended = head;
    return changed;
}

// The first mailbox of a list, looking into groups.
bool FirstMailbox(InternetAddressList* list, wxString& name, wxString& address, int depth = 0)
{
    if (!list || depth > 2)
        return false;
    const int n = internet_address_list_length(list);
    for (int i = 0; i < n; ++i)
    {
        InternetAddress* a = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(a))
        {
            name = FromUtf8(internet_address_get_name(a));
            address = FromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)));
            return true;
        }
        if (INTERNET_ADDRESS_IS_GROUP(a) &&
            FirstMailbox(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), name, address, depth + 1))
            return true;
    }
    return false;
}

// The first mailbox of a header: names in raw 8-bit text decoded like its other text, and a
// display name kept when the address is empty ("Mail Delivery System <>"), which the address
// parser refuses.
void ReadMailbox(GMimeMessage* message, const char* header, InternetAddressList* parsed, const TextDecoder& decoder,
                 wxString& name, wxString& address)
{
    const std::string raw = RawHeader(GMIME_OBJECT(message), header);
    if (HasHighBytes(raw))
    {
        const std::string utf8(decoder.Text(raw).utf8_str());
        GPtr<InternetAddressList> list(internet_address_list_parse(nullptr, utf8.c_str()));
        if (FirstMailbox(list.get(), name, address))
            return;
    }
    else if (FirstMailbox(parsed, name, address))
        return;
    const wxString text = DecodeHeader(raw, decoder);
    const int open = text.Find('<');
    if (open == wxNOT_FOUND)
        return;
    const int close = text.find('>', open);
    name = text.Left(open).Trim(true).Trim(false);
    if (name.length() >= 2 && name.StartsWith("\"") && name.EndsWith("\""))
        name = name.Mid(1, name.length() - 2);
    address = text.Mid(open + 1, close == wxNOT_FOUND ? wxString::npos : close - open - 1).Trim(true).Trim(false);
}

// The first charset a part of the message declares: the message's own, for its raw 8-bit
// headers and its parts without one.
std::string FirstCharset(GMimeObject* object, int depth = 0)
{
    if (!object || depth > kMaxDepth)
        return std::string();
    if (GMIME_IS_MULTIPART(object))
    {
        GMimeMultipart* multi = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multi); ++i)
            if (std::string c = FirstCharset(g_mime_multipart_get_part(multi, i), depth + 1); !c.empty())
                return c;
        return std::string();
    }
    const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
    return charset ? std::string(charset) : std::string();
}

wxString StripAngles(wxString id)
{
    id.Trim(true).Trim(false);
    if (id.StartsWith("<"))
        id.erase(0, 1);
    if (id.EndsWith(">"))
        id.RemoveLast();
    return id;
}

// A name for a part that brings none: "attachment.<subtype>" when the subtype is a plain word.
wxString FallbackName(GMimeObject* object)
{
    GMimeContentType* type = g_mime_object_get_content_type(object);
    wxString sub = type ? FromUtf8(g_mime_content_type_get_media_subtype(type)).Lower() : wxString();
    bool plain = !sub.empty() && sub.length() <= 10;
    for (wxUniChar c : sub)
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
    return plain ? "attachment." + sub : wxString("attachment");
}

// The root of a multipart/related: the part its "start" names, else the first; null for any
// other multipart.
GMimeObject* RelatedRoot(GMimeObject* object)
{
    GMimeContentType* type = g_mime_object_get_content_type(object);
    GMimeMultipart* multi = GMIME_MULTIPART(object);
    const int n = g_mime_multipart_get_count(multi);
    if (!type || !g_mime_content_type_is_type(type, "multipart", "related") || n < 1)
        return nullptr;
    const wxString start = StripAngles(FromUtf8(g_mime_content_type_get_parameter(type, "start")));
    if (!start.empty())
        for (int i = 0; i < n; ++i)
        {
            GMimeObject* child = g_mime_multipart_get_part(multi, i);
            if (StripAngles(FromUtf8(g_mime_object_get_content_id(child))) == start)
                return child;
        }
    return g_mime_multipart_get_part(multi, 0);
}

// A bare "text" type names no subtype; it is plain text (RFC 2045, 5.2), where the parser
// would make it an unknown type.
bool IsBareText(GMimeObject* object)
{
    const char* value = g_mime_object_get_header(object, "Content-Type");
    if (!value)
        return false;
    wxString type = wxString::FromUTF8(value).BeforeFirst(';');
    return type.Trim(true).Trim(false).Lower() == "text";
}

bool IsMessageType(GMimeContentType* type)
{
    return type && (g_mime_content_type_is_type(type, "message", "rfc822") ||
                    g_mime_content_type_is_type(type, "message", "news"));
}

// Nothing but blanks and line ends.
bool IsBlank(const std::string& data)
{
    return data.find_first_not_of(" \t\r\n") == std::string::npos;
}

class Reader
{
public:
    Reader(ReceivedMail& mail, const TextDecoder& decoder) : m_mail(mail), m_decoder(decoder) {}

    void Walk(GMimeObject* object, int depth)
    {
        if (!object || depth > kMaxDepth)
            return;
        if (GMIME_IS_MULTIPART(object))
        {
            GMimeMultipart* multi = GMIME_MULTIPART(object);
            const int n = g_mime_multipart_get_count(multi);
            // Without a boundary line (or its parameter) all of it is text before the parts.
            if (n == 0)
            {
                const char* prologue = g_mime_multipart_get_prologue(multi);
                if (prologue && m_mail.text.empty())
                    m_mail.text = m_decoder.Text(prologue);
                return;
            }
            GMimeObject* root = RelatedRoot(object);
            if (root)
                Walk(root, depth + 1);
            for (int i = 0; i < n; ++i)
            {
                GMimeObject* child = g_mime_multipart_get_part(multi, i);
                if (child == root)
                    continue;
                if (root && GMIME_IS_PART(child) && !IsMessageType(g_mime_object_get_content_type(child)))
                    AddRelated(GMIME_PART(child));
                else
                    Walk(child, depth + 1);
            }
            return;
        }
        if (!GMIME_IS_PART(object))
            return;
        GMimePart* part = GMIME_PART(object);
        GMimeContentType* type = g_mime_object_get_content_type(object);
        if (IsMessageType(type))
        {
            AddMessage(part);
            return;
        }
        if (!g_mime_part_is_attachment(part) && type)
        {
            const bool plain = g_mime_content_type_is_type(type, "text", "plain") || IsBareText(object);
            if (plain && m_mail.text.empty())
            {
                m_mail.text = DecodedText(part);
                if (!m_mail.text.empty())
                    return;
            }
            if (g_mime_content_type_is_type(type, "text", "html") && m_mail.html.empty())
            {
                m_mail.html = DecodedText(part);
                if (!m_mail.html.empty())
                    return;
            }
        }
        MailPart item;
        const wxString ownName = FromUtf8(g_mime_part_get_filename(part));
        item.data = DecodedContent(part);
        // An empty body part is no file a person sent.
        if (ownName.empty() && IsBlank(item.data))
            return;
        item.fileName =
            SafeFileNameComponent(ownName, IsBareText(object) ? wxString("attachment.txt") : FallbackName(object));
        m_mail.attachments.push_back(std::move(item));
    }

private:
    // Text in the part's charset as UTF-8; without a charset, or with one its bytes are not
    // valid in, as the decoder reads raw text.
    wxString DecodedText(GMimePart* part)
    {
        const std::string raw = DecodedContent(part);
        return m_decoder.Text(raw, g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset"));
    }

    void AddRelated(GMimePart* part)
    {
        MailPart item;
        item.fileName = SafeFileNameComponent(FromUtf8(g_mime_part_get_filename(part)), FallbackName(GMIME_OBJECT(part)));
        item.contentId = StripAngles(FromUtf8(g_mime_object_get_content_id(GMIME_OBJECT(part))));
        item.data = DecodedContent(part);
        m_mail.related.push_back(std::move(item));
    }

    // A forwarded message, as the bytes it came in, named after its subject when it has no name.
    void AddMessage(GMimePart* part)
    {
        GMimeObject* object = GMIME_OBJECT(part);
        MailPart item;
        item.data = DecodedContent(part);
        if (IsBlank(item.data))
            return;
        wxString name = FromUtf8(g_mime_object_get_content_disposition_parameter(object, "filename"));
        if (name.empty())
            name = FromUtf8(g_mime_object_get_content_type_parameter(object, "name"));
        if (name.empty())
            name = DecodeHeader(InnerSubject(item.data), m_decoder);
        name = SafeFileNameComponent(name, "message");
        if (!name.Lower().EndsWith(".eml"))
            name += ".eml";
        item.fileName = SafeFileNameComponent(name, "message.eml");
        m_mail.attachments.push_back(std::move(item));
    }

    // The raw Subject of a message's header block, folded lines joined.
    static std::string InnerSubject(const std::string& message)
    {
        size_t pos = 0;
        while (pos < message.size())
        {
            size_t eol = message.find('\n', pos);
            if (eol == std::string::npos)
                eol = message.size();
            std::string_view line(message.data() + pos, eol - pos);
            if (line.empty() || line == "\r")
                break;
            if (line.size() > 8 && g_ascii_strncasecmp(line.data(), "subject:", 8) == 0)
            {
                std::string value(line.substr(8));
                for (pos = eol + 1; pos < message.size() && (message[pos] == ' ' || message[pos] == '\t');)
                {
                    eol = message.find('\n', pos);
                    if (eol == std::string::npos)
                        eol = message.size();
                    value.append(message, pos, eol - pos);
                    pos = eol + 1;
                }
                return value;
            }
            pos = eol + 1;
        }
        return std::string();
    }

    ReceivedMail& m_mail;
    const TextDecoder& m_decoder;
};

// What is left of a message the parser cannot read at all: every byte of it as its text.
void ReadAsText(std::string_view raw, const wxString& uid, ReceivedMail& mail)
{
    mail = ReceivedMail();
    mail.uid = uid;
    mail.date = wxDateTime::Now();
    mail.text = TextDecoder().Text(raw);
}

bool ReadFromStream(GMimeStream* stream, const wxString& uid, ReceivedMail& mail)
{
    mail = ReceivedMail();
    mail.uid = uid;
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream));
    GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message)
        return false;
    GMimeObject* body = g_mime_message_get_mime_part(message.get());
    TextDecoder decoder;
    decoder.messageCharset = FirstCharset(body);
    ReadMailbox(message.get(), "From", g_mime_message_get_from(message.get()), decoder, mail.senderName,
                mail.senderAddress);
    ReadMailbox(message.get(), "To", g_mime_message_get_to(message.get()), decoder, mail.toName, mail.toAddress);
    mail.subject = DecodeHeader(RawHeader(GMIME_OBJECT(message.get()), "Subject"), decoder);
    mail.date = wxDateTime::Now();
    if (GDateTime* date = g_mime_message_get_date(message.get()))
    {
        const gint64 seconds = g_date_time_to_unix(date);
        // Before 1970 or after 9999 is no date a mail was sent on.
        if (seconds > 0 && seconds < 253402300800LL)
            mail.date = wxDateTime(static_cast<time_t>(seconds));
    }
    Reader(mail, decoder).Walk(body, 0);
    // The pictures and files of an HTML body that is not kept stay reachable as attachments.
    if (!mail.html.empty() && KeptHtmlBody(mail.text, mail.html).empty())
    {
        for (MailPart& part : mail.related)
        {
            part.contentId.clear();
            mail.attachments.push_back(std::move(part));
        }
        mail.related.clear();
    }
    return true;
}

bool ReadBytes(std::string_view raw, const wxString& uid, ReceivedMail& mail)
{
    std::string mended;
    if (MendHeaderBlock(raw, mended))
        raw = mended;
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(raw.data(), raw.size()));
    if (!ReadFromStream(stream.get(), uid, mail))
        ReadAsText(raw, uid, mail);
    return true;
}

} // namespace

bool ReadMail(const char* data, size_t size, const wxString& uid, ReceivedMail& mail)
{
    if (!MailKitInit())
        return false;
    return ReadBytes(std::string_view(data, size), uid, mail);
}

bool ReadMailFile(const wxString& path, const wxString& uid, ReceivedMail& mail)
{
    if (!MailKitInit())
        return false;
    wxFile file;
    if (!file.Open(path))
        return false;
    // A header block that needs mending is rare: only then is the whole file read into memory.
    std::string head(std::min<wxFileOffset>(file.Length(), 1024 * 1024), '\0');
    std::string mended;
    if (file.Read(head.data(), head.size()) != static_cast<ssize_t>(head.size()))
        return false;
    if (MendHeaderBlock(head, mended))
    {
        std::string whole(static_cast<size_t>(file.Length()), '\0');
        if (file.Seek(0) == wxInvalidOffset ||
            file.Read(whole.data(), whole.size()) != static_cast<ssize_t>(whole.size()))
            return false;
        return ReadBytes(whole, uid, mail);
    }
    file.Close();
    GPtr<GMimeStream> stream(g_mime_stream_file_open(path.utf8_str(), "rb", nullptr));
    if (!stream)
        return false;
    if (ReadFromStream(stream.get(), uid, mail))
        return true;
    if (!file.Open(path))
        return false;
    std::string whole(static_cast<size_t>(file.Length()), '\0');
    if (file.Read(whole.data(), whole.size()) != static_cast<ssize_t>(whole.size()))
        return false;
    ReadAsText(whole, uid, mail);
    return true;
}

wxString FormatMailbox(const wxString& name, const wxString& address)
{
    if (address.empty())
        return name; // a bounce's "Mail Delivery System <>"
    return name.empty() ? address : wxString::Format("%s <%s>", name, address);
}

wxString KeptHtmlBody(const wxString& text, const wxString& html)
{
    if (text.empty())
        return html;
    const wxString upper = html.Upper();
    return upper.Contains("<HTML") || upper.Contains("DOCTYPE HTML") ? html : wxString();
}

void MailReaderShutdown()
{
    std::lock_guard<std::mutex> lock(gInitMutex);
    if (gInitDone)
        g_mime_shutdown();
    gInitDone = false;
}
