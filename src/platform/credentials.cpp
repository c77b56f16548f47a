#include "platform/credentials.h"

#include <atomic>
#include <mutex>

#include <libsecret/secret.h>

#include "platform/systemlibrary.h"

namespace platform {

namespace {

// libsecret, loaded with the first password read or written.
struct Secret
{
    decltype(&secret_password_lookup_sync) lookup = nullptr;
    decltype(&secret_password_store_sync) store = nullptr;
    decltype(&secret_password_free) free = nullptr;
};

// The functions, or null when the library cannot be loaded. Any thread, once.
const Secret* LoadSecret()
{
    return LoadFunctionTable<Secret>("libsecret-1.so.0", [](void* library, Secret& api) {
        return FindFunction(library, "secret_password_lookup_sync", api.lookup) &&
               FindFunction(library, "secret_password_store_sync", api.store) &&
               FindFunction(library, "secret_password_free", api.free);
    });
}

constexpr const char* kNoLibrary = "libsecret cannot be loaded";

const SecretSchema* Schema()
{
    // Everything not named stays zero: the attribute list's end and libsecret's reserved fields.
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.lumora.Password";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"target", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

class SecretServiceStore : public CredentialStore
{
public:
    CredentialRead Read(const std::string& target, std::string& secret) override
    {
        const Secret* api = LoadSecret();
        if (!api)
        {
            Remember(kNoLibrary);
            return CredentialRead::Unavailable;
        }
        GError* error = nullptr;
        gchar* text = api->lookup(Schema(), nullptr, &error, "target", target.c_str(), nullptr);
        if (error)
        {
            Remember(error);
            return CredentialRead::Unavailable;
        }
        if (!text)
            return CredentialRead::NotFound;
        secret = text;
        api->free(text);
        return CredentialRead::Found;
    }

    bool Write(const std::string& target, const std::string& secret) override
    {
        const Secret* api = LoadSecret();
        if (!api)
        {
            Remember(kNoLibrary);
            return false;
        }
        GError* error = nullptr;
        const gboolean ok = api->store(Schema(), SECRET_COLLECTION_DEFAULT, target.c_str(), secret.c_str(), nullptr,
                                       &error, "target", target.c_str(), nullptr);
        if (error)
        {
            Remember(error);
            return false;
        }
        return ok;
    }

    std::string LastError() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastError;
    }

private:
    void Remember(GError* error)
    {
        Remember(error->message ? error->message : "unknown error");
        g_error_free(error);
    }
    void Remember(const char* message)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastError = message;
    }

    mutable std::mutex m_mutex;
    std::string m_lastError;
};

SecretServiceStore& RealStore()
{
    static SecretServiceStore* store = new SecretServiceStore(); // used by workers until the end
    return *store;
}

std::atomic<CredentialStore*> gReplacement{nullptr};

} // namespace

CredentialStore& GetCredentialStore()
{
    CredentialStore* store = gReplacement.load(std::memory_order_acquire);
    return store ? *store : RealStore();
}

void SetCredentialStore(CredentialStore* store)
{
    gReplacement.store(store, std::memory_order_release);
}

} // namespace platform
