#include "platform/network.h"

#include <atomic>
#include <mutex>

#include <gio/gio.h>

namespace platform {

namespace {

// GIO's default monitor reports changes as signals on the main loop; the answer is kept in an
// atomic so that a worker thread can read it without touching GObject.
class GioNetworkState : public NetworkState
{
public:
    GioNetworkState()
    {
        m_monitor = g_network_monitor_get_default();
        if (!m_monitor)
            return;
        Update();
        g_signal_connect(m_monitor, "network-changed", G_CALLBACK(OnChanged), this);
        g_signal_connect(m_monitor, "notify::connectivity", G_CALLBACK(OnNotify), this);
    }
    bool IsConnected() override { return m_connected.load(std::memory_order_relaxed); }

private:
    void Update()
    {
        // No route out (only the local network) counts as offline, as does a missing monitor.
        const bool up = g_network_monitor_get_network_available(m_monitor) &&
                        g_network_monitor_get_connectivity(m_monitor) != G_NETWORK_CONNECTIVITY_LOCAL;
        m_connected.store(up, std::memory_order_relaxed);
    }
    static void OnChanged(GNetworkMonitor*, gboolean, gpointer self) { static_cast<GioNetworkState*>(self)->Update(); }
    static void OnNotify(GObject*, GParamSpec*, gpointer self) { static_cast<GioNetworkState*>(self)->Update(); }

    GNetworkMonitor* m_monitor = nullptr;
    std::atomic<bool> m_connected{false};
};

std::mutex gNetworkMutex;
std::shared_ptr<NetworkState> gInstalledNetwork;

} // namespace

std::shared_ptr<NetworkState> GetNetworkState()
{
    std::lock_guard<std::mutex> lock(gNetworkMutex);
    if (gInstalledNetwork)
        return gInstalledNetwork;
    // Made once and never freed: the monitor's signals keep pointing at it.
    static std::shared_ptr<NetworkState> gio(new GioNetworkState, [](NetworkState*) {});
    return gio;
}

std::shared_ptr<NetworkState> SetNetworkState(std::shared_ptr<NetworkState> state)
{
    std::lock_guard<std::mutex> lock(gNetworkMutex);
    std::shared_ptr<NetworkState> old = gInstalledNetwork;
    gInstalledNetwork = std::move(state);
    return old;
}

} // namespace platform
