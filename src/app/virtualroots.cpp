/*
 * Keeps one process-wide table of placeholders, each with a real folder and a label, and
 * translates paths between the three. Queries see only what RegisterVirtualRoot has entered since
 * the last clear. Membership tests expand placeholders first and then compare folders, while
 * display paths go from the real folder back to the label. The table has no lock of its own.
 */
#include "app/virtualroots.h"

#include <map>
#include <vector>

#include "app/fileutils.h"

const char* const kRootDirMarker = "$$$ROOTDIR$$$";

namespace {

struct Root
{
    wxString folder;
    wxString label;
};

// Ordered, so that every run visits the roots alike.
std::map<wxString, Root>& Roots()
{
    static std::map<wxString, Root> roots;
    return roots;
}

wxString WithSeparator(wxString path)
{
    AppendPathSeparator(path);
    return path;
}

// Resolves "." and ".." by text, so that "Pictures/../../x" does not pass as inside Pictures.
wxString NormalizeDots(const wxString& path)
{
    // Without a component that starts with a dot there is nothing to resolve, and the path returns
    // unchanged, doubled separators included.
    if (path.Find("/.") == wxNOT_FOUND && !path.StartsWith("."))
        return path;
    const bool absolute = path.StartsWith("/");
    const bool trailing = path.EndsWith("/");
    std::vector<wxString> parts;
    // The 0 turns off wxSplit's escape character, so a backslash in a file name survives.
    for (const wxString& p : wxSplit(path, '/', 0))
    {
        if (p.empty() || p == ".")
            continue;
        if (p == "..")
        {
            // A ".." cancels the part before it. With none left it is dropped at the top of an
            // absolute path ("/a/../../x" gives "/x") but kept in a relative one ("a/../../x"
            // gives "../x").
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(p);
            continue;
        }
        parts.push_back(p);
    }
    wxString out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? "/" : "") + parts[i];
    if (trailing && !parts.empty())
        out += "/";
    return out;
}

// The root whose folder is the longest prefix of path, ending at a path-component boundary.
const std::pair<const wxString, Root>* LongestRootOf(const wxString& path)
{
    // Points into the map, so it holds only until the roots are cleared.
    const std::pair<const wxString, Root>* best = nullptr;
    size_t bestLen = 0;
    for (const auto& entry : Roots())
    {
        if (entry.second.folder.empty())
            continue;
        const wxString folder = WithSeparator(entry.second.folder);
        // The added separator keeps "/home/Pictures2" out of "/home/Pictures"; the second test
        // admits the folder itself, written without one.
        if ((path.StartsWith(folder) || path == entry.second.folder) && folder.length() > bestLen)
        {
            best = &entry;
            bestLen = folder.length();
        }
    }
    return best;
}

} // namespace

void RegisterVirtualRoot(const wxString& placeholder, const wxString& folder, const wxString& label)
{
    Roots()[placeholder] = Root{folder, label};
}

void ClearVirtualRoots()
{
    Roots().clear();
}

wxString ExpandVirtualRoots(const wxString& path)
{
    wxString out = path;
    // Replaces in map order and anywhere in the text, so a folder that contains a later
    // placeholder is expanded too.
    for (const auto& [placeholder, root] : Roots())
    {
        if (placeholder.empty() || root.folder.empty())
            continue;
        // "$$$IMAGEDIR$$$/x" with a folder that ends in "/" must not become ".../Pictures//x".
        if (root.folder.EndsWith("/"))
            out.Replace(placeholder + "/", root.folder);
        out.Replace(placeholder, root.folder);
    }
    return out;
}

bool IsVirtualPath(const wxString& path)
{
    wxString p = path;
    StripTrailingSeparator(p);
    if (p == kRootDirMarker)
        return true;
    // A root with an empty folder counts here, although ExpandVirtualRoots leaves its placeholder
    // as it is.
    for (const auto& entry : Roots())
        if (!entry.first.empty() && p.StartsWith(entry.first))
            return true;
    return false;
}

bool IsRootDirMarker(const wxString& path)
{
    wxString p = path;
    StripTrailingSeparator(p);
    return p == kRootDirMarker;
}

bool IsInVirtualRoot(const wxString& path)
{
    // Dots are resolved after expansion, since ".." may climb out of the folder a placeholder
    // stands for.
    return LongestRootOf(NormalizeDots(ExpandVirtualRoots(path))) != nullptr;
}

bool IsVirtualRootFolder(const wxString& path)
{
    const wxString p = WithSeparator(ExpandVirtualRoots(path));
    for (const auto& entry : Roots())
        if (!entry.second.folder.empty() && p == WithSeparator(entry.second.folder))
            return true;
    return false;
}

wxString GetVirtualRootLabel(const wxString& text)
{
    for (const auto& [placeholder, root] : Roots())
        if ((text == placeholder || text == root.folder) && !root.label.empty())
            return root.label;
    return text;
}

wxString GetVirtualDisplayPath(const wxString& realPath)
{
    const auto* root = LongestRootOf(realPath);
    if (!root)
        return realPath;
    // With folder "/home/Pictures" and label "Images", "/home/Pictures/a.jpg" becomes
    // "Images/a.jpg". The folder itself is one shorter than the prefix, hence the min, and gives
    // "Images/".
    const wxString rest = realPath.Mid(std::min(realPath.length(), WithSeparator(root->second.folder).length()));
    return GetVirtualRootLabel(root->first) + "/" + rest;
}
