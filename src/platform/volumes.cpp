#include "platform/volumes.h"

#include <map>
#include <set>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gdk/gdk.h>
#include <gio/gio.h>
#include <gio/gunixmounts.h>
#include <glib-unix.h>

namespace platform {

namespace {

// Watchers by number; the signal handlers call every one of them.
class WatcherList
{
public:
    int Add(std::function<void()> fn)
    {
        m_watchers[++m_next] = std::move(fn);
        return m_next;
    }
    void Remove(int watch) { m_watchers.erase(watch); }
    bool Empty() const { return m_watchers.empty(); }
    void CallAll()
    {
        // A watcher may remove itself or others while it runs.
        const auto copy = m_watchers;
        for (const auto& [id, fn] : copy)
            if (m_watchers.count(id))
                fn();
    }

private:
    std::map<int, std::function<void()>> m_watchers;
    int m_next = 0;
};

bool IsUnderMediaFolder(const char* path)
{
    const wxString p = wxString::FromUTF8(path);
    return p.StartsWith("/media/") || p.StartsWith("/run/media/");
}

class GioVolumeSource : public VolumeSource
{
public:
    std::vector<wxString> RemovableMounts() override
    {
        // The plain monitor learns of a change to the mount table from a report that a loop
        // peeking before it dispatches (a yield, as under a progress window) can swallow, and
        // its list then stays old. The table itself is read fresh: only mounts still in it
        // count, and a mount the monitor does not know yet is judged by its folder.
        std::set<std::string> table, judged;
        GList* entries = g_unix_mounts_get(nullptr);
        for (GList* l = entries; l; l = l->next)
            table.insert(g_unix_mount_get_mount_path(static_cast<GUnixMountEntry*>(l->data)));

        std::vector<wxString> roots;
        GList* mounts = g_volume_monitor_get_mounts(Monitor());
        for (GList* l = mounts; l; l = l->next)
        {
            GMount* mount = G_MOUNT(l->data);
            GFile* root = g_mount_get_root(mount);
            char* path = root && g_file_is_native(root) ? g_file_get_path(root) : nullptr;
            GDrive* drive = g_mount_get_drive(mount);
            if (path && table.count(path))
            {
                judged.insert(path);
                // A stick or card reader shows as a removable drive; without udisks the plain
                // monitor knows no drives, and a user-visible mount below the media folders
                // stands for one. Network shares and system mounts are never offered.
                const bool removable =
                    drive ? (g_drive_is_removable(drive) || g_drive_is_media_removable(drive)) : IsUnderMediaFolder(path);
                if (removable && !g_mount_is_shadowed(mount))
                    roots.push_back(wxString::FromUTF8(path));
            }
            g_free(path);
            if (drive)
                g_object_unref(drive);
            if (root)
                g_object_unref(root);
        }
        g_list_free_full(mounts, g_object_unref);

        for (GList* l = entries; l; l = l->next)
        {
            auto* entry = static_cast<GUnixMountEntry*>(l->data);
            const char* path = g_unix_mount_get_mount_path(entry);
            if (!judged.count(path) && IsUnderMediaFolder(path) && g_unix_mount_guess_should_display(entry))
                roots.push_back(wxString::FromUTF8(path));
        }
        g_list_free_full(entries, reinterpret_cast<GDestroyNotify>(g_unix_mount_free));
        return roots;
    }

    int Watch(std::function<void()> onChange) override
    {
        Monitor();
        return m_watchers.Add(std::move(onChange));
    }
    void Unwatch(int watch) override { m_watchers.Remove(watch); }

private:
    GVolumeMonitor* Monitor()
    {
        if (!m_monitor)
        {
            m_monitor = g_volume_monitor_get();
            g_signal_connect(m_monitor, "mount-added", G_CALLBACK(OnMountChanged), this);
            g_signal_connect(m_monitor, "mount-removed", G_CALLBACK(OnMountChanged), this);
            // The kernel marks the table with an error condition once per change.
            const int fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
            if (fd >= 0)
                g_unix_fd_add(fd, G_IO_ERR, OnMountTable, this);
        }
        return m_monitor;
    }
    static void OnMountChanged(GVolumeMonitor*, GMount*, gpointer self)
    {
        static_cast<GioVolumeSource*>(self)->m_watchers.CallAll();
    }
    // The condition is not looked at: when a yield peeked first, the watch runs with it
    // already cleared, and the change is real all the same.
    static gboolean OnMountTable(gint, GIOCondition, gpointer self)
    {
        static_cast<GioVolumeSource*>(self)->m_watchers.CallAll();
        return G_SOURCE_CONTINUE;
    }

    GVolumeMonitor* m_monitor = nullptr;
    WatcherList m_watchers;
};

std::shared_ptr<VolumeSource> gInstalledVolumes;

WatcherList& DisplayWatchers()
{
    static WatcherList list;
    return list;
}

void OnMonitorsChanged(GdkScreen*, gpointer)
{
    DisplayWatchers().CallAll();
}

} // namespace

std::shared_ptr<VolumeSource> GetVolumeSource()
{
    if (gInstalledVolumes)
        return gInstalledVolumes;
    // One for the program's life: the monitor's signals point at it.
    static std::shared_ptr<VolumeSource> gio(new GioVolumeSource, [](VolumeSource*) {});
    return gio;
}

std::shared_ptr<VolumeSource> SetVolumeSource(std::shared_ptr<VolumeSource> source)
{
    std::shared_ptr<VolumeSource> old = std::move(gInstalledVolumes);
    gInstalledVolumes = std::move(source);
    return old;
}

bool MountHasContent(const wxString& root)
{
    // A trailing separator would make the kernel follow a link in place of the folder.
    wxString folder = root;
    while (folder.length() > 1 && folder.EndsWith("/"))
        folder.RemoveLast();
    const int fd = open(folder.utf8_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = fdopendir(fd);
    if (!dir)
    {
        close(fd);
        return false;
    }
    bool found = false;
    while (!found)
    {
        const dirent* e = readdir(dir);
        if (!e)
            break;
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN)
        {
            struct stat st;
            if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        found = type == DT_REG || type == DT_DIR;
    }
    closedir(dir);
    return found;
}

int WatchDisplays(std::function<void()> onChange)
{
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen)
        return 0;
    static bool connected = false;
    if (!connected)
    {
        // The screen's signal covers monitors added, removed and resized.
        g_signal_connect(screen, "monitors-changed", G_CALLBACK(OnMonitorsChanged), nullptr);
        connected = true;
    }
    return DisplayWatchers().Add(std::move(onChange));
}

void UnwatchDisplays(int watch)
{
    DisplayWatchers().Remove(watch);
}

} // namespace platform
