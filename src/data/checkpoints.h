#pragma once
// When the write-ahead log is copied into the database file. SQLite does so after any
// connection's commit that leaves 1000 pages in the log; during a long run of writes (a mail
// receive) that copies every blob a second time while the run goes on, on whichever thread
// commits next, the GUI's included.
class DB;

// While one lives, no connection of the program checkpoints the log by itself: the run's blobs
// are written once, into the log. CheckpointNow catches up afterwards.
class CheckpointPause
{
public:
    CheckpointPause();
    ~CheckpointPause();
    CheckpointPause(const CheckpointPause&) = delete;
    CheckpointPause& operator=(const CheckpointPause&) = delete;
};

// Copies the log into the file and empties it, on db's connection (the other connections may
// write meanwhile until only the emptying is left); false when it could not be done whole (the
// log stays valid and is copied later).
bool CheckpointNow(DB& db);
