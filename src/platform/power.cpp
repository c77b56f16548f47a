/*
 * Powers the computer off with one blocking system-bus call to logind, unless a handler is set,
 * which then replaces the call and supplies the result.
 */
#include "platform/power.h"

#include <gio/gio.h>

namespace platform {

static std::function<bool()>& Handler()
{
    // Built on first use; while it is empty, requests go to logind.
    static std::function<bool()> handler;
    return handler;
}

static bool LogindPowerOff()
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!bus)
    {
        g_clear_error(&error);
        return false;
    }
    // Blocks for up to 10000 ms; a timeout or a refusal leaves reply null and counts as failure.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PowerOff",
        g_variant_new("(b)", TRUE), nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    const bool ok = reply != nullptr;
    if (reply)
        g_variant_unref(reply);
    g_clear_error(&error);
    g_object_unref(bus);
    return ok;
}

bool RequestPowerOff()
{
    return Handler() ? Handler()() : LogindPowerOff();
}

std::function<bool()> SetPowerOffHandler(std::function<bool()> handler)
{
    auto old = Handler();
    Handler() = std::move(handler);
    return old;
}

} // namespace platform
