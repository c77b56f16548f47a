#include "data/transaction.h"

#include "app/debuglog.h"
#include "data/db.h"
#include "data/private/statements.h"

DBTransaction::DBTransaction(DB* db)
{
    if (!db || !db->IsOpen())
        return;
    m_nested = Sql(db)->InTransaction();
    if (Sql(db)->Run(m_nested ? "SAVEPOINT nested_transaction;" : "BEGIN IMMEDIATE;"))
        m_db = db;
}

DBTransaction::~DBTransaction()
{
    Rollback();
}

DBTransaction::Part DBTransaction::RunPart(const std::function<bool()>& step)
{
    if (!m_db || !Sql(m_db)->Run("SAVEPOINT part;"))
        return Part::Skipped;
    if (step())
    {
        Sql(m_db)->Run("RELEASE part;");
        return Part::Kept;
    }
    // A failure that ended the whole transaction leaves no savepoint to go back to.
    if (!Sql(m_db)->Run("ROLLBACK TO part;") || !Sql(m_db)->Run("RELEASE part;"))
    {
        Rollback();
        return Part::Broken;
    }
    return Part::Undone;
}

bool DBTransaction::Commit()
{
    if (!m_db)
        return false;
    if (!Sql(m_db)->Run(m_nested ? "RELEASE nested_transaction;" : "COMMIT;"))
    {
        DLOG("DBTransaction: COMMIT failed: %s", m_db->GetLastError());
        Rollback();
        return false;
    }
    m_db = nullptr;
    return true;
}

void DBTransaction::Rollback()
{
    if (!m_db)
        return;
    DB* db = m_db;
    m_db = nullptr;
    // A statement that failed may have ended the whole transaction already (SQLite rolls back
    // on some errors): then there is nothing left to undo.
    if (!Sql(db)->InTransaction())
        return;
    if (m_nested)
        Sql(db)->Run("ROLLBACK TO nested_transaction;") && Sql(db)->Run("RELEASE nested_transaction;");
    else
        Sql(db)->Run("ROLLBACK;");
}
