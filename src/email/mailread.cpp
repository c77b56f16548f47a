#include "email/mailread.h"

#include <memory>
#include <mutex>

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
    gInitDone = true;
    return true;
}

namespace {

wxString FromUtf8(const char* text)
{
    return text ? wxString::FromUTF8(text) : wxString();
}

template <typename T>
struct Unref
{
    void operator()(T* p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, Unref<T>>;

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

// Text in the part's charset as UTF-8; bytes that are no valid text in it are read as the
// usual 8-bit charsets would read them.
wxString DecodedText(GMimePart* part)
{
    const std::string raw = DecodedContent(part);
    const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    if (charset && *charset)
    {
        gsize written = 0;
        gchar* utf8 = g_convert(raw.data(), static_cast<gssize>(raw.size()), "UTF-8",
                                g_mime_charset_iconv_name(charset), nullptr, &written, nullptr);
        if (utf8)
        {
            wxString text = wxString::FromUTF8(utf8, written);
            g_free(utf8);
            if (!text.empty() || raw.empty())
                return text;
        }
    }
    if (g_utf8_validate(raw.data(), static_cast<gssize>(raw.size()), nullptr))
        return wxString::FromUTF8(raw.data(), raw.size());
    char* utf8 = g_mime_utils_decode_8bit(nullptr, raw.data(), raw.size());
    wxString text = FromUtf8(utf8);
    g_free(utf8);
    return text;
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

class Reader
{
public:
    explicit Reader(ReceivedMail& mail) : m_mail(mail) {}

    void Walk(GMimeObject* object, int depth)
    {
        if (!object || depth > kMaxDepth)
            return;
        if (GMIME_IS_MULTIPART(object))
        {
            GMimeMultipart* multi = GMIME_MULTIPART(object);
            const int n = g_mime_multipart_get_count(multi);
            GMimeObject* root = RelatedRoot(object);
            if (root)
                Walk(root, depth + 1);
            for (int i = 0; i < n; ++i)
            {
                GMimeObject* child = g_mime_multipart_get_part(multi, i);
                if (child == root)
                    continue;
                if (root && GMIME_IS_PART(child))
                    AddRelated(GMIME_PART(child));
                else
                    Walk(child, depth + 1);
            }
            return;
        }
        if (GMIME_IS_MESSAGE_PART(object))
        {
            AddMessage(object);
            return;
        }
        if (!GMIME_IS_PART(object))
            return;
        GMimePart* part = GMIME_PART(object);
        GMimeContentType* type = g_mime_object_get_content_type(object);
        if (!g_mime_part_is_attachment(part) && type)
        {
            if (g_mime_content_type_is_type(type, "text", "plain") && m_mail.text.empty())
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
        item.fileName = SafeFileNameComponent(FromUtf8(g_mime_part_get_filename(part)), FallbackName(object));
        item.data = DecodedContent(part);
        m_mail.attachments.push_back(std::move(item));
    }

private:
    void AddRelated(GMimePart* part)
    {
        MailPart item;
        item.fileName = SafeFileNameComponent(FromUtf8(g_mime_part_get_filename(part)), FallbackName(GMIME_OBJECT(part)));
        item.contentId = StripAngles(FromUtf8(g_mime_object_get_content_id(GMIME_OBJECT(part))));
        item.data = DecodedContent(part);
        m_mail.related.push_back(std::move(item));
    }

    void AddMessage(GMimeObject* object)
    {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        wxString name = FromUtf8(g_mime_object_get_content_disposition_parameter(object, "filename"));
        if (name.empty())
            name = FromUtf8(g_mime_object_get_content_type_parameter(object, "name"));
        if (name.empty() && inner)
            name = FromUtf8(g_mime_message_get_subject(inner));
        name = SafeFileNameComponent(name, "message");
        if (!name.Lower().EndsWith(".eml"))
            name += ".eml";
        MailPart item;
        item.fileName = SafeFileNameComponent(name, "message.eml");
        if (inner)
        {
            GPtr<GMimeStream> mem(g_mime_stream_mem_new());
            g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, mem.get());
            item.data = StreamBytes(mem.get());
        }
        m_mail.attachments.push_back(std::move(item));
    }

    ReceivedMail& m_mail;
};

bool ReadFromStream(GMimeStream* stream, const wxString& uid, ReceivedMail& mail)
{
    mail = ReceivedMail();
    mail.uid = uid;
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream));
    GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message)
        return false;
    FirstMailbox(g_mime_message_get_from(message.get()), mail.senderName, mail.senderAddress);
    FirstMailbox(g_mime_message_get_to(message.get()), mail.toName, mail.toAddress);
    mail.subject = FromUtf8(g_mime_message_get_subject(message.get()));
    mail.date = wxDateTime::Now();
    if (GDateTime* date = g_mime_message_get_date(message.get()))
    {
        const gint64 seconds = g_date_time_to_unix(date);
        // Before 1970 or after 9999 is no date a mail was sent on.
        if (seconds > 0 && seconds < 253402300800LL)
            mail.date = wxDateTime(static_cast<time_t>(seconds));
    }
    Reader(mail).Walk(g_mime_message_get_mime_part(message.get()), 0);
    return true;
}

} // namespace

bool ReadMail(const char* data, size_t size, const wxString& uid, ReceivedMail& mail)
{
    if (!MailKitInit())
        return false;
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(data, size));
    return ReadFromStream(stream.get(), uid, mail);
}

bool ReadMailFile(const wxString& path, const wxString& uid, ReceivedMail& mail)
{
    if (!MailKitInit())
        return false;
    GPtr<GMimeStream> stream(g_mime_stream_file_open(path.utf8_str(), "rb", nullptr));
    if (!stream)
        return false;
    return ReadFromStream(stream.get(), uid, mail);
}

wxString FormatMailbox(const wxString& name, const wxString& address)
{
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
