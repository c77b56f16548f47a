#include "platform/credentials.h"

#include <atomic>
#include <mutex>

#include <libsecret/secret.h>

namespace platform {

namespace {

const SecretSchema* Schema()
{
    static const SecretSchema schema = {
        "org.lumora.Password",
        SECRET_SCHEMA_NONE,
        {
            {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
    };
    return &schema;
}

class SecretServiceStore : public CredentialStore
{
public:
    CredentialRead Read(const std::string& target, std::string& secret) override
    {
        GError* error = nullptr;
        gchar* text = secret_password_lookup_sync(Schema(), nullptr, &error, "target", target.c_str(), nullptr);
        if (error)
        {
            Remember(error);
            return CredentialRead::Unavailable;
        }
        if (!text)
            return CredentialRead::NotFound;
        secret = text;
        secret_password_free(text);
        return CredentialRead::Found;
    }

    bool Write(const std::string& target, const std::string& secret) override
    {
        GError* error = nullptr;
        const gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, target.c_str(),
                                                       secret.c_str(), nullptr, &error, "target", target.c_str(),
                                                       nullptr);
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
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastError = error->message ? error->message : "unknown error";
        g_error_free(error);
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
