#pragma once
// What the composer starts with and what a send run tells the user, as pure functions.
#include <optional>

#include <wx/string.h>

#include "data/mailqueries.h"

struct ComposeFields
{
    wxString sender, receiver, subject, body;
};

// The source text re-wrapped to 72 characters, each line quoted with "> ", under the intro.
wxString MakeReplyText(const wxString& text);
// The source text unchanged under the intro.
wxString MakeForwardText(const wxString& text);
// A reply to the stored e-mail: to its sender, "Re: " before its subject, its text quoted. The
// sender stays the account's: the source's receiver may be a list, or someone else when the
// account was only copied in. A source that could not be read changes nothing.
void ApplyReply(const std::optional<MailContent>& source, ComposeFields& fields);
// A forward of the stored e-mail: "Fw: " before its subject, its text under the intro; receiver
// and sender stay. A source that could not be read changes nothing.
void ApplyForward(const std::optional<MailContent>& source, ComposeFields& fields);

// Whether a send run went through cleanly: done, no error, nothing failed, everything sent.
bool SendSucceeded(int status, int errorCode, int sentCount, int failedCount, int total);
// What the user is told after a run that did not succeed (empty after one that did).
wxString SendResultMessage(int status, int errorCode, int sentCount, int failedCount, int total);
