/*
 * Brings the station tables up to date on a thread of its own, with its own database connection.
 * For radio and then TV, the run imports the downloaded list, fills in the addresses to play and
 * only then announces the change, so a receiver that reloads reads the finished rows. Shutdown is
 * checked between tables, passes and rows; work already stored stays.
 */
#include "media/streamcheck.h"

#include <memory>
#include <vector>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/httpdownload.h"
#include "app/signalbus.h"
#include "app/svmanager.h"
#include "data/db.h"
#include "data/stationtables.h"
#include "media/stationrules.h"

InternetstreamCheckThread::InternetstreamCheckThread(bool skipDownload, const wxString& url)
    : ManagedThread("InternetstreamCheckThread"), m_skipDownload(skipDownload),
      m_url(url.c_str()) // a copy of its own: the text goes to another thread
{
    // Settings are read here, on the creating thread. SetServer and SetTimeouts must be called
    // before the thread starts, since Entry reads the same members without a lock.
    m_base = StationServerBase();
    if (auto* app = dynamic_cast<lumoraApp*>(wxApp::GetInstance()))
        m_caFile = app->GetStringCopy(SETTING_STATION_CA_FILE);
}

bool InternetstreamCheckThread::Download(const wxString& url, size_t limit, wxMemoryBuffer& buffer)
{
    HttpDownload download;
    download.SetMaxBufferSize(limit);
    download.SetTimeouts(m_connectSeconds, m_stallSeconds);
    // An empty body counts as a failure. Unlike the station lists, playlists are fetched without
    // RequireHttps, as stations may use plain http.
    return download.DownloadToBuffer(url, buffer, nullptr, nullptr, true) && buffer.GetDataLen() > 0;
}

wxThread::ExitCode InternetstreamCheckThread::Entry()
{
    std::unique_ptr<DB> db = DB::OpenForThisThread();
    if (!db || !db->IsOpen())
        return nullptr;
    struct Table
    {
        StationKind kind;
        const char* name;
        const char* path;
        int signal;
        bool resolve;
    };
    for (const Table& t :
         {Table{StationKind::Radio, "radiostreams", "/files/radio_streams.json", SIGNAL_RADIO_LIST_UPDATED, true},
          Table{StationKind::Tv, "tvstreams", "/files/tv_streams.json", SIGNAL_TV_LIST_UPDATED, false}})
    {
        if (TestDestroy())
            break;
        bool changed = false;
        if (!m_skipDownload)
        {
            // The lists say what the player gets: only over https, with the certificate checked.
            HttpDownload download;
            download.RequireHttps(m_caFile);
            download.SetMaxBufferSize(kMaxListBytes);
            download.SetTimeouts(m_connectSeconds, m_stallSeconds);
            wxMemoryBuffer buffer;
            if (download.DownloadToBuffer(m_base + t.path, buffer, nullptr, nullptr, true))
                changed = db->ImportStreamList(
                    t.name, wxString::FromUTF8(static_cast<const char*>(buffer.GetData()), buffer.GetDataLen()), true);
            else
                DLOG("InternetstreamCheckThread: no list for %s: %s", t.name, download.GetErrorText());
        }
        // Runs even when the download failed or was skipped, since rows already in the table may
        // still need an address.
        ResolvePlaylists(*db, t.kind, t.resolve);
        if (changed && !TestDestroy())
            SignalBus::Get().Emit(t.signal, -1, wxString());
    }
    return nullptr;
}

void InternetstreamCheckThread::ResolvePlaylists(DB& db, StationKind kind, bool resolve)
{
    // If a.pls names b.m3u and that names a stream, pass one stores b.m3u as dirty and pass two
    // reads it and stores the stream. Playlists naming each other end at kMaxPasses. Without
    // resolve nothing is dirty, so one pass is enough.
    for (int pass = 0; pass < kMaxPasses && !TestDestroy(); ++pass)
    {
        // The rows are read first and updated afterwards, never under an open cursor.
        const std::vector<StationToResolve> rows = ListStationsToResolve(db, kind, m_url);
        bool again = false;
        for (const StationToResolve& row : rows)
        {
            if (TestDestroy())
                return;
            // A chain of playlists resolved halfway goes on where it stopped.
            const wxString source = resolve && IsPlaylistUrl(row.realUrl) && row.realUrl != row.url ? row.realUrl : row.url;
            wxString result = source;
            bool dirty = false;
            if (resolve && IsPlaylistUrl(source))
            {
                // Cleared first, so that a refused address, a failed download or a playlist
                // without a usable entry all end in the empty result skipped below.
                result.clear();
                wxMemoryBuffer buffer;
                if (IsPlayableStreamUrl(source) && Download(source, kMaxPlaylistBytes, buffer))
                {
                    // For HLS the address is the source, which may itself end in "m3u8"; without
                    // the isHls test it would be fetched again in every pass.
                    const PlaylistEntry entry = ReadPlaylist(source, PlaylistText(buffer.GetData(), buffer.GetDataLen()));
                    result = entry.address;
                    // A playlist naming a further playlist is followed in the next pass.
                    dirty = !entry.isHls && IsPlaylistUrl(result);
                }
            }
            if (result.empty())
                continue; // stays marked and is tried again in the next run
            if (StoreResolvedStream(db, kind, row.id, result, dirty) > 0 && dirty)
                again = true;
        }
        if (!again)
            break;
    }
}

bool StartInternetstreamCheck(bool skipDownload, const wxString& url)
{
    // The pointer is not kept, so a run started here uses the server from the settings and the
    // default timeouts.
    return (new InternetstreamCheckThread(skipDownload, url))->Start();
}
