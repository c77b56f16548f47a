/*
 * Tells where the program and its user's files live, and makes folders when asked. The program's
 * place comes from the /proc/self/exe link, the XDG folders from one shared rule (environment
 * first, home folder second), the media folders from GLib. These lookups create nothing: a path
 * they return may not exist yet. PrivateDir builds on MakeDirs and then checks what really stands
 * at the path.
 */
#include "platform/paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>

namespace platform {

wxString ProgramPath()
{
    char buf[PATH_MAX];
    // readlink writes no terminating zero: one byte is held back so that buf[n] stays inside the
    // buffer.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return wxString();
    buf[n] = 0;
    return wxString::FromUTF8(buf);
}

wxString ProgramDir()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return wxFileName::GetCwd() + "/";
    buf[n] = 0;
    wxFileName fn(wxString::FromUTF8(buf));
    return fn.GetPathWithSep();
}

static wxString EnvOrHome(const char* var, const char* fallback)
{
    const char* v = getenv(var);
    // A relative or empty value counts as unset: XDG_CACHE_HOME=cache still gives ~/.cache.
    if (v && *v == '/')
        return wxString::FromUTF8(v);
    return wxString::FromUTF8(g_get_home_dir()) + "/" + fallback;
}

wxString UserDataHome() { return EnvOrHome("XDG_DATA_HOME", ".local/share"); }
wxString UserStateHome() { return EnvOrHome("XDG_STATE_HOME", ".local/state"); }
wxString UserCacheHome() { return EnvOrHome("XDG_CACHE_HOME", ".cache"); }
wxString UserConfigHome() { return EnvOrHome("XDG_CONFIG_HOME", ".config"); }

wxString UserFolderPath(UserFolder which)
{
    GUserDirectory dir = G_USER_DIRECTORY_PICTURES;
    const char* fallback = "Pictures";
    switch (which)
    {
    case UserFolder::Pictures: dir = G_USER_DIRECTORY_PICTURES; fallback = "Pictures"; break;
    case UserFolder::Music: dir = G_USER_DIRECTORY_MUSIC; fallback = "Music"; break;
    case UserFolder::Videos: dir = G_USER_DIRECTORY_VIDEOS; fallback = "Videos"; break;
    case UserFolder::Documents: dir = G_USER_DIRECTORY_DOCUMENTS; fallback = "Documents"; break;
    }
    const char* home = g_get_home_dir();
    const char* p = g_get_user_special_dir(dir);
    // GLib hands out the home folder itself for unset entries; media never go there.
    if (p && *p && g_strcmp0(p, home) != 0)
        return wxString::FromUTF8(p);
    return wxString::FromUTF8(home) + "/" + fallback;
}

bool MakeDirs(const wxString& path, int mode)
{
    wxString p = path;
    // With its trailing slash, "a/b/" would have "a/b" as its path instead of the parent "a".
    while (p.length() > 1 && p.EndsWith("/"))
        p.RemoveLast();
    if (wxFileName::DirExists(p))
        return true;
    wxString parent = wxFileName(p).GetPath();
    // Parents come first, with 0755 whatever mode was asked for; an empty parent (a bare relative
    // name) ends the recursion.
    if (!parent.empty() && parent != p && !wxFileName::DirExists(parent) && !MakeDirs(parent, 0755))
        return false;
    // Another process may make the folder after the check above, hence EEXIST passes.
    return mkdir(p.fn_str(), mode) == 0 || errno == EEXIST;
}

wxString PrivateDir(const wxString& path)
{
    if (!MakeDirs(path, 0700))
        return wxString();
    // Without the trailing separator: lstat of "link/" would follow the link.
    wxString dir = path;
    while (dir.length() > 1 && dir.EndsWith("/"))
        dir.RemoveLast();
    struct stat st;
    if (lstat(dir.fn_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return wxString();
    // MakeDirs leaves an existing folder's mode alone: one found at 0755 has 055 left under the
    // mask and is narrowed here.
    if ((st.st_mode & 077) != 0 && chmod(dir.fn_str(), 0700) != 0)
        return wxString();
    return dir == "/" ? dir : dir + "/";
}

} // namespace platform
