#pragma once
// The rules of the radio and TV stations as pure functions: the language icons, which addresses
// may be played or stored, playlists, the video page's address and its title messages. The
// lists, the update thread and the HTML player use them; tests check them without windows or
// network. (The list's filter is RadioStationRows in data/stationtables.h.)
#include <wx/string.h>

// The 32-pixel icon of a station's language code ("ch" 6338, ...; any other code 6331).
int LanguageIconOf(const wxString& code);

// The language code of a radio filter button (6330..6338); empty for favourites, all and
// ids outside the range.
wxString LanguageOfRadioFilter(int id);

// An address the player may be given: http, https, rtsp, rtmp or mms with a host.
bool IsPlayableStreamUrl(const wxString& url);
// The address as the debug log may show it: without user info, query and fragment.
wxString StreamUrlForLog(const wxString& url);

// The address names a playlist: it ends with "pls", "m3u" or "m3u8" (any letter case, the query
// left aside).
bool IsPlaylistUrl(const wxString& url);

// What a downloaded playlist gives for the station whose playlist address is source.
struct PlaylistEntry
{
    wxString address; // empty: nothing usable
    bool isHls = false; // an HLS playlist: the source itself is the address to play
};
// ".pls": the "File1=" line; ".m3u"/"m3u8": the first line that is neither blank nor a "#"
// comment; an HLS playlist (#EXT-X- lines) gives the source itself. Lines are trimmed, relative
// entries are resolved against source; an entry is given only with a playable scheme and never
// when it equals its source (HLS aside).
PlaylistEntry ReadPlaylist(const wxString& source, const wxString& text);
// The playlist's bytes as text: a UTF-8 byte-order mark is dropped; bytes that are not UTF-8
// are read as Latin-1.
wxString PlaylistText(const void* data, size_t size);

// The base address of the station server ("https://host"); the host comes from the setting
// "station_host", or is the vendor's.
wxString StationServerBase();

// The video page for a stream location: base + "/video/video.php?url=" + the encoded
// location; a location ending with "&fullscreen=1" loses that marker to the page address.
wxString VideoPageAddress(const wxString& base, const wxString& location);

// What a title the video page set means.
enum class VideoPageTitle
{
    Ignored,
    Volume,
    FullScreenEnter,
    FullScreenExit,
};
VideoPageTitle ClassifyVideoPageTitle(const wxString& title);

// "SetVolume(0.5);" with a period in every locale.
wxString VolumeScript(double volume);
