#pragma once
// Mail addresses as people write them ("Name <address>"), mailto links and the text form of
// URL components. All functions are pure.
#include <map>
#include <wx/string.h>

// "Jo Doe <jo@x.org>" gives the name "Jo Doe" and the address "jo@x.org"; a text without
// " <...>" gives itself for both. Either out-parameter may be null.
void SplitNameAndAddress(const wxString& text, wxString* name, wxString* address);

// The name part of SplitNameAndAddress.
wxString GetEmailDisplayName(const wxString& text);

// "First Last <address>", "First <address>", "Last <address>" or the bare address.
wxString FormatEmailAddress(const wxString& address, const wxString& firstName, const wxString& lastName);

// The first address found anywhere in the text, e.g. "jo@x.org" in "Jo Doe <jo@x.org>":
// word characters (letters, digits, "_"; the same in every locale) with single "-", "+" or
// "." between them, "@", then words with single "-" or "." between them and at least one ".".
// Empty when there is none, or when the text holds a control character other than a tab (a
// line break could smuggle in a further mail header). Callers that send to an address take it
// from here rather than the whole text.
wxString FindEmailAddress(const wxString& text);

// True when FindEmailAddress finds an address in the text.
bool IsValidEmailAddress(const wxString& text);

// Reads "receiver", "subject" and "body_text" from a "mailto:" link (scheme in any case) into
// fields; entries the link does not give are left as they were. Only %-escapes are decoded
// ("+" stays "+", as mailto links mean it). A receiver or subject holding control characters
// (an escaped CR or LF could add mail headers) is not taken.
void ParseMailtoUrl(const wxString& url, std::map<wxString, wxString>& fields);

// Decodes "+" as a blank, "%%" as "%" and "%hh" as a byte; runs of bytes are read as UTF-8,
// or as Latin-1 when they are not valid UTF-8. An escape without two hex digits stays as it is.
wxString UrlDecode(const wxString& text);

// Encodes the UTF-8 bytes of the text: ASCII letters and digits as they are, a blank as "+",
// every other byte as "%hh" (lower-case hex).
wxString UrlEncode(const wxString& text);
