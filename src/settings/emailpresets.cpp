/*
 * Holds the provider table and the rules that work on it without touching any window. The table
 * ends at the row with a null displayName, and both the count and the search walk it up to there,
 * so a table handed in by a caller needs that end row too. The TLS rule is separate from the
 * table: it takes the state of one server's two boxes and hands back the state after a click.
 */
#include "settings/emailpresets.h"

// Hosts as the providers publish them for mail programs; rows without a domain of their own
// ("###") are reached through the provider menu only.
const EmailProviderPreset gEmailPresets[] = {
    {L"1 und 1", "###", "pop.1und1.de", 995, true, false, "smtp.1und1.de", 465, true, false},
    {L"Alice DSL", "@alice-dsl.net", "pop3.alice-dsl.net", 995, true, false, "smtp.alice-dsl.net", 465, true, false},
    {L"Arcor", "@arcor.de", "pop3.arcor.de", 995, true, false, "mail.arcor.de", 465, true, false},
    {L"GMail", "@gmail.com", "pop.gmail.com", 995, true, false, "smtp.gmail.com", 465, true, false},
    {L"GMX.NET", "@gmx.net", "pop.gmx.net", 995, true, false, "mail.gmx.net", 465, true, false},
    {L"GMX.DE", "@gmx.de", "pop.gmx.net", 995, true, false, "mail.gmx.net", 465, true, false},
    {L"Hotmail.de", "@hotmail.de", "outlook.office365.com", 995, true, false, "smtp-mail.outlook.com", 587, false, true},
    {L"Hotmail.com", "@hotmail.com", "outlook.office365.com", 995, true, false, "smtp-mail.outlook.com", 587, false,
     true},
    {L"Kabel BW", "@kabelbw.de", "pop3.kabelbw.de", 995, true, false, "smtp.kabelbw.de", 465, true, false},
    {L"Kabel Deutschland", "@kabelmail.de", "pop3.kabelmail.de", 995, true, false, "smtp.kabelmail.de", 465, true,
     false},
    {L"mail.de", "@mail.de", "pop.mail.de", 995, true, false, "smtp.mail.de", 587, false, true},
    {L"Netcologne", "@netcologne.de", "pop3.netcologne.de", 995, true, false, "smtp.netcologne.de", 587, false, true},
    {L"O2 Online", "@o2online.de", "pop3.o2online.de", 995, true, false, "mail.o2online.de", 587, false, true},
    {L"Outlook.com", "@outlook.com", "outlook.office365.com", 995, true, false, "smtp-mail.outlook.com", 587, false,
     true},
    {L"Strato", "###", "pop3.strato.de", 995, true, false, "smtp.strato.de", 465, true, false},
    {L"T-Online", "@t-online.de", "securepop.t-online.de", 995, true, false, "securesmtp.t-online.de", 465, true,
     false},
    {L"Unitymedia", "@unitybox.de", "pop3.unitybox.de", 995, true, false, "smtp.unitybox.de", 465, true, false},
    {L"Vodafone DSL", "@vodafone.de", "pop.vodafonemail.de", 995, true, false, "smtp.vodafonemail.de", 587, false,
     true},
    {L"Web.de", "@web.de", "pop3.web.de", 995, true, false, "smtp.web.de", 587, false, true},
    {L"webmail.de", "@webmail.de", "pop.webmail.de", 995, true, false, "smtp.webmail.de", 465, true, false},
    {L"Yahoo! Mail (D)", "@yahoo.de", "pop.mail.yahoo.com", 995, true, false, "smtp.mail.yahoo.com", 465, true, false},
    {nullptr, "", "", 0, false, false, "", 0, false, false},
};

int CountEmailPresets(const EmailProviderPreset* table)
{
    // Ends as the index of the end row, so valid rows are 0 to n - 1; a table with just the end
    // row gives 0.
    int n = 0;
    while (table[n].displayName)
        ++n;
    return n;
}

int FindEmailPreset(const wxString& address, const EmailProviderPreset* table)
{
    if (address.empty())
        return -1;
    const wxString lower = address.Lower();
    for (int i = 0; table[i].displayName; ++i)
    {
        const wxString suffix = wxString::FromUTF8(table[i].suffix).Lower();
        // "###" marks a provider without a domain of its own: no address may pick it.
        if (suffix.StartsWith("@") && lower.EndsWith(suffix))
            return i;
    }
    return -1;
}

// current is a copy, so the caller must store the result. With SSL on, ticking StartTLS turns
// {true, false} into {false, true}.
TlsChoice AfterTlsClick(TlsChoice current, bool sslBox, bool ticked)
{
    if (sslBox)
    {
        // Unticking leaves the other box as it is, so both can end up off.
        current.ssl = ticked;
        if (ticked)
            current.startTls = false;
    }
    else
    {
        current.startTls = ticked;
        if (ticked)
            current.ssl = false;
    }
    return current;
}
