/*
 * Reads, writes and probes passwords in the desktop's Secret Service. Callers get a store from
 * GetCredentialStore, which returns the replacement if one is set and otherwise a single
 * long-lived store shared by the threads. That store looks up the libsecret functions at each read
 * or write and files secrets under one schema and a target attribute, while its state check speaks
 * D-Bus directly. A failed read or write leaves its reason in a mutex-guarded string, which stands
 * until the next failure overwrites it.
 */
#include "platform/credentials.h"

#include <atomic>
#include <mutex>

#include <gio/gio.h>
#include <libsecret/secret.h>

#include "platform/systemlibrary.h"

namespace platform {

namespace {

// libsecret, loaded with the first password read or written.
struct Secret
{
    // decltype takes the signatures from libsecret's header without calling or linking the
    // functions, so a changed prototype shows up at compile time.
    decltype(&secret_password_lookup_sync) lookup = nullptr;
    decltype(&secret_password_store_sync) store = nullptr;
    decltype(&secret_password_free) free = nullptr;
};

// The functions, or null when the library cannot be loaded. Any thread, once.
const Secret* LoadSecret()
{
    return LoadFunctionTable<Secret>("libsecret-1.so.0", [](void* library, Secret& api) {
        // One missing function fails the whole table, so code holding a non-null table can call
        // any of the three.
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
        // libsecret matches items on the schema name as well as the attributes: changing either
        // string hides the passwords already stored.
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
        // Null means both "nothing stored" and "failed", so error has to be tested before text.
        gchar* text = api->lookup(Schema(), nullptr, &error, "target", target.c_str(), nullptr);
        if (error)
        {
            Remember(error);
            return CredentialRead::Unavailable;
        }
        if (!text)
            return CredentialRead::NotFound;
        // Copied before libsecret's buffer is released; in the other outcomes the caller's string
        // is left untouched.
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
        // The first target is the label shown in keyring managers; the second is the attribute
        // that Read searches by. The null ends the attribute list.
        const gboolean ok = api->store(Schema(), SECRET_COLLECTION_DEFAULT, target.c_str(), secret.c_str(), nullptr,
                                       &error, "target", target.c_str(), nullptr);
        if (error)
        {
            Remember(error);
            return false;
        }
        return ok;
    }

    CredentialStoreState GetState(std::string* why) override
    {
        // Over D-Bus itself: libsecret's calls would put up the prompt this is to foresee.
        const auto tell = [why](CredentialStoreState state, const std::string& reason) {
            // Ready passes an empty reason, which clears old text in the caller's string.
            if (why)
                *why = reason;
            return state;
        };
        GError* error = nullptr;
        // This is a shared connection: each way out below drops its reference and does not close
        // it.
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!bus)
        {
            const std::string reason = std::string("no session bus: ") + (error ? error->message : "unknown");
            g_clear_error(&error);
            return tell(CredentialStoreState::Absent, reason);
        }
        constexpr int kTimeoutMs = 5000;
        GVariant* alias = g_dbus_connection_call_sync(
            bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias",
            g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr,
            &error);
        if (!alias)
        {
            const std::string reason = std::string("no password store: ") + (error ? error->message : "unknown");
            g_clear_error(&error);
            g_object_unref(bus);
            return tell(CredentialStoreState::Absent, reason);
        }
        const gchar* path = nullptr;
        // "&o" lends a pointer into alias, so the path is copied before alias is released.
        g_variant_get(alias, "(&o)", &path);
        const std::string collection = path ? path : "/";
        g_variant_unref(alias);
        // The service answers "/" when the alias points to no collection.
        if (collection == "/")
        {
            g_object_unref(bus);
            return tell(CredentialStoreState::NeedsPrompt, "no default keyring yet");
        }
        GVariant* locked = g_dbus_connection_call_sync(
            bus, "org.freedesktop.secrets", collection.c_str(), "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, &error);
        g_object_unref(bus);
        if (!locked)
        {
            const std::string reason = std::string("the default keyring cannot be asked: ") +
                                       (error ? error->message : "unknown");
            g_clear_error(&error);
            return tell(CredentialStoreState::Absent, reason);
        }
        // Unpacking "v" yields a new reference, released separately from the reply around it.
        GVariant* value = nullptr;
        g_variant_get(locked, "(v)", &value);
        const bool isLocked = value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
        if (value)
            g_variant_unref(value);
        g_variant_unref(locked);
        if (isLocked)
            return tell(CredentialStoreState::NeedsPrompt, "the default keyring is locked");
        return tell(CredentialStoreState::Ready, std::string());
    }

    std::string LastError() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastError;
    }

private:
    // Takes ownership of error: its text is copied first, then it is freed.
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

    // Guards m_lastError alone; it is not held during libsecret calls, which may wait for the
    // user.
    mutable std::mutex m_mutex;
    std::string m_lastError;
};

SecretServiceStore& RealStore()
{
    static SecretServiceStore* store = new SecretServiceStore(); // used by workers until the end
    return *store;
}

// Null means the real store. The release store and acquire load make a replacement's construction
// visible to the threads that pick it up.
std::atomic<CredentialStore*> gReplacement{nullptr};

} // namespace

CredentialStore& GetCredentialStore()
{
    CredentialStore* store = gReplacement.load(std::memory_order_acquire);
    return store ? *store : RealStore();
}

// References handed out earlier still point to the previous store, so its owner must keep it alive
// until their users have finished.
void SetCredentialStore(CredentialStore* store)
{
    gReplacement.store(store, std::memory_order_release);
}

} // namespace platform
