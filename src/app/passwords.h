#pragma once
// The mail passwords in the system's password store, filed per product variant as
// "<product code>/<name>": "email_pop3_password", "email_smtp_password", and the older
// "email_password" that held one password for both servers. The application object's
// Get/Set...Password operations are built on these.
#include <functional>

#include <wx/string.h>

class wxConfigBase;
class wxWindow;

wxString MakeCredentialTarget(const wxString& prefix, const wxString& name);

// False when the store could not be read (no store, locked, refused); password is then empty
// and must not be used. Not stored, or stored empty: true with an empty password.
bool ReadCredential(const wxString& prefix, const wxString& name, wxString& password);
// True when the store accepted it (UTF-8 both ways).
bool WriteCredential(const wxString& prefix, const wxString& name, const wxString& password);

// The POP3 (or SMTP) password of the product, falling back to the older shared password when
// it is empty; false as ReadCredential.
bool ReadMailPassword(const wxString& productCode, bool smtp, wxString& password);

// Moves the password of older versions into the store, in two halves. The ini key
// "/email_password" is written as the POP3 and SMTP passwords and removed only when the store
// took both; the store is asked only when the file holds a password, and not again for SMTP
// once it refused POP3 (each refusal may have been the user's answer to a prompt). True when
// the key was removed (the caller writes the file out at once, so the plaintext does not
// linger).
bool MoveIniPassword(wxConfigBase* config, const wxString& productCode);
// Both halves on a worker thread, for the start-up once the window shows: a locked or missing
// keyring makes the system prompt the user, which must hold up neither the start-up nor the
// window. When the file holds a password and the store would prompt, the user is first told
// what the prompt is for. Once the store took it, stored runs on the GUI thread with the
// password that was moved (the caller removes it from the file, if it is still the same, and
// writes the file). The start-up asks once: a refusal leaves the file as it is until the next
// start. The stored older password moves only while the store needs no prompt. False when
// nothing was started.
bool MoveOldPasswordsInBackground(const wxString& iniPassword, const wxString& productCode,
                                  std::function<void(const wxString& moved)> stored);
// The stored "email_password" fills empty POP3 and SMTP passwords and is then blanked. Always a
// round trip to the store, so start-up leaves it until the window shows; until then
// ReadMailPassword falls back to it anyway.
void MoveStoredOldPassword(const wxString& productCode);

// Tells the user that a password could not be saved in the password store.
void TellPasswordNotStored(wxWindow* parent);
