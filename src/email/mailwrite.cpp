/*
 * Turns an OutgoingMail into the finished bytes of one message. BuildMail fills the headers, then
 * builds the body from the inside out: the plain text part, wrapped with the HTML part when there
 * is one, and that wrapped again with the attachments. Each part or container is made with one
 * reference, held in a plain pointer, which is given up as soon as the object around it has taken
 * its own. Texts get CRLF line ends before they enter a part, and the writer is told to use the
 * same for the lines it adds.
 */
#include "email/mailwrite.h"

#include <memory>

#include "email/gmimeapi.h"

namespace {

std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// A header value on one line.
std::string OneLine(const wxString& text)
{
    wxString line = text;
    // The pair goes first, so that a CRLF becomes one blank and not two.
    line.Replace("\r\n", " ");
    line.Replace("\r", " ");
    line.Replace("\n", " ");
    return Utf8(line);
}

// Text with CRLF line ends, whatever it had.
std::string CrlfText(const wxString& text)
{
    wxString t = text;
    // All line ends are first brought down to a lone LF. Replacing "\n" straight away would turn a
    // "\r\n" already there into "\r\r\n".
    t.Replace("\r\n", "\n");
    t.Replace("\r", "\n");
    t.Replace("\n", "\r\n");
    return Utf8(t);
}

GMimeObject* TextPart(const char* subtype, const wxString& text)
{
    GMimeTextPart* part = g_mime_text_part_new_with_subtype(subtype);
    g_mime_text_part_set_text(part, CrlfText(text).c_str());
    // The encoding is chosen by looking at the content, so this must follow the setting of the
    // text. The constraint asks for an encoding whose output is plain 7-bit.
    g_mime_part_set_content_encoding(
        GMIME_PART(part), g_mime_part_get_best_content_encoding(GMIME_PART(part), GMIME_ENCODING_CONSTRAINT_7BIT));
    return GMIME_OBJECT(part);
}

GMimeObject* AttachmentPart(const MailPart& attachment)
{
    GMimePart* part = g_mime_part_new_with_type("application", "octet-stream");
    g_mime_part_set_filename(part, Utf8(attachment.fileName).c_str());
    // The memory stream takes a copy of the bytes, and the part holds its own reference to the
    // content, so both local pointers may let go at the end.
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(attachment.data.data(), attachment.data.size()));
    // DEFAULT says that the bytes in the stream are not encoded yet; BASE64 below is how they get
    // written.
    GPtr<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, content.get());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    return GMIME_OBJECT(part);
}

void AddMailbox(GMimeMessage* message, GMimeAddressType type, const MailAddress& mailbox)
{
    const std::string name = OneLine(mailbox.name);
    g_mime_message_add_mailbox(message, type, name.empty() ? nullptr : name.c_str(), OneLine(mailbox.address).c_str());
}

} // namespace

std::string BuildMail(const OutgoingMail& mail)
{
    if (!MailKitInit())
        return std::string();
    GPtr<GMimeMessage> message(g_mime_message_new(TRUE));
    GMimeObject* headers = GMIME_OBJECT(message.get());

    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(message.get(), now);
    g_date_time_unref(now);
    AddMailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, mail.from);
    for (const MailAddress& to : mail.to)
        AddMailbox(message.get(), GMIME_ADDRESS_TYPE_TO, to);
    g_mime_message_set_subject(message.get(), OneLine(mail.subject).c_str(), "utf-8");
    const std::string address = OneLine(mail.from.address);
    const size_t at = address.rfind('@');
    char* id = g_mime_utils_generate_message_id(at == std::string::npos ? "localhost" : address.c_str() + at + 1);
    g_mime_message_set_message_id(message.get(), id);
    g_free(id);
    g_mime_object_set_header(headers, "MIME-Version", "1.0", nullptr);
    if (!mail.mailer.empty())
        g_mime_object_set_header(headers, "X-Mailer", OneLine(mail.mailer).c_str(), "utf-8");

    // From here on body holds the one owned reference to the outermost part so far; each wrapping
    // step passes it on.
    GMimeObject* body = TextPart("plain", mail.text);
    if (!mail.html.empty())
    {
        GMimeMultipart* alternative = g_mime_multipart_new_with_subtype("alternative");
        g_mime_multipart_add(alternative, body);
        g_object_unref(body);
        GMimeObject* html = TextPart("html", mail.html);
        g_mime_multipart_add(alternative, html);
        g_object_unref(html);
        body = GMIME_OBJECT(alternative);
    }
    if (!mail.attachments.empty())
    {
        GMimeMultipart* mixed = g_mime_multipart_new_with_subtype("mixed");
        g_mime_multipart_add(mixed, body);
        g_object_unref(body);
        for (const MailPart& attachment : mail.attachments)
        {
            GMimeObject* part = AttachmentPart(attachment);
            g_mime_multipart_add(mixed, part);
            g_object_unref(part);
        }
        body = GMIME_OBJECT(mixed);
    }
    g_mime_message_set_mime_part(message.get(), body);
    g_object_unref(body);

    GMimeFormatOptions* options = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    GPtr<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(headers, options, out.get());
    g_mime_format_options_free(options);
    // The array belongs to the stream, so its bytes are copied out before the stream is released.
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return bytes ? std::string(reinterpret_cast<const char*>(bytes->data), bytes->len) : std::string();
}
