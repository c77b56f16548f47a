#pragma once
// The station-list thread: downloads the current radio and TV station lists from the station
// server and merges them into the tables (updates and deletions; the user's own stations stay
// as they are), then works out the address to play of every station that needs it: a radio
// playlist's first entry, followed through at most five nested playlists. Changed tables are
// announced with SIGNAL_RADIO_LIST_UPDATED and SIGNAL_TV_LIST_UPDATED (on this thread).
#include <wx/buffer.h>

#include "app/threads.h"
#include "data/stationtables.h"

class DB;

class InternetstreamCheckThread : public ManagedThread
{
public:
    // skipDownload: only resolve addresses. url not empty: only the stations with that address
    // (entered or resolved). The server comes from the settings (StationServerBase).
    InternetstreamCheckThread(bool skipDownload, const wxString& url);

    // Another server ("scheme://host[:port]") and the certificates to trust for it.
    void SetServer(const wxString& base, const wxString& caFile)
    {
        m_base = base;
        m_caFile = caFile;
    }
    // Limits of the transfers (connect and stall seconds).
    void SetTimeouts(long connectSeconds, long stallSeconds)
    {
        m_connectSeconds = connectSeconds;
        m_stallSeconds = stallSeconds;
    }
    // The run on the calling thread (tests).
    void RunHere() { Entry(); }

    static constexpr size_t kMaxListBytes = 2u << 20;
    static constexpr size_t kMaxPlaylistBytes = 256u << 10;
    static constexpr int kMaxPasses = 5;

protected:
    ExitCode Entry() override;

private:
    // Fills real_url of one table; resolve: read playlists (radio) rather than keep the address.
    void ResolvePlaylists(DB& db, StationKind kind, bool resolve);
    bool Download(const wxString& url, size_t limit, wxMemoryBuffer& buffer);

    const bool m_skipDownload;
    const wxString m_url;
    wxString m_base;
    wxString m_caFile;
    long m_connectSeconds = 15;
    long m_stallSeconds = 20;
};

// Creates and starts a thread; false when it could not start.
bool StartInternetstreamCheck(bool skipDownload, const wxString& url);
