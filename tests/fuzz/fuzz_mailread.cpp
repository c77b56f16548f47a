// Feeds arbitrary bytes to the mail reader as a received message. Each makes a mail, and every
// name it gives back must be one safe file-name component; the sanitizers report the rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <sanitizer/lsan_interface.h>

#include "email/mailread.h"

namespace {

void CheckName(const wxString& name)
{
    if (name.empty() || name.StartsWith(".") || name.Contains("/") || name.Contains("\\") ||
        name.utf8_str().length() > 200)
        std::abort(); // a name that could leave its folder or hide itself
}

} // namespace

// GMime's set-up once, before the first input: its type table lives as long as the process, and
// the entries that the reader's own types replace there are not freed.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    __lsan::ScopedDisabler keep;
    return MailKitInit() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReceivedMail mail;
    // Nothing received is dropped: whatever the bytes, they make a mail.
    if (!ReadMail(reinterpret_cast<const char*>(data), size, "uid", mail))
        std::abort();
    (void)FormatMailbox(mail.senderName, mail.senderAddress);
    (void)KeptHtmlBody(mail.text, mail.html);
    if (!mail.date.IsValid())
        std::abort();
    for (const MailPart& part : mail.attachments)
        CheckName(part.fileName);
    for (const MailPart& part : mail.related)
        CheckName(part.fileName);
    return 0;
}
