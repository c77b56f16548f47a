#pragma once
// A write transaction on one connection: one sync to disk for many rows, and nothing of a failed
// one left behind. Every transaction of the data layer goes through it too.
#include <functional>

class DB;

class DBTransaction
{
public:
    // Begins at once with the write lock (BEGIN IMMEDIATE). Inside a transaction already open
    // on the connection it is a savepoint of that one: committing keeps its rows for the outer
    // transaction to commit, rolling back undoes only its own. With a null or closed
    // connection, or when it cannot begin, nothing is open: Active() is false and every call
    // fails.
    explicit DBTransaction(DB* db);
    // Rolls back what was not committed.
    ~DBTransaction();

    DBTransaction(const DBTransaction&) = delete;
    DBTransaction& operator=(const DBTransaction&) = delete;

    bool Active() const { return m_db != nullptr; }

    // A part of the transaction kept or undone alone (a savepoint).
    enum class Part
    {
        Kept,     // step returned true: its rows stay in the transaction
        Undone,   // step returned false: its rows are gone, the rest of the transaction stays
        Skipped,  // the savepoint could not be made: step did not run
        Broken,   // step's rows could not be undone: the transaction was rolled back whole
    };
    Part RunPart(const std::function<bool()>& step);

    // False when it could not be committed: then it was rolled back. Active() is false after.
    bool Commit();
    void Rollback();

private:
    DB* m_db = nullptr;
    bool m_nested = false;
};
