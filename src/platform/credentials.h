#pragma once
// The user's password store (the Secret Service: GNOME Keyring, KWallet...), reached through
// libsecret. Secrets are filed by a target name. Tests put a store of their own in place to
// drive the refusals.
#include <string>

namespace platform {

enum class CredentialRead
{
    Found,       // secret holds the stored text (possibly empty)
    NotFound,    // nothing stored under that name
    Unavailable, // no password store, a locked one, or another failure: the secret is unknown
};

// Whether the store can be used without the user: a locked or missing keyring makes the
// system put up its own prompt (unlock, or choose a password for a new keyring) at the first
// read or write, and the call waits for the answer.
enum class CredentialStoreState
{
    Ready,       // the default keyring is there and unlocked
    NeedsPrompt, // a call would wait for the system's prompt
    Absent,      // no password store at all: calls fail at once
};

class CredentialStore
{
public:
    virtual ~CredentialStore() = default;
    // Asked without any prompt and with a short timeout; why names what is missing. A store
    // that never prompts is always ready.
    virtual CredentialStoreState GetState(std::string* why = nullptr)
    {
        (void)why;
        return CredentialStoreState::Ready;
    }
    virtual CredentialRead Read(const std::string& target, std::string& secret) = 0;
    // Creates or replaces the secret; true when the store accepted it.
    virtual bool Write(const std::string& target, const std::string& secret) = 0;
    // Why the last call failed (for the log; never holds a secret).
    virtual std::string LastError() const { return std::string(); }
};

// The store in use: libsecret unless a test has put its own in place. Thread-safe.
CredentialStore& GetCredentialStore();
// Replaces the store (null restores libsecret); the caller keeps ownership.
void SetCredentialStore(CredentialStore* store);

} // namespace platform
