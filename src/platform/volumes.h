#pragma once
// Removable volumes (USB sticks, memory cards) and the display layout, as the desktop reports
// them: GIO's volume monitor and the mount table give mount paths (Linux has no drive letters)
// and GDK tells when monitors change. Tests put a fake volume source in place of GIO's.
#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>

namespace platform {

class VolumeSource
{
public:
    virtual ~VolumeSource() = default;
    // The mount folders of the mounted removable volumes, in the monitor's order (GUI thread).
    virtual std::vector<wxString> RemovableMounts() = 0;
    // onChange runs on the GUI thread whenever a volume is mounted or unmounted, until the
    // returned number is given to Unwatch.
    virtual int Watch(std::function<void()> onChange) = 0;
    virtual void Unwatch(int watch) = 0;
};

// The source in use: the installed one, else GIO's (GUI thread).
std::shared_ptr<VolumeSource> GetVolumeSource();
// Installs a source (tests); null restores GIO's. Returns the previous one.
std::shared_ptr<VolumeSource> SetVolumeSource(std::shared_ptr<VolumeSource> source);

// Whether a volume's folder holds a file or a folder of its own (hidden ones included). The
// folder itself must not be a symbolic link, and links inside it do not count: a volume's
// content is outside input and nothing on it is followed elsewhere.
bool MountHasContent(const wxString& root);

// onChange runs on the GUI thread whenever monitors are added, removed or change their
// geometry, until the returned number is given to UnwatchDisplays. 0 without a display.
int WatchDisplays(std::function<void()> onChange);
void UnwatchDisplays(int watch);

} // namespace platform
