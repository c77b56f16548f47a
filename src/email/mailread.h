#pragma once
// What a received message becomes: the parts of it the program stores, read with GMime.
// Texts come out in UTF-8 whatever the message's charsets; names are one safe file-name
// component; nothing of the message ever reaches a path.
#include <string>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

// Both move without copying their bytes, also when a vector of them grows (wxString has no move
// of its own, so the defaulted moves are declared noexcept; a name copied on a move that fails to
// allocate ends the program, as running out of memory does anyway).
struct MailPart
{
    MailPart() = default;
    MailPart(const wxString& name, const wxString& id, std::string bytes)
        : fileName(name), contentId(id), data(std::move(bytes))
    {
    }
    MailPart(const MailPart&) = default;
    MailPart& operator=(const MailPart&) = default;
    MailPart(MailPart&&) noexcept = default;
    MailPart& operator=(MailPart&&) noexcept = default;

    wxString fileName;
    wxString contentId; // related items only, without "<>"
    std::string data;
};

struct ReceivedMail
{
    ReceivedMail() = default;
    ReceivedMail(const ReceivedMail&) = default;
    ReceivedMail& operator=(const ReceivedMail&) = default;
    ReceivedMail(ReceivedMail&&) noexcept = default;
    ReceivedMail& operator=(ReceivedMail&&) noexcept = default;

    wxString uid; // the UIDL it was fetched by
    wxString senderName, senderAddress;
    wxString toName, toAddress; // the first To receiver
    wxString subject;
    wxString text, html;
    wxDateTime date; // local time; the time of receipt when the message has no usable date
    std::vector<MailPart> attachments;
    std::vector<MailPart> related;
};

// Reads a whole message. A message the parser cannot read whole still gives what it can: the
// headers it finds and the rest as its text. False only when GMime cannot be loaded (or the
// file cannot be read).
bool ReadMail(const char* data, size_t size, const wxString& uid, ReceivedMail& mail);
// The same from a spooled file.
bool ReadMailFile(const wxString& path, const wxString& uid, ReceivedMail& mail);

// "name <address>", or the bare address without a name, or the bare name without an address.
wxString FormatMailbox(const wxString& name, const wxString& address);
// With a plain-text body, an HTML body is kept only when it is a whole page (an html tag or
// the HTML doctype, any letter case); without one it is always kept.
wxString KeptHtmlBody(const wxString& text, const wxString& html);

// Loads and sets GMime up once (reading and building mail both need it); false when the
// library cannot be loaded.
bool MailKitInit();
// GMime's global clean-up, once at exit after every thread that reads mail has ended.
void MailReaderShutdown();
