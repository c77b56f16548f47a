/*
 * Asks GIO which content type a file's name suggests and, from that, which icon and default
 * program the desktop gives it; it also writes launchers. Icons of types and of installed
 * applications both end in IconBitmap. To open a file, the default program's command line is split
 * into words, then the words have their field codes expanded with one shared flag, so that the
 * file name goes in once. In the other direction, a launcher's text is escaped and handed to
 * ReplaceFile.
 */
#include "platform/filetypes.h"


#include <gio/gio.h>
#include <gio/gdesktopappinfo.h>

#include <cstdlib>
#include <gtk/gtk.h>

#include <wx/log.h>

#include "platform/files.h"

namespace platform {

namespace {

wxString FromUtf8(const char* s) { return s ? wxString::FromUTF8(s) : wxString(); }

// The content type judged by the name alone: the file need not exist or be readable.
gchar* GuessType(const wxString& fileName)
{
    // Null data of length 0 leaves only the name to judge by. The caller releases the result with
    // g_free.
    gboolean uncertain = FALSE;
    return g_content_type_guess(fileName.utf8_str(), nullptr, 0, &uncertain);
}

wxString QuoteShellArgument(const wxString& arg)
{
    // Inside single quotes a shell treats just the quote itself as special, so it closes the
    // string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    wxString out = "'";
    for (wxUniChar c : arg)
        out += (c == '\'') ? wxString("'\\''") : wxString(c);
    return out + "'";
}

// The icon theme's (or an icon file's) picture at size x size.
wxBitmap IconBitmap(GIcon* icon, int size)
{
    wxBitmap result;
    if (GtkIconInfo* info =
            gtk_icon_theme_lookup_by_gicon(gtk_icon_theme_get_default(), icon, size, GTK_ICON_LOOKUP_FORCE_SIZE))
    {
        if (GdkPixbuf* pixbuf = gtk_icon_info_load_icon(info, nullptr))
            result = wxBitmap(pixbuf); // takes the reference
        g_object_unref(info);
    }
    return result;
}

// The real path of a program: looked up in PATH when it has no folder, links resolved.
wxString ResolvedProgram(const char* program)
{
    if (!program || !*program)
        return wxString();
    gchar* found = g_find_program_in_path(program);
    if (!found)
        return wxString();
    // realpath allocates with malloc, so free and not g_free releases it; on failure its null ends
    // as an empty string.
    char* real = realpath(found, nullptr);
    g_free(found);
    const wxString result = FromUtf8(real);
    free(real);
    return result;
}

} // namespace

wxBitmap ContentTypeIcon(const wxString& fileName, int size)
{
    if (!gdk_display_get_default() || size <= 0)
        return wxBitmap();
    gchar* type = GuessType(fileName);
    if (!type)
        return wxBitmap();
    wxBitmap result;
    if (GIcon* icon = g_content_type_get_icon(type))
    {
        result = IconBitmap(icon, size);
        g_object_unref(icon);
    }
    g_free(type);
    return result;
}

wxBitmap ProgramIcon(const wxString& path, int size)
{
    if (!gdk_display_get_default() || size <= 0 || path.empty())
        return wxBitmap();
    GAppInfo* app = nullptr;
    if (path.Lower().EndsWith(".desktop"))
        app = G_APP_INFO(g_desktop_app_info_new_from_filename(path.utf8_str()));
    else
    {
        // The installed launcher whose program is this very file.
        const wxString wanted = ResolvedProgram(path.utf8_str());
        // An empty wanted must not be compared: launchers whose program cannot be resolved give an
        // empty path too and would match it.
        GList* all = wanted.empty() ? nullptr : g_app_info_get_all();
        for (GList* l = all; l && !app; l = l->next)
        {
            auto* candidate = G_APP_INFO(l->data);
            // Launchers without an icon are passed over, so a later one for the same program can
            // still match.
            if (g_app_info_get_icon(candidate) && ResolvedProgram(g_app_info_get_executable(candidate)) == wanted)
                app = G_APP_INFO(g_object_ref(candidate));
        }
        // This drops the list's references; the match lives on through the one taken in the loop.
        g_list_free_full(all, g_object_unref);
    }
    if (!app)
        return wxBitmap();
    wxBitmap result;
    if (GIcon* icon = g_app_info_get_icon(app)) // not a new reference
        result = IconBitmap(icon, size);
    g_object_unref(app);
    return result;
}

// With file a.txt, --in=%f gives --in=a.txt. A second file code, or one met with no file, is
// dropped like an unknown code.
bool ExpandExecFieldCodes(const wxString& arg, const wxString& file, bool& filled, wxString& out)
{
    out.clear();
    bool dropped = false;
    for (size_t i = 0; i < arg.length(); ++i)
    {
        if (arg[i] != '%' || i + 1 >= arg.length())
        {
            out += arg[i];
            continue;
        }
        const wxUniChar code = arg[++i];
        if (code == '%')
            out += '%';
        else if (wxString("fFuU").Find(code) != wxNOT_FOUND && !filled && !file.empty())
        {
            out += file;
            filled = true;
        }
        else
            dropped = true;
    }
    // An argument that was empty from the start stays, while a lone %i, which leaves nothing,
    // goes.
    return !(dropped && out.empty());
}

std::vector<wxString> DefaultOpenArguments(const wxString& fileName)
{
    std::vector<wxString> argv;
    gchar* type = GuessType(fileName);
    if (!type)
        return argv;
    GAppInfo* app = g_app_info_get_default_for_type(type, FALSE);
    g_free(type);
    if (!app)
        return argv;
    gint count = 0;
    gchar** parts = nullptr;
    // The string belongs to app, which is therefore released last.
    const char* exec = g_app_info_get_commandline(app);
    // The Exec line's own quoting, as the desktop reads it; the name is never quoted into it.
    if (exec && g_shell_parse_argv(exec, &count, &parts, nullptr))
    {
        bool filled = false;
        for (gint i = 0; i < count; ++i)
        {
            wxString arg;
            if (ExpandExecFieldCodes(FromUtf8(parts[i]), fileName, filled, arg))
                argv.push_back(arg);
        }
        // A command without a file code gets the file at its end: viewer becomes viewer, a.txt.
        // With no program word left nothing is added, or the file name would become the program.
        if (!filled && !fileName.empty() && !argv.empty())
            argv.push_back(fileName);
        g_strfreev(parts);
    }
    g_object_unref(app);
    return argv;
}

wxString DefaultOpenCommand(const wxString& fileName)
{
    wxString command;
    for (const wxString& arg : DefaultOpenArguments(fileName))
        command += (command.empty() ? "" : " ") + QuoteShellArgument(arg);
    return command;
}

wxString QuoteExecArgument(const wxString& arg)
{
    static const wxString reserved = " \t\n\"'\\><~|&;$*?#()`";
    bool needsQuotes = arg.empty();
    for (wxUniChar c : arg)
        if (reserved.Find(c) != wxNOT_FOUND)
            needsQuotes = true;
    wxString quoted;
    for (wxUniChar c : arg)
    {
        if (c == '%')
            quoted += "%%";
        else if (needsQuotes && (c == '"' || c == '`' || c == '$' || c == '\\'))
            quoted += wxString("\\") + c;
        else
            quoted += c;
    }
    // The path /a b/$x becomes "/a b/\$x" here and "/a b/\\$x" after the last replacement. Text
    // without quotes holds no backslash, as a backslash is itself in reserved.
    if (needsQuotes)
        quoted = "\"" + quoted + "\"";
    // Exec is a string value: its backslashes are escaped once more.
    quoted.Replace("\\", "\\\\");
    return quoted;
}

// Keeps a value on its own line: a line break in a name becomes the two characters \n and cannot
// start another key.
static wxString EscapeValue(const wxString& value)
{
    wxString out;
    for (wxUniChar c : value)
    {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

bool WriteDesktopFile(const wxString& target, const wxString& desktopPath, const wxString& name,
                      const wxString& description)
{
    wxString text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    text += "Name=" + EscapeValue(name.empty() ? wxString("Program") : name) + "\n";
    if (!description.empty())
        text += "Comment=" + EscapeValue(description) + "\n";
    // QuoteExecArgument has already doubled the backslashes, so EscapeValue would double them
    // again.
    text += "Exec=" + QuoteExecArgument(target) + "\n";
    text += "Terminal=false\n";

    const wxScopedCharBuffer utf8 = text.utf8_str();
    return ReplaceFile(desktopPath, utf8.data(), utf8.length(), 0644);
}

} // namespace platform
