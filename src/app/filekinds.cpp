#include "app/filekinds.h"

#include <map>
#include <memory>

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/log.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/fileutils.h"
#include "app/notice.h"
#include "app/texts.h"
#include "platform/files.h"
#include "platform/filetypes.h"
#include "platform/process.h"

namespace {

// The first bytes of a file; empty when it cannot be read.
wxString ReadHead(const wxString& path, size_t limit)
{
    wxLogNull quiet;
    wxFFile file(path, "rb");
    if (!file.IsOpened())
        return wxString();
    wxCharBuffer buffer(limit);
    const size_t got = file.Read(buffer.data(), limit);
    wxString text = wxString::FromUTF8(buffer.data(), got);
    if (text.empty() && got > 0)
        text = wxString(buffer.data(), wxConvISO8859_1, got);
    return text;
}

bool Contains(const wxArrayString& list, const wxString& ext)
{
    return list.Index(ext, true) != wxNOT_FOUND;
}

} // namespace

namespace {

// ext: lower case, not empty. Wide literals: comparing with narrow ones converts them each time.
FileKind ClassifyExtension(const wxString& ext, const wxArrayString& pictures, const wxArrayString& videos,
                           const wxArrayString& audio)
{
    if (ext == wxS("pdf"))
        return FILEKIND_PDF;
    if (ext == wxS("ppt"))
        return FILEKIND_PPT;
    if (ext == wxS("txt") || ext == wxS("ini"))
        return FILEKIND_TEXT;
    if (ext == wxS("htm") || ext == wxS("html"))
        return FILEKIND_HTML;
    if (Contains(pictures, ext))
        return FILEKIND_PICTURE;
    if (Contains(videos, ext))
        return FILEKIND_VIDEO;
    if (Contains(audio, ext))
        return FILEKIND_AUDIO;
    return IsExecutableExtension(ext) ? FILEKIND_PROGRAM : FILEKIND_OTHER;
}

} // namespace

FileKind ClassifyFileName(const wxString& name, const wxArrayString& pictures, const wxArrayString& videos,
                          const wxArrayString& audio)
{
    // A leading dot starts a hidden name, not an extension, as for ClassifyFile.
    const int dot = name.Find('.', true);
    if (dot == wxNOT_FOUND || dot == 0 || dot + 1 == static_cast<int>(name.length()) ||
        name.Find('/') != wxNOT_FOUND)
        return FILEKIND_OTHER;
    return ClassifyExtension(name.Mid(dot + 1).Lower(), pictures, videos, audio);
}

FileKind ClassifyFile(const wxString& path, const wxArrayString& pictures, const wxArrayString& videos,
                      const wxArrayString& audio)
{
    if (wxFileName::DirExists(path))
        return FILEKIND_FOLDER;
    // Only the file name's own extension counts: "pdf" and "my.docs/README" have none.
    const wxString ext = wxFileName(path).GetExt().Lower();
    if (ext.empty())
        return FILEKIND_OTHER;
    return ClassifyExtension(ext, pictures, videos, audio);
}

namespace {

std::unique_ptr<wxImageList> gFileIcons;
std::map<wxString, int> gFileIconIndex;

} // namespace

void BuildFileIconList()
{
    wxLogNull quiet;
    gFileIcons = std::make_unique<wxImageList>(16, 16, true);
    gFileIconIndex.clear();
    for (const char* ext : {"jpg", "jpeg", "bmp", "png", "gif", "pdf", "ppt", "txt", "ini", "htm", "html"}) {
        const wxBitmap icon = platform::ContentTypeIcon(wxString("file.") + ext, 16);
        if (icon.IsOk())
            gFileIconIndex[ext] = gFileIcons->Add(icon);
    }
}

wxImageList* GetFileIconList()
{
    if (!gFileIcons)
        BuildFileIconList();
    return gFileIcons.get();
}

int GetFileIconIndex(const wxString& extension)
{
    if (!gFileIcons)
        BuildFileIconList();
    const auto it = gFileIconIndex.find(extension.Lower());
    return it == gFileIconIndex.end() ? -1 : it->second;
}

bool IsProgramFile(const wxString& path)
{
    const wxString ext = wxFileName(path).GetExt().Lower();
    if (IsExecutableExtension(ext) || ext == "desktop" || ext == "sh" || ext == "appimage")
        return true;
    if (wxFileName::FileExists(path) && platform::HasAccess(path, platform::ACCESS_EXECUTE))
        return true;
    return ReadHead(path, 2) == "#!";
}

bool OpenAttachmentFile(const wxString& path, wxWindow* parent)
{
    if (IsProgramFile(path)) {
        DLOG("OpenAttachmentFile: refused to open the program '%s'", path);
        ShowNotice(TextOf("ATTACHMENT_IS_PROGRAM"), TextOf("ATTACHMENT"), wxOK | wxICON_WARNING, parent);
        return false;
    }
    if (platform::OpenWithDefaultProgram(path))
        return true;
    DLOG("OpenAttachmentFile: no program opens '%s'", path);
    return false;
}

bool IsWriterDocument(const wxString& path)
{
    // The writer's namespace stands in the root element, so the head of the file tells.
    const wxString head = ReadHead(path, 4096);
    return head.Contains("richtext") && head.Contains("http://www.wxwidgets.org");
}

wxString NumberedFileName(const wxString& name, int n)
{
    if (n < 2)
        return name;
    const wxFileName file(name);
    return wxString::Format("%s (%d)%s", file.GetName(), n, file.HasExt() ? "." + file.GetExt() : wxString());
}

wxString FreeFileName(const wxString& folder, const wxString& name)
{
    for (int n = 1;; ++n) {
        const wxString candidate = NumberedFileName(name, n);
        if (!wxFileName(folder, candidate).Exists())
            return candidate;
    }
}

wxString MoveFileNoReplace(const wxString& source, const wxString& folder)
{
    wxLogNull quiet;
    const wxString target = wxFileName(folder, FreeFileName(folder, wxFileName(source).GetFullName())).GetFullPath();
    if (wxRenameFile(source, target, false))
        return target;
    if (!wxCopyFile(source, target, false))
        return wxString();
    // A source that cannot be deleted stays; the copy remains.
    wxRemoveFile(source);
    return target;
}

FileKind GetFileKind(const wxString& path)
{
    const lumoraApp& app = wxGetApp();
    return ClassifyFile(path, app.m_imageExtensions, app.m_videoExtensions, app.m_audioExtensions);
}

FileKind GetFileKindOfName(const wxString& name)
{
    const lumoraApp& app = wxGetApp();
    return ClassifyFileName(name, app.m_imageExtensions, app.m_videoExtensions, app.m_audioExtensions);
}

namespace {

// The files of a folder (not of its subfolders, no hidden ones) that match pattern.
wxArrayString FilesOf(const wxString& folder, const wxString& pattern)
{
    wxArrayString files;
    wxLogNull quiet;
    if (!wxDir::Exists(folder))
        return files;
    wxDir dir(folder);
    wxString name;
    for (bool more = dir.IsOpened() && dir.GetFirst(&name, pattern, wxDIR_FILES); more; more = dir.GetNext(&name))
        files.push_back(wxFileName(folder, name).GetFullPath());
    return files;
}

} // namespace

int MoveOldLetters(const wxString& source, const wxString& lettersFolder)
{
    int moved = 0;
    for (const wxString& file : FilesOf(source, "*.xml")) {
        if (!IsWriterDocument(file))
            continue;
        if (!EnsureDirExists(lettersFolder) || MoveFileNoReplace(file, lettersFolder).empty())
            DLOG("MoveOldLetters: '%s' stays where it is", file);
        else
            ++moved;
    }
    return moved;
}

int MoveSampleImages(const wxString& pattern, const wxString& source, const wxString& target)
{
    int moved = 0;
    for (const wxString& file : FilesOf(source, pattern)) {
        if (!EnsureDirExists(target) || MoveFileNoReplace(file, target).empty())
            DLOG("MoveSampleImages: '%s' stays where it is", file);
        else
            ++moved;
    }
    return moved;
}
