#include "email/mailread.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include <wx/file.h>

#include "email/base64values.h"
#include "email/gmimeapi.h"

#include "app/textconv.h"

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

// Base64 read as mail readers read it: stray characters are skipped, a group cut short still
// gives its whole bytes (the sender left out the padding), and padding ends a group wherever it
// stands (pieces encoded one by one and put together). Whole groups of four are taken at once:
// a large attachment is decoded while the next mails come, and a character at a time made this
// the receive's slowest step.
std::string DecodeBase64(std::string_view text)
{
    std::string out(text.size() / 4 * 3 + 3, '\0');
    char* to = out.data();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    unsigned bits = 0;
    int count = 0;
    while (p < end)
    {
        if (count == 0)
            for (; end - p >= 4; p += 4)
            {
                const int a = kBase64Values[p[0]], b = kBase64Values[p[1]], c = kBase64Values[p[2]],
                          d = kBase64Values[p[3]];
                if ((a | b | c | d) < 0)
                    break;
                const unsigned group = static_cast<unsigned>(a << 18 | b << 12 | c << 6 | d);
                to[0] = static_cast<char>(group >> 16);
                to[1] = static_cast<char>(group >> 8);
                to[2] = static_cast<char>(group);
                to += 3;
            }
        if (p == end)
            break;
        const int v = kBase64Values[*p++];
        if (v == kBase64Pad)
        {
            bits = 0;
            count = 0;
            continue;
        }
        if (v < 0)
            continue;
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8)
        {
            count -= 8;
            *to++ = static_cast<char>((bits >> count) & 0xff);
        }
    }
    out.resize(static_cast<size_t>(to - out.data()));
    return out;
}

// Whether text labelled base64 is base64 at all: plain text has blanks between its words and
// punctuation, which base64 has only as a stray character here and there.
bool IsBase64(std::string_view text)
{
    size_t alphabet = 0, foreign = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (kBase64Values[static_cast<unsigned char>(c)] >= 0)
            ++alphabet;
        else if (c == ' ' || c == '\t')
        {
            // A blank between two characters of a line.
            const bool before = i > 0 && text[i - 1] != '\n' && text[i - 1] != ' ' && text[i - 1] != '\t';
            const bool after = i + 1 < text.size() && text[i + 1] > ' ';
            foreign += before && after;
        }
        else if (c != '=' && c != '\r' && c != '\n')
            ++foreign;
    }
    return foreign * 20 <= alphabet;
}

// The part's content with its transfer encoding undone; base64 by our own lenient reading, and
// content labelled base64 that is none as it came.
std::string DecodedContent(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return std::string();
    GPtr<GMimeStream> mem(g_mime_stream_mem_new());
    if (g_mime_data_wrapper_get_encoding(content) == GMIME_CONTENT_ENCODING_BASE64)
    {
        GMimeStream* encoded = g_mime_data_wrapper_get_stream(content);
        if (!encoded || g_mime_stream_reset(encoded) != 0 || g_mime_stream_write_to_stream(encoded, mem.get()) < 0)
            return std::string();
        // Read where the stream holds it: an attachment's text is megabytes.
        GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()));
        if (!bytes)
            return std::string();
        const std::string_view raw(reinterpret_cast<const char*>(bytes->data), bytes->len);
        return IsBase64(raw) ? DecodeBase64(raw) : std::string(raw);
    }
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

bool IsKana(wxUniChar c)
{
    return c.GetValue() >= 0x3041 && c.GetValue() <= 0x30ff;
}

bool IsIdeograph(wxUniChar c)
{
    return c.GetValue() >= 0x4e00 && c.GetValue() <= 0x9fff;
}

// Text in a double-byte charset that is not the user's: taken only when it reads as Chinese,
// with ideographs, no Japanese kana (both charsets hold them where Japanese text has them) and
// most of its two-byte characters next to another (a Latin text's accented letters that happen
// to pair up with the next letter stand alone between plain letters).
bool ReadsAsChinese(std::string_view raw, const wxString& text)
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
    {
        if (IsKana(c))
            return false;
        ideographs += IsIdeograph(c);
    }
    return ideographs > 0 && inRuns * 2 >= pairs;
}

// Japanese text has kana, and nearly all it holds beyond ASCII is kana, ideographs and
// full-width signs (Japanese read in the wrong one of its charsets gives half-width kana and
// signs of other scripts).
bool ReadsAsJapanese(const wxString& text)
{
    size_t kana = 0, japanese = 0, other = 0;
    for (wxUniChar c : text)
    {
        const auto v = c.GetValue();
        if (v < 0x80)
            continue;
        kana += IsKana(c);
        if (IsKana(c) || IsIdeograph(c) || (v >= 0x3000 && v <= 0x303f) || (v >= 0xff01 && v <= 0xff5e))
            ++japanese;
        else
            ++other;
    }
    return kana > 0 && other * 10 <= japanese;
}

// How Cyrillic a reading is: nothing, unless its letters beyond ASCII are Cyrillic, stand in
// words of their own (a Latin text's accented letters read as Cyrillic sit between Latin ones),
// few other signs come with them, and its words keep one case after their first letter (bytes
// of another script give letters of either case at random); then the more of its letters
// inside words are lower case, the better (KOI8-R and Windows-1251 hold the upper and lower
// cases the other way round).
struct CyrillicReading
{
    bool cyrillic = false;
    long score = 0;
};

// The letters of Russian and Ukrainian, by their code points (the locale's character classes
// may not know them); the Cyrillic block's other letters are signs that a Chinese text read as
// Windows-1251 is full of.
bool IsCyrillicLetter(wxUniChar c)
{
    const auto v = c.GetValue();
    return (v >= 0x410 && v <= 0x44f) || v == 0x401 || v == 0x451 || v == 0x404 || v == 0x454 || v == 0x406 ||
           v == 0x456 || v == 0x407 || v == 0x457 || v == 0x490 || v == 0x491;
}

bool IsCyrillicLower(wxUniChar c)
{
    const auto v = c.GetValue();
    return (v >= 0x430 && v <= 0x44f) || v == 0x451 || v == 0x454 || v == 0x456 || v == 0x457 || v == 0x491;
}

CyrillicReading ReadCyrillic(const wxString& text)
{
    const auto isLatin = [](wxUniChar c) { return c.GetValue() < 0x80 && IsAsciiLetter(c); };
    size_t letters = 0, mixed = 0, other = 0, unevenWords = 0;
    size_t wordLength = 0, lower = 0, upper = 0; // of the word being read, after its first letter
    bool word = false;                           // two Cyrillic letters in a row somewhere
    CyrillicReading reading;
    const auto endWord = [&] {
        if (lower > 0 && upper > 0)
            unevenWords += wordLength;
        wordLength = lower = upper = 0;
    };
    const size_t n = text.length();
    for (size_t i = 0; i < n; ++i)
    {
        const wxUniChar c = text[i];
        if (!IsCyrillicLetter(c))
        {
            endWord();
            other += c.GetValue() >= 0x80;
            continue;
        }
        ++letters;
        if ((i > 0 && isLatin(text[i - 1])) || (i + 1 < n && isLatin(text[i + 1])))
            ++mixed;
        if (wordLength++ > 0)
        {
            word = true;
            (IsCyrillicLower(c) ? lower : upper) += 1;
            reading.score += IsCyrillicLower(c) ? 1 : -1;
        }
    }
    endWord();
    reading.cyrillic = word && mixed * 10 <= letters && other * 10 <= letters && unevenWords * 5 <= letters;
    return reading;
}

// The bytes in whichever of KOI8-R and Windows-1251 reads better as Cyrillic text; false when
// neither does.
bool ConvertCyrillic(std::string_view raw, wxString& text)
{
    wxString koi8, windows;
    const CyrillicReading a = Convert(raw, "KOI8-R", koi8) ? ReadCyrillic(koi8) : CyrillicReading();
    const CyrillicReading b = Convert(raw, "WINDOWS-1251", windows) ? ReadCyrillic(windows) : CyrillicReading();
    if (!a.cyrillic && !b.cyrillic)
        return false;
    text = a.cyrillic && (!b.cyrillic || a.score > b.score) ? koi8 : windows;
    return true;
}

bool IsJapaneseCharset(const std::string& charset)
{
    const std::string c = wxString::FromUTF8(charset).Lower().utf8_string();
    for (const char* name : {"2022-jp", "euc-jp", "ujis", "jis", "sjis", "932", "31j"})
        if (c.find(name) != std::string::npos)
            return true;
    return false;
}

// The legacy charsets of the user's language; the Cyrillic ones are judged by the text.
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
        return {"EUC-JP", "SHIFT_JIS"};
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

// Turns the bytes of a text into UTF-8. Valid UTF-8 beyond ASCII is taken first (a charset
// that is declared but wrong often hides it), then the charset the text declares and the
// message's own, when the bytes are valid in them. Without a usable charset the bytes are
// judged by the text each candidate gives: the Japanese charsets when the text or message says
// Japanese, the charsets of the user's language (the Cyrillic ones judged), a Cyrillic, Japanese
// or Chinese reading where the text reads as one, and last Windows' Western charset (Latin-1
// for its five holes).
class TextDecoder
{
public:
    std::string messageCharset;

    wxString Text(std::string_view raw, const char* declared = nullptr) const
    {
        wxString text;
        if (raw.empty())
            return text;
        const bool escapes = raw.find("\x1b$") != std::string_view::npos;
        const bool high = HasHighBytes(raw);
        if (!high && !escapes)
            return wxString::FromUTF8(raw.data(), raw.size());
        if (escapes && Convert(raw, "ISO-2022-JP", text))
            return text;
        if (high && g_utf8_validate(raw.data(), static_cast<gssize>(raw.size()), nullptr))
            return wxString::FromUTF8(raw.data(), raw.size());
        if (declared && *declared && Convert(raw, declared, text))
            return text;
        if (!messageCharset.empty() && Convert(raw, messageCharset.c_str(), text))
            return text;
        if ((declared && IsJapaneseCharset(declared)) || IsJapaneseCharset(messageCharset))
            for (const char* charset : {"EUC-JP", "SHIFT_JIS"})
                if (Convert(raw, charset, text))
                    return text;
        const std::vector<const char*> language = LanguageCharsets();
        const bool cyrillicLanguage = std::any_of(language.begin(), language.end(),
                                                  [](const char* c) { return strcmp(c, "KOI8-R") == 0; });
        if (!cyrillicLanguage)
            for (const char* charset : language)
                if (Convert(raw, charset, text))
                    return text;
        if (ConvertCyrillic(raw, text))
            return text;
        for (const char* charset : {"EUC-JP", "SHIFT_JIS"})
            if (Convert(raw, charset, text) && ReadsAsJapanese(text))
                return text;
        for (const char* charset : {"GB2312", "BIG5"})
            if (Convert(raw, charset, text) && ReadsAsChinese(raw, text))
                return text;
        if (cyrillicLanguage)
            for (const char* charset : language)
                if (Convert(raw, charset, text))
                    return text;
        if (Convert(raw, "WINDOWS-1252", text))
            return text;
        Convert(raw, "ISO-8859-1", text);
        return text;
    }
};

// Undoes an encoded word's B or Q encoding, leniently as for base64 bodies.
std::string DecodeWord(std::string_view text, char encoding)
{
    if (encoding == 'B' || encoding == 'b')
        return DecodeBase64(text);
    std::string out;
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

// A line of a header's parameters that its sender did not indent: "boundary="b"" after a
// "Content-Type: multipart/mixed;".
bool IsParameterLine(std::string_view line)
{
    size_t n = 0;
    while (n < line.size() && line[n] > ' ' && line[n] < 127 && !strchr("()<>@,;:\\\"/[]?=", line[n]))
        ++n;
    return n > 0 && n < line.size() && line[n] == '=';
}

// The boundary a Content-Type header names, empty when it names none.
std::string BoundaryOf(std::string_view header)
{
    const std::string lower = wxString::FromUTF8(header.data(), header.size()).Lower().utf8_string();
    size_t at = lower.find("boundary");
    if (at == std::string::npos || lower.size() != header.size())
        return std::string();
    at = header.find_first_not_of(" \t", at + 8);
    if (at == std::string_view::npos || header[at] != '=')
        return std::string();
    at = header.find_first_not_of(" \t", at + 1);
    if (at == std::string_view::npos)
        return std::string();
    if (header[at] == '"')
    {
        const size_t end = header.find('"', at + 1);
        return end == std::string_view::npos ? std::string() : std::string(header.substr(at + 1, end - at - 1));
    }
    const size_t end = header.find_first_of(" \t\r\n;", at);
    return std::string(header.substr(at, end == std::string_view::npos ? end : end - at));
}

// Of two or more Content-Type headers the one the body is written in is kept: a multipart's
// whose boundary lines the body holds. False when there is none such, and the parser's choice
// stands.
bool KeepTheBodysType(std::string& head, const std::vector<std::pair<size_t, size_t>>& types, std::string_view body)
{
    if (types.size() < 2)
        return false;
    size_t keep = types.size();
    for (size_t i = 0; i < types.size() && keep == types.size(); ++i)
    {
        const std::string boundary = BoundaryOf(std::string_view(head).substr(types[i].first, types[i].second - types[i].first));
        if (!boundary.empty() && body.find("--" + boundary) != std::string_view::npos)
            keep = i;
    }
    if (keep == types.size())
        return false;
    for (size_t i = types.size(); i-- > 0;)
        if (i != keep)
            head.erase(types[i].first, types[i].second - types[i].first);
    return true;
}

// Mends the header block of a damaged message so that the parser keeps all of it: a first header
// line (or one right after the delivery lines) that starts with blanks loses them; a parameter
// line that is not indented joins the header it belongs to; of doubled Content-Type headers the
// body's own is kept; where a line that is no header ends the block without a blank line, one is
// put in front of it, so that the line and everything after it is the body (the whole message,
// when no header comes first). False when the block needs nothing.
bool MendHeaderBlock(std::string_view raw, std::string& mended)
{
    size_t pos = 0;
    int headers = 0;
    bool changed = false;
    bool parameterFollows = false; // the header so far ends in ";"
    std::string_view last;
    std::string head;
    std::vector<std::pair<size_t, size_t>> types; // the Content-Type headers in head
    bool inType = false; // the header being read is a Content-Type
    const auto add = [&](std::string_view text, std::string_view line, bool header) {
        if (header)
        {
            inType = last.size() == 12 && g_ascii_strncasecmp(last.data(), "Content-Type", 12) == 0;
            if (inType)
                types.emplace_back(head.size(), head.size());
        }
        head.append(text);
        if (inType)
            types.back().second = head.size();
        const size_t end = line.find_last_not_of(" \t");
        parameterFollows = end != std::string_view::npos && line[end] == ';';
    };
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
            changed = KeepTheBodysType(head, types, raw.substr(pos)) || changed;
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
                last = trimmed.substr(0, name);
                add(whole.substr(indent), line, true);
                ++headers;
                changed = true;
                continue;
            }
            if (headers > 0)
            {
                add(whole, line, false); // a folded line
                continue;
            }
        }
        else if (const size_t name = HeaderNameLength(line); name > 0)
        {
            last = line.substr(0, name);
            add(whole, line, true);
            ++headers;
            continue;
        }
        else if (headers > 0 && parameterFollows && IsParameterLine(line))
        {
            head += ' ';
            add(whole, line, false);
            changed = true;
            continue;
        }
        // No header: the body starts here.
        KeepTheBodysType(head, types, raw.substr(pos - whole.size()));
        mended = head + (crlf ? "\r\n" : "\n") + std::string(whole) + std::string(raw.substr(pos));
        return true;
    }
    changed = KeepTheBodysType(head, types, std::string_view()) || changed;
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

// The raw display name of a header's first mailbox when it is written "name <address>", its
// quotes taken off; false for a bare address first (its comment is the name the parser gives).
bool RawDisplayName(std::string_view raw, std::string& phrase)
{
    size_t start = 0;
    bool quoted = false;
    int comment = 0;
    for (size_t i = 0; i < raw.size(); ++i)
    {
        const char c = raw[i];
        if (quoted || comment > 0)
        {
            if (c == '\\')
                ++i;
            else if (quoted && c == '"')
                quoted = false;
            else if (!quoted && c == '(')
                ++comment;
            else if (!quoted && c == ')')
                --comment;
        }
        else if (c == '=' && i + 1 < raw.size() && raw[i + 1] == '?')
        {
            // An encoded word is one word, whatever signs its text holds.
            const size_t q1 = raw.find('?', i + 2);
            const size_t q2 = q1 == std::string_view::npos ? q1 : raw.find('?', q1 + 1);
            const size_t end = q2 == std::string_view::npos ? q2 : raw.find("?=", q2 + 1);
            if (end != std::string_view::npos && raw.substr(i, end - i).find_first_of(" \t") == std::string_view::npos)
                i = end + 1;
        }
        else if (c == '"')
            quoted = true;
        else if (c == '(')
            ++comment;
        else if (c == ':')
            start = i + 1; // a group's name
        else if (c == ',' || c == ';')
            return false;
        else if (c == '<')
        {
            phrase.clear();
            for (size_t j = start; j < i; ++j)
            {
                if (raw[j] == '\\' && j + 1 < i)
                    phrase += raw[++j];
                else if (raw[j] != '"')
                    phrase += raw[j];
            }
            return true;
        }
    }
    return false;
}

// The first mailbox of a header as the address parser reads it.
void ReadAddress(const std::string& raw, InternetAddressList* parsed, const TextDecoder& decoder, wxString& name,
                 wxString& address)
{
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

// The first mailbox of a header. Its display name is read by the same decoder as the subject
// (encoded words split over lines joined, missing base64 padding no loss, raw 8-bit text as the
// message's text), and kept when the address is empty ("Mail Delivery System <>"), which the
// address parser refuses.
void ReadMailbox(GMimeMessage* message, const char* header, InternetAddressList* parsed, const TextDecoder& decoder,
                 wxString& name, wxString& address)
{
    const std::string raw = RawHeader(GMIME_OBJECT(message), header);
    ReadAddress(raw, parsed, decoder, name, address);
    if (std::string phrase; RawDisplayName(raw, phrase))
        name = DecodeHeader(phrase, decoder);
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

// A type that is no "type/subtype" of two tokens ("text", "<html>") is plain text (RFC 2045,
// 5.2), where the parser would make it an unknown type or a file.
bool IsBareText(GMimeObject* object)
{
    const char* value = g_mime_object_get_header(object, "Content-Type");
    if (!value)
        return false;
    std::string_view type(value);
    type = type.substr(0, type.find(';'));
    const size_t first = type.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return true;
    type = type.substr(first, type.find_last_not_of(" \t\r\n") + 1 - first);
    const auto token = [](std::string_view t) {
        for (char c : t)
            if (c <= ' ' || c >= 127 || strchr("()<>@,;:\\\"/[]?=", c))
                return false;
        return !t.empty();
    };
    const size_t slash = type.find('/');
    return slash == std::string_view::npos || !token(type.substr(0, slash)) || !token(type.substr(slash + 1));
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

// An HTML page without a word or a picture in its body.
bool ShowsNothing(const wxString& html)
{
    wxString page = html.Lower();
    for (const char* element : {"head", "style", "script", "title"})
    {
        const wxString open = wxString("<") + element, close = wxString("</") + element + ">";
        for (size_t at; (at = page.find(open)) != wxString::npos;)
        {
            const size_t end = page.find(close, at);
            page.erase(at, end == wxString::npos ? wxString::npos : end + close.length() - at);
        }
    }
    if (page.Contains("<img") || page.Contains("<svg") || page.Contains("<object") || page.Contains("<iframe"))
        return false;
    page.Replace("&nbsp;", " ");
    page.Replace("&#160;", " ");
    bool inTag = false;
    for (wxUniChar c : page)
    {
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
        else if (!inTag && c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != 0xa0)
            return false;
    }
    return true;
}

// A Date header as the date parser reads it, mended where real mail writes it otherwise: a
// year of three digits is counted from 1900 (RFC 5322, 4.3) and "AM" or "PM" after the time
// goes into its hour. False when it needs nothing.
bool MendDate(std::string& date)
{
    std::vector<std::string> words;
    for (size_t pos = 0; pos < date.size();)
    {
        const size_t start = date.find_first_not_of(" \t\r\n,", pos);
        if (start == std::string::npos)
            break;
        const size_t end = std::min(date.find_first_of(" \t\r\n,", start), date.size());
        words.emplace_back(date.substr(start, end - start));
        pos = end;
    }
    bool changed = false;
    const auto digits = [](const std::string& w) {
        return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    for (size_t i = 0; i < words.size(); ++i)
    {
        std::string& w = words[i];
        if (w.size() == 3 && digits(w))
        {
            w = std::to_string(1900 + std::stoi(w));
            changed = true;
            continue;
        }
        const size_t colon = w.find(':');
        if (colon == std::string::npos || colon == 0 || colon > 2 || !digits(w.substr(0, colon)))
            continue;
        // "1:30PM" or "1:30 PM".
        std::string half;
        size_t suffix = w.size() >= 2 ? w.size() - 2 : 0;
        if (suffix > colon && (g_ascii_strcasecmp(w.c_str() + suffix, "am") == 0 ||
                               g_ascii_strcasecmp(w.c_str() + suffix, "pm") == 0))
        {
            half = w.substr(suffix);
            w.erase(suffix);
        }
        else if (i + 1 < words.size() && (g_ascii_strcasecmp(words[i + 1].c_str(), "am") == 0 ||
                                          g_ascii_strcasecmp(words[i + 1].c_str(), "pm") == 0))
        {
            half = words[i + 1];
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
        if (half.empty())
            continue;
        int hour = std::stoi(w.substr(0, colon));
        if (hour < 1 || hour > 12)
            continue;
        hour = hour % 12 + (g_ascii_tolower(half[0]) == 'p' ? 12 : 0);
        w = (hour < 10 ? "0" : "") + std::to_string(hour) + w.substr(colon);
        changed = true;
    }
    if (!changed)
        return false;
    date.clear();
    for (const std::string& w : words)
        date += (date.empty() ? "" : " ") + w;
    return true;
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
        // An empty body part is no file a person sent, also when its mail program named it; an
        // empty file sent as such is.
        const bool inlineText = !g_mime_part_is_attachment(part) && type &&
                                (g_mime_content_type_is_type(type, "text", "plain") ||
                                 g_mime_content_type_is_type(type, "text", "html") || IsBareText(object));
        if ((ownName.empty() || inlineText) && IsBlank(item.data))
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
    std::string date = RawHeader(GMIME_OBJECT(message.get()), "Date");
    GDateTime* parsed = nullptr;
    if (MendDate(date))
        parsed = g_mime_utils_header_decode_date(date.c_str()); // ours to free
    if (GDateTime* when = parsed ? parsed : g_mime_message_get_date(message.get()))
    {
        const gint64 seconds = g_date_time_to_unix(when);
        // Before 1970 or after 9999 is no date a mail was sent on.
        if (seconds > 0 && seconds < 253402300800LL)
            mail.date = wxDateTime(static_cast<time_t>(seconds));
    }
    if (parsed)
        g_date_time_unref(parsed);
    Reader(mail, decoder).Walk(body, 0);
    // An HTML alternative that shows nothing is no body beside a text that says something.
    const bool blankHtml = !mail.html.empty() && mail.text.find_first_not_of(" \t\r\n") != wxString::npos && ShowsNothing(mail.html);
    // The pictures and files of an HTML body that is not kept stay reachable as attachments.
    if (!mail.html.empty() && (blankHtml || KeptHtmlBody(mail.text, mail.html).empty()))
    {
        mail.html.clear();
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
