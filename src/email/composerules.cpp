#include "email/composerules.h"

#include "app/textconv.h"
#include "app/texts.h"
#include "app/textwrap.h"
#include "email/emailsend.h"

namespace {

// The row's text, or the text of its HTML when it has only that.
wxString SourceText(const wxString& text, const wxString& html)
{
    return text.empty() && !html.empty() ? HtmlToPlainText(html) : text;
}

} // namespace

wxString MakeReplyText(const wxString& text)
{
    return TextOf("EMAIL_REPLY_INTRO") + WrapTextWithPrefix(text, 72, "> ");
}

wxString MakeForwardText(const wxString& text)
{
    return TextOf("EMAIL_FORWARD_INTRO") + text;
}

void ApplyReply(const std::optional<MailContent>& source, ComposeFields& fields)
{
    if (!source)
        return;
    fields.receiver = source->sender;
    fields.subject = "Re: " + source->subject;
    fields.body = MakeReplyText(SourceText(source->text, source->html));
}

void ApplyForward(const std::optional<MailContent>& source, ComposeFields& fields)
{
    if (!source)
        return;
    fields.subject = "Fw: " + source->subject;
    fields.body = MakeForwardText(SourceText(source->text, source->html));
}

bool SendSucceeded(int status, int errorCode, int sentCount, int failedCount, int total)
{
    return status == EMAIL_THREAD_DONE && errorCode == SEND_ERROR_NONE && failedCount == 0 && sentCount == total;
}

wxString SendResultMessage(int status, int errorCode, int sentCount, int failedCount, int total)
{
    if (SendSucceeded(status, errorCode, sentCount, failedCount, total))
        return wxString();
    wxString message = TextOf("EMAIL_SEND_ERROR_PREFIX") + "\n\n";
    if (sentCount > 0 && sentCount < total)
        return message + wxString::Format(TextOf("EMAIL_SEND_NUMBER_OF_SUCCEEDED"), sentCount) + "\n" +
               wxString::Format(TextOf("EMAIL_SEND_NUMBER_OF_FAILED"), total - sentCount) + "\n\n";
    const char* key = "EMAIL_SEND_ERROR_GENERIC";
    switch (errorCode)
    {
    case SEND_ERROR_RECEIVERS: key = "EMAIL_SEND_ERROR_RECEIPIENTS"; break;
    case SEND_ERROR_SENDER: key = "EMAIL_SEND_ERROR_FROM"; break;
    case SEND_ERROR_LOGIN: key = "EMAIL_SEND_ERROR_LOGIN"; break;
    case SEND_ERROR_SERVER: key = "EMAIL_SEND_ERROR_SERVER"; break;
    case SEND_ERROR_TLS: key = "EMAIL_SEND_ERROR_SSL"; break;
    default: break;
    }
    return message + TextOf(key);
}
