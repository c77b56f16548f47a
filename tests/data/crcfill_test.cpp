// The thread that fills in the checksums of attachments stored by earlier versions.
#include <gtest/gtest.h>

#include <chrono>

#include <wx/datetime.h>

#include "app/threads.h"
#include "data/crcfill.h"
#include "data/mailtables.h"
#include "data/private/statements.h"
#include "tablefixture.h"

namespace {

using namespace std::chrono_literals;

using CrcFill = TableFixture;

// On a connection of its own, while the GUI thread's stays in use, and one run at a time.
TEST_F(CrcFill, TheThreadFillsEveryOldRowOnItsOwnConnectionOneRunAtATime)
{
    const int mail = AddEmail(EMAIL_FOLDER_INBOX, "uid-c", "a@x.org", "b@y.org", "s", "t", "", wxDateTime::Now());
    ASSERT_GT(mail, 0);
    for (int id = 900; id < 903; ++id)
        ASSERT_TRUE(Sql(db)->Run("INSERT INTO attachments (id, email_id, filename, data) VALUES(?, ?, 'old', X'61');",
                                 DBValue(id), DBValue(mail)));
    ASSERT_TRUE(StartAttachmentCrcFill(100ms));
    EXPECT_FALSE(StartAttachmentCrcFill()) << "a second run while the first waits";
    // The GUI thread's connection writes meanwhile.
    EXPECT_GT(AddEmail(EMAIL_FOLDER_INBOX, "uid-d", "a@x.org", "b@y.org", "s", "t", "", wxDateTime::Now()), 0);
    ASSERT_TRUE(testutil::PollUntil([] { return !ThreadManager::Get().IsRunning("AttachmentCrcThread"); }, 60000));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM attachment_crcs WHERE crc='e8b7be43'"), 3);
}

} // namespace
