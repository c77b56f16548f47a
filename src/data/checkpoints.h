#pragma once
// When the write-ahead log is copied into the database file. SQLite does so after any
// connection's commit that leaves 1000 pages in the log, on whichever thread commits, the GUI's
// included; during a long run of writes (a mail receive) that would stall the run and the GUI.
#include <cstdint>
#include <functional>

class DB;

// While one lives, no commit copies the log by itself: a thread of its own copies it while
// the run goes on, and a commit that finds the log at kLogRestartPages waits only for that
// thread to copy the last pages, after which the next write starts the log over. The log thus
// stays within some kLogRestartPages pages plus one transaction. CheckpointNow empties it after.
// Once stopping (the run's stop request) says yes, no commit waits for that thread any more: the
// program is ending, and the last connection copies the log as it closes. The pause ends at
// once, breaking off a copy under way.
class CheckpointPause
{
public:
    explicit CheckpointPause(std::function<bool()> stopping = nullptr);
    ~CheckpointPause();
    CheckpointPause(const CheckpointPause&) = delete;
    CheckpointPause& operator=(const CheckpointPause&) = delete;
};

// Pages in the log at which the copying thread starts, and at which the log starts over.
constexpr int kLogCopyPages = 1024;
constexpr int kLogRestartPages = 8192;

// Copies the log into the file and empties it, on db's connection (the other connections may
// write meanwhile until only the emptying is left); false when it could not be done whole: a
// reader of an older state held it back. Then a thread of its own tries again until the log is
// empty, for nothing else may write again for hours.
bool CheckpointNow(DB& db);

// Ends those tries (the main connection, before it closes: the last connection empties the log).
void StopLogTidying();
