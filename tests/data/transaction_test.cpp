// A transaction opened inside another is a savepoint of it: its rows go with the outer one's
// end, and undoing it leaves the outer transaction's rows alone.
#include <gtest/gtest.h>

#include "data/private/statements.h"
#include "data/tablefixture.h"
#include "data/transaction.h"

namespace {

using Transactions = TableFixture;

TEST_F(Transactions, AnInnerTransactionIsPartOfTheOuterOne)
{
    struct Case
    {
        bool commitInner;
        bool commitOuter;
        const char* expected; // the labels stored, in order
    } cases[] = {
        {true, true, "outer inner"},
        {false, true, "outer"},
        {true, false, "<none>"},
        {false, false, "<none>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "inner " << c.commitInner << ", outer " << c.commitOuter);
        ASSERT_TRUE(Sql(db)->Run("DELETE FROM bookmarks"));
        {
            DBTransaction outer(db.get());
            ASSERT_TRUE(outer.Active());
            ASSERT_TRUE(Sql(db)->Run("INSERT INTO bookmarks (url, label) VALUES('a', 'outer')"));
            {
                DBTransaction inner(db.get());
                ASSERT_TRUE(inner.Active());
                ASSERT_TRUE(Sql(db)->Run("INSERT INTO bookmarks (url, label) VALUES('b', 'inner')"));
                if (c.commitInner)
                {
                    EXPECT_TRUE(inner.Commit());
                }
            }
            EXPECT_TRUE(Sql(db)->InTransaction()) << "the inner end leaves the outer transaction open";
            if (c.commitOuter)
            {
                EXPECT_TRUE(outer.Commit());
            }
        }
        EXPECT_FALSE(Sql(db)->InTransaction());
        EXPECT_EQ(Text("SELECT COALESCE(group_concat(label, ' '), '<none>') FROM (SELECT label FROM bookmarks ORDER BY id)"),
                  c.expected);
    }
}

} // namespace
