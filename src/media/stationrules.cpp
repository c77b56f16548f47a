/*
 * Turns station data into what a player, the log or the video page can take, by string work alone
 * apart from one read of the application's settings. A downloaded playlist goes through
 * PlaylistText and then ReadPlaylist, which resolves the entry it picks and passes it through
 * IsPlayableStreamUrl, so an address out of a playlist meets the same rule as any other address
 * checked there. Nothing is remembered between calls.
 */
#include "media/stationrules.h"

#include <charconv>

#include <wx/tokenzr.h>
#include <wx/uri.h>

#include "app/addresses.h"
#include "app/app.h"
#include "app/svmanager.h"
#include "platform/http.h"

// The match is exact and case-sensitive: "de" gives 6332, "DE" falls through to 6331.
// LanguageOfRadioFilter holds the reverse mapping, so a new language needs an entry in both.
int LanguageIconOf(const wxString& code)
{
    static const struct
    {
        const char* code;
        int icon;
    } kIcons[] = {{"de", 6332}, {"en", 6333}, {"es", 6334}, {"fr", 6335}, {"tr", 6336}, {"at", 6337}, {"ch", 6338}};
    for (const auto& i : kIcons)
        if (code == i.code)
            return i.icon;
    return 6331;
}

wxString LanguageOfRadioFilter(int id)
{
    switch (id)
    {
    case 6332: return "de";
    case 6333: return "en";
    case 6334: return "es";
    case 6335: return "fr";
    case 6336: return "tr";
    case 6337: return "at";
    case 6338: return "ch";
    default: return wxString();
    }
}

namespace {

wxString SchemeOf(const wxString& url)
{
    // Find gives -1 without "://", and 0 means that nothing stands before it; both yield an empty
    // scheme, which IsPlayableStreamUrl refuses.
    const int colon = url.Find("://");
    return colon > 0 ? url.Left(static_cast<size_t>(colon)).Lower() : wxString();
}

} // namespace

bool IsPlayableStreamUrl(const wxString& url)
{
    const wxString scheme = SchemeOf(url);
    if (scheme != "http" && scheme != "https" && scheme != "rtsp" && scheme != "rtmp" && scheme != "mms")
        return false;
    for (wxUniChar c : url)
        if (c < 0x21 || c == 0x7f)
            return false; // blanks or control characters: no address, and a trap in the log
    const wxURI uri(url);
    return !uri.GetServer().empty();
}

wxString StreamUrlForLog(const wxString& url)
{
    const int colon = url.Find("://");
    if (colon <= 0)
        return url.BeforeFirst('?').BeforeFirst('#');
    const wxString scheme = url.Left(static_cast<size_t>(colon) + 3);
    wxString rest = url.Mid(static_cast<size_t>(colon) + 3).BeforeFirst('?').BeforeFirst('#');
    const wxString authority = rest.BeforeFirst('/');
    const wxString path = rest.Find('/') == wxNOT_FOUND ? wxString() : "/" + rest.AfterFirst('/');
    const wxString host = authority.Find('@') == wxNOT_FOUND ? authority : authority.AfterLast('@');
    return scheme + host + path;
}

bool IsPlaylistUrl(const wxString& url)
{
    const wxString path = url.BeforeFirst('?').BeforeFirst('#').Lower();
    return path.EndsWith("pls") || path.EndsWith("m3u") || path.EndsWith("m3u8");
}

PlaylistEntry ReadPlaylist(const wxString& source, const wxString& text)
{
    PlaylistEntry entry;
    const wxString lowerSource = source.BeforeFirst('?').Lower();
    const bool pls = lowerSource.Contains(".pls");
    const bool m3u = !pls && (lowerSource.Contains(".m3u") || lowerSource.EndsWith("m3u") ||
                              lowerSource.EndsWith("m3u8"));
    wxString found;
    wxStringTokenizer lines(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    while (lines.HasMoreTokens())
    {
        wxString line = lines.GetNextToken();
        line.Trim(true).Trim(false); // blanks, tabs and the CR of CRLF files
        if (line.empty())
            continue;
        // Tested on every line and before the playlist's type matters, so an HLS mark wins even
        // over an entry found earlier.
        if (line.Upper().StartsWith("#EXT-X-"))
        {
            // A stream of segments (or a choice of them): the player reads it itself.
            entry.isHls = true;
            entry.address = source;
            return entry;
        }
        if (!found.empty())
            continue; // an HLS mark may still follow
        // The key is compared in lower case but the value is cut from the untouched line, because
        // paths can be case-sensitive.
        if (pls && line.Lower().StartsWith("file1="))
            found = line.Mid(6).Trim(false);
        else if (m3u && !line.StartsWith("#"))
            found = line;
    }
    if (found.empty())
        return entry;
    const wxString absolute =
        wxString::FromUTF8(platform::ResolveUrl(std::string(source.utf8_str()), std::string(found.utf8_str())));
    // An entry equal to its source would only have the same playlist fetched again.
    if (absolute.empty() || !IsPlayableStreamUrl(absolute) || absolute == source)
        return entry;
    entry.address = absolute;
    return entry;
}

wxString PlaylistText(const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    if (size >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF && static_cast<unsigned char>(bytes[1]) == 0xBB &&
        static_cast<unsigned char>(bytes[2]) == 0xBF)
    {
        bytes += 3;
        size -= 3;
    }
    wxString text = wxString::FromUTF8(bytes, size);
    // FromUTF8 returns an empty string for invalid input, so empty text with bytes left means
    // another encoding. A file holding only the mark has size 0 by now and stays empty.
    if (text.empty() && size > 0)
        text = wxString(bytes, wxConvISO8859_1, size);
    return text;
}

wxString StationServerBase()
{
    wxString host;
    if (auto* app = dynamic_cast<lumoraApp*>(wxApp::GetInstance()))
    {
        host = app->GetStringCopy(SETTING_STATION_HOST);
        if (host.empty())
            host = app->GetVendorHost();
    }
    return "https://" + host;
}

wxString VideoPageAddress(const wxString& base, const wxString& location)
{
    static const wxString kMarker = "&fullscreen=1";
    wxString stream = location;
    // EndsWith overwrites stream only on a match. The marker must go before encoding, or it would
    // become part of the url parameter.
    const bool fullScreen = stream.EndsWith(kMarker, &stream);
    wxString page = base + "/video/video.php?url=" + UrlEncode(stream);
    if (fullScreen)
        page += kMarker;
    return page;
}

VideoPageTitle ClassifyVideoPageTitle(const wxString& title)
{
    // Only the prefix decides: "volume=0.4" is Volume, and the number is not read here.
    if (title.StartsWith("volume="))
        return VideoPageTitle::Volume;
    if (title.StartsWith("fullscreenexit"))
        return VideoPageTitle::FullScreenExit;
    if (title.StartsWith("fullscreenenter"))
        return VideoPageTitle::FullScreenEnter;
    return VideoPageTitle::Ignored;
}

wxString VolumeScript(double volume)
{
    // Like "%g", but with a period whatever the process locale says.
    char text[32];
    // Six significant digits with sign and exponent fit easily into 32 characters, so the error
    // code needs no test.
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, volume, std::chars_format::general, 6);
    return "SetVolume(" + wxString::FromAscii(text, static_cast<size_t>(r.ptr - text)) + ");";
}
