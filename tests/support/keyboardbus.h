#pragma once
// The on-screen keyboard's name on the session bus, as a desktop that already runs a keyboard of
// its own holds it (or a test on another display of the same bus): onboard is one per bus unless
// told otherwise. And the bus connection of the keyboard this process started.
#include <cstdio>
#include <cstring>
#include <string>

#include <gio/gio.h>
#include <unistd.h>

namespace testutil {

inline const char* const kKeyboardBusName = "org.onboard.Onboard";
inline const char* const kKeyboardObject = "/org/onboard/Onboard/Keyboard";
inline const char* const kKeyboardInterface = "org.onboard.Onboard.Keyboard";

// Holds the keyboard's name on a bus connection of its own and counts the calls it gets.
class OtherKeyboardOnTheBus
{
public:
    OtherKeyboardOnTheBus()
    {
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!address)
            return;
        m_bus = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        g_free(address);
        if (!m_bus)
            return;
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.onboard.Onboard.Keyboard'><method name='Show'/><method name='Hide'/>"
            "<method name='ToggleVisible'/></interface></node>",
            nullptr);
        static const GDBusInterfaceVTable vtable{&Called, nullptr, nullptr, {}};
        m_object = g_dbus_connection_register_object(m_bus, kKeyboardObject, node->interfaces[0], &vtable, this,
                                                     nullptr, nullptr);
        g_dbus_node_info_unref(node);
        // Queued behind a keyboard that holds the name already: that one is the other keyboard then.
        GVariant* reply = g_dbus_connection_call_sync(
            m_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", kKeyboardBusName, 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            nullptr);
        if (reply)
        {
            guint32 answer = 0;
            g_variant_get(reply, "(u)", &answer);
            m_owner = answer == 1; // the primary owner
            g_variant_unref(reply);
        }
    }
    ~OtherKeyboardOnTheBus()
    {
        if (!m_bus)
            return;
        if (m_object)
            g_dbus_connection_unregister_object(m_bus, m_object);
        g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
        g_object_unref(m_bus);
    }
    OtherKeyboardOnTheBus(const OtherKeyboardOnTheBus&) = delete;
    OtherKeyboardOnTheBus& operator=(const OtherKeyboardOnTheBus&) = delete;

    // Whether someone other than a keyboard this process starts holds the name.
    bool Taken() const { return m_bus != nullptr && m_object != 0; }
    // Whether this one holds it (not a keyboard of another test), so that the calls count.
    bool Owner() const { return m_owner; }
    int Calls() const { return m_calls; }

private:
    static void Called(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                       GDBusMethodInvocation* invocation, gpointer self)
    {
        ++static_cast<OtherKeyboardOnTheBus*>(self)->m_calls;
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    GDBusConnection* m_bus = nullptr;
    guint m_object = 0;
    bool m_owner = false;
    int m_calls = 0;
};

// The unique bus name of the keyboard this process started (a child of it among those that asked for the
// keyboard's name); empty while there is none.
inline std::string OurKeyboardsConnection()
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return {};
    const auto ask = [&](const char* method, GVariant* arguments, const char* answer) {
        return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", method, arguments, G_VARIANT_TYPE(answer),
                                           G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    };
    std::string found;
    if (GVariant* owners = ask("ListQueuedOwners", g_variant_new("(s)", kKeyboardBusName), "(as)"))
    {
        GVariantIter* names = nullptr;
        g_variant_get(owners, "(as)", &names);
        const gchar* name = nullptr;
        while (found.empty() && g_variant_iter_next(names, "&s", &name))
            if (GVariant* pid = ask("GetConnectionUnixProcessID", g_variant_new("(s)", name), "(u)"))
            {
                guint32 owner = 0;
                g_variant_get(pid, "(u)", &owner);
                g_variant_unref(pid);
                gchar* stat = nullptr;
                if (g_file_get_contents(("/proc/" + std::to_string(owner) + "/stat").c_str(), &stat, nullptr,
                                        nullptr))
                {
                    // pid (name) state ppid ...: the name may hold blanks, so read after its last ')'.
                    const char* close = std::strrchr(stat, ')');
                    int parent = 0;
                    if (close && std::sscanf(close + 1, " %*c %d", &parent) == 1 && parent == getpid())
                        found = name;
                    g_free(stat);
                }
            }
        g_variant_iter_free(names);
        g_variant_unref(owners);
    }
    g_object_unref(bus);
    return found;
}

} // namespace testutil
