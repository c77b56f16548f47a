// File-name components from outside (mail, archives, drives) made safe to put into a folder
// of ours. Pure text work, so the mail reader's fuzz target can build it alone.
#include "data/blobs.h"

namespace {

size_t Utf8Bytes(const wxString& s)
{
    return s.utf8_str().length();
}

} // namespace

bool IsHiddenFormatCharacter(wxUniChar c)
{
    const wxUint32 v = c.GetValue();
    return v == 0x061c || v == 0x180e || v == 0x200b || v == 0x200e || v == 0x200f || (v >= 0x2028 && v <= 0x202e) ||
           (v >= 0x2060 && v <= 0x206f) || v == 0xfeff;
}

wxString ShownFileName(const wxString& name, size_t maxLetters)
{
    wxString out;
    out.reserve(name.length());
    for (wxUniChar c : name)
    {
        const wxUint32 v = c.GetValue();
        if (v < 0x20 || v == 0x7f || (v >= 0x80 && v <= 0x9f))
            out += ' ';
        else if (!IsHiddenFormatCharacter(c))
            out += c;
    }
    if (maxLetters == 0 || out.length() <= maxLetters || maxLetters < 8)
        return out;
    const size_t tail = maxLetters / 3;
    const size_t head = maxLetters - 1 - tail;
    return out.Left(head) + wxString::FromUTF8("\xe2\x80\xa6") + out.Right(tail);
}

wxString SafeFileNameComponent(const wxString& name, const wxString& fallback)
{
    wxString last = name;
    const size_t cut = last.find_last_of("/\\");
    if (cut != wxString::npos)
        last = last.Mid(cut + 1);
    wxString out;
    for (wxUniChar c : last)
    {
        const wxUint32 v = c.GetValue();
        if (v < 0x20 || v == 0x7f || (v >= 0x80 && v <= 0x9f) || IsHiddenFormatCharacter(c))
            continue;
        out += c;
    }
    out.Trim(true).Trim(false);
    // No ".", "..", and no hidden files.
    while (out.StartsWith("."))
        out.Remove(0, 1);
    out.Trim(false);
    if (out.empty())
        return fallback;

    constexpr size_t kMaxBytes = 200; // leaves room below the 255-byte limit for a write suffix
    if (Utf8Bytes(out) > kMaxBytes)
    {
        wxString ext;
        const int dot = out.Find('.', true);
        if (dot != wxNOT_FOUND && out.length() - dot <= 16)
            ext = out.Mid(dot);
        wxString stem = out.Left(out.length() - ext.length());
        while (!stem.empty() && Utf8Bytes(stem) + Utf8Bytes(ext) > kMaxBytes)
            stem.RemoveLast();
        out = stem + ext;
    }
    return out;
}
