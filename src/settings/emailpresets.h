#pragma once
// The built-in mail providers: server settings that fill the E-mail page from the user's address
// or from the provider menu. Every row uses TLS: 995 and 465 with SSL, 587 with StartTLS.
#include <wx/string.h>

struct EmailProviderPreset
{
    const wchar_t* displayName; // null ends the table
    const char* suffix;         // "@domain", or "###", which never ends a real address
    const char* pop3Host;
    int pop3Port;
    bool pop3Ssl;
    bool pop3StartTls;
    const char* smtpHost;
    int smtpPort;
    bool smtpSsl;
    bool smtpStartTls;
};

extern const EmailProviderPreset gEmailPresets[];

// The rows before the end row.
int CountEmailPresets(const EmailProviderPreset* table = gEmailPresets);

// The first row whose suffix ends the address, whatever the case of either; -1 when none does
// or the address is empty.
int FindEmailPreset(const wxString& address, const EmailProviderPreset* table = gEmailPresets);

// SSL and StartTLS of one server are never both ticked: ticking one unticks the other.
struct TlsChoice
{
    bool ssl = false;
    bool startTls = false;
};
// The state after the user set the SSL box (sslBox) or the StartTLS box to ticked.
TlsChoice AfterTlsClick(TlsChoice current, bool sslBox, bool ticked);
