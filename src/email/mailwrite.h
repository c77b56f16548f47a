#pragma once
// What an outgoing mail becomes on the wire, built with GMime: Date, Message-ID and
// MIME-Version beside the given headers; names and subject RFC 2047 encoded, attachment names
// RFC 2231; the plain text alone, or with the HTML as its alternative, inside multipart/mixed
// when there are attachments; CRLF line ends throughout.
#include <string>
#include <vector>

#include <wx/string.h>

#include "email/mailread.h"

struct MailAddress
{
    wxString name; // may be empty
    wxString address;
};

struct OutgoingMail
{
    MailAddress from;
    std::vector<MailAddress> to;
    wxString subject;
    wxString text;
    wxString html; // empty: plain text only
    wxString mailer; // X-Mailer
    std::vector<MailPart> attachments;
};

// The whole message. Names and addresses go to GMime as structured values; a line break in
// the subject or the mailer becomes a blank (the caller refuses names and addresses holding one).
// Empty when GMime cannot be loaded.
std::string BuildMail(const OutgoingMail& mail);
