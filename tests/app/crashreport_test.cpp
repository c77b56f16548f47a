// The crash report's files: no password ever reaches the copy of the ini file.
#include <gtest/gtest.h>

#include "app/crashreport.h"
#include "support/testutil.h"

namespace {

// Checks the redaction on single lines and on a whole text, then through AssembleCrashReport with
// real files in a temporary folder.
TEST(CrashReport, RedactsEveryKeyThatNamesASecret)
{
    const struct
    {
        const char* line;
        // The cut is at the first equals sign: "EMAIL_SMTP_PASSWORD = x=y" keeps the space before
        // it and loses " x=y" whole.
        const char* expected;
    } cases[] = {
        {"email_password=hunter2", "email_password=***"},
        {"EMAIL_SMTP_PASSWORD = x=y", "EMAIL_SMTP_PASSWORD =***"},
        {"proxy_passwd=x", "proxy_passwd=***"},
        {"api_token=abc", "api_token=***"},
        {"email_login=jo@example.org", "email_login=jo@example.org"},
        {"[email]", "[email]"},
        {"comment without key", "comment without key"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RedactIniText(wxString::FromUTF8(c.line)), wxString::FromUTF8(c.expected)) << c.line;
    // Line breaks and neighbouring keys have to survive, including the final newline.
    EXPECT_EQ(RedactIniText("a=1\nemail_password=secret\nb=2\n"), "a=1\nemail_password=***\nb=2\n");
}

TEST(CrashReport, FolderHoldsTheLogAndTheRedactedIni)
{
    testutil::TempDir data;
    ASSERT_TRUE(testutil::WriteFile(data.File("lumora.ini"), "language=de\nemail_password=hunter2\n"));
    ASSERT_TRUE(testutil::WriteFile(data.File("lumora-debug.txt"), "a log line\n"));
    // The slash at the end is needed because file names are appended directly. The folder does not
    // exist yet, so assembling the report has to create it.
    const wxString report = data.File("crashrpt/");
    ASSERT_TRUE(AssembleCrashReport(report, data.File("lumora-debug.txt"), data.File("lumora.ini")));
    EXPECT_EQ(testutil::ReadFile(report + kCrashLogName), "a log line\n");
    const std::string ini = testutil::ReadFile(report + kCrashIniName);
    EXPECT_EQ(ini, "language=de\nemail_password=***\n");
    EXPECT_EQ(ini.find("hunter2"), std::string::npos);
}

} // namespace
