// The debug log: memory copy and file, line format, privacy of the file, the cap on the
// memory copy and logging from several threads at once.
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "app/debuglog.h"
#include "support/testutil.h"

namespace {

// Exercises the two outputs of DebugLog: a memory copy that Log fills whether or not the log is
// enabled, and a file that is written only when it is enabled and has a path. LogToFile leaves the
// memory copy alone. Compile-time checks come first and settle which arguments are accepted as a
// format. Most tests use a log of their own, while the last one swaps the global log, the wxLog
// target and the assert handler and must restore all three.
template <typename F>
concept CanLogWithFormat = requires(DebugLog& log, F format) { log.Log(format, 1); };
template <typename F>
concept CanLogToFileWithFormat = requires(DebugLog& log, F format) { log.LogToFile(format, 1); };

// Text from outside can be logged only as an argument: a format must be a literal.
static_assert(!CanLogWithFormat<wxString>);
// A literal would convert to this type, but a plain pointer's text is not known at compile time,
// so it is refused.
static_assert(!CanLogWithFormat<const char*>);
static_assert(!CanLogToFileWithFormat<wxString>);
// These two show that the refusals above come from the format's type and not from Log being
// uncallable altogether.
static_assert(requires(DebugLog& log) { log.Log("%d", 1); });
static_assert(requires(DebugLog& log) { log.Log(wxString("finished message")); });

// Splits at CR LF only, so a lone newline stays inside its line. A tail without CR LF is marked
// instead of dropped: "a\r\nb" gives "a" and "b<no CR LF>", which then fails a comparison. Empty
// text gives no lines.
std::vector<std::string> FileLines(const wxString& path)
{
    std::vector<std::string> lines;
    std::string text = testutil::ReadFile(path);
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos)
        {
            lines.push_back(text.substr(pos) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// Group 1 is the message without its date. The class [\s\S] is used because a dot does not match a
// line break, and "two\nlines" has to match as one message.
const std::regex kDated(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}: ([\s\S]*)$)");

} // namespace

TEST(DebugLog, OffKeepsTheMemoryCopyAndWritesNothing)
{
    testutil::TempDir dir;
    DebugLog log;
    log.SetPath(dir.File("log.txt"));
    log.Log("first %d", 1);
    log.Log(wxString("second"));
    log.LogToFile("only for the file %s", "x");
    log.LogToFile(wxString("only for the file"));
    EXPECT_EQ(log.GetMemoryCopy(), "first 1\r\nsecond\r\n");
    EXPECT_FALSE(wxFileName::FileExists(dir.File("log.txt")));
}

TEST(DebugLog, OnWithoutPathWritesNothing)
{
    testutil::TempDir dir;
    DebugLog log;
    log.Enable();
    log.Log("kept in memory");
    log.WriteLine("nowhere to go");
    EXPECT_EQ(log.GetMemoryCopy(), "kept in memory\r\n");
    wxArrayString files;
    EXPECT_EQ(wxDir::GetAllFiles(dir.Path(), &files), 0u);
}

TEST(DebugLog, OnWritesDatedLinesToAPrivateFile)
{
    testutil::TempDir dir;
    const wxString path = dir.File("lumora-debug.txt");
    DebugLog log;
    log.SetPath(path);
    log.Enable();
    log.Log("%s\r\nlumoraApp::OnInit - logfile enabled", wxString('=', 36));
    log.LogToFile("thread '%s' stopped after %d ms", "Receive %s%n", 20);
    // Goes through the overload for finished messages; read as a format, the percent sign would
    // start a conversion.
    log.Log(wxString("100% plain"));
    log.Log("two\nlines");
    // The literal is split before the "e" because that letter is a hex digit and would otherwise
    // be taken into the \x9F escape.
    log.Log(wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F" "e"));

    EXPECT_EQ(log.GetMemoryCopy(), wxString('=', 36) + "\r\nlumoraApp::OnInit - logfile enabled\r\n100% plain\r\n"
                                       "two\nlines\r\n" + wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F" "e") + "\r\n")
        << "LogToFile leaves the memory copy alone";

    std::vector<std::string> lines = FileLines(path);
    // Five messages give six lines, since the first one contains a CR LF of its own; only its
    // first half carries a date.
    ASSERT_EQ(lines.size(), 6u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, kDated)) << lines[0];
    EXPECT_EQ(m[1], std::string(36, '='));
    EXPECT_EQ(lines[1], "lumoraApp::OnInit - logfile enabled") << "a line break inside the message stays as it is";
    ASSERT_TRUE(std::regex_match(lines[2], m, kDated)) << lines[2];
    EXPECT_EQ(m[1], "thread 'Receive %s%n' stopped after 20 ms") << "an argument is never read as a format";
    ASSERT_TRUE(std::regex_match(lines[3], m, kDated));
    EXPECT_EQ(m[1], "100% plain");
    ASSERT_TRUE(std::regex_match(lines[4], m, kDated));
    EXPECT_EQ(m[1], "two\nlines");
    ASSERT_TRUE(std::regex_match(lines[5], m, kDated));
    EXPECT_EQ(m[1], "Gr\xC3\xBC\xC3\x9F" "e") << "the file is UTF-8";

    struct stat st;
    ASSERT_EQ(stat(path.fn_str(), &st), 0);
    // The mask 077 selects all rights of group and others: mode 0600 leaves 0, while 0644 would
    // leave 044.
    EXPECT_EQ(st.st_mode & 077, 0u) << "the log names the user's files and addresses";
}

TEST(DebugLog, FileThatCannotBeOpenedIsSkippedAndRetried)
{
    testutil::TempDir dir;
    const wxString path = dir.File("later/log.txt");
    DebugLog log;
    log.SetPath(path);
    log.Enable();
    // The folder is missing, so the file cannot be opened. The single line expected below shows
    // that this message is not written later, and that the next one tries to open the file again.
    log.Log("lost");
    wxFileName::Mkdir(dir.File("later"), 0700);
    log.Log("written");
    std::vector<std::string> lines = FileLines(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(": written"), std::string::npos);
}

TEST(DebugLog, MemoryCopyIsCappedByDroppingTheOldestLines)
{
    DebugLog log;
    const int count = 100000;
    // Each entry is 13 characters with its CR LF, 1,300,000 in all. The loop tests the cap only
    // while kMemoryCap is below that; a larger cap needs a larger count.
    for (int i = 0; i < count; ++i)
        log.Log("line %06d", i);
    wxString copy = log.GetMemoryCopy();
    EXPECT_LE(copy.length(), DebugLog::kMemoryCap);
    EXPECT_GT(copy.length(), DebugLog::kMemoryCap / 2) << "the copy keeps most of its allowance";
    EXPECT_TRUE(copy.StartsWith("line ")) << "only whole lines are dropped";
    EXPECT_TRUE(copy.EndsWith(wxString::Format("line %06d\r\n", count - 1)));

    // One message longer than the cap keeps its newest part.
    log.Log(wxString('a', DebugLog::kMemoryCap) + "END");
    // With its line end this message is kMemoryCap + 5 characters, so dropping whole lines cannot
    // be enough and the message itself has to be cut at the front.
    copy = log.GetMemoryCopy();
    EXPECT_LE(copy.length(), DebugLog::kMemoryCap);
    EXPECT_TRUE(copy.EndsWith("aEND\r\n"));
}

TEST(DebugLog, SeveralThreadsLogAtOnceWithoutLosingOrMixingLines)
{
    testutil::TempDir dir;
    const wxString path = dir.File("log.txt");
    DebugLog log;
    log.SetPath(path);
    log.Enable();
    const int threads = 8, perThread = 500;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&log, t] {
            for (int i = 0; i < perThread; ++i)
            {
                // Odd numbers go to both outputs, even ones only to the file: 8 threads with 500
                // messages make 4000 file lines and 2000 lines in memory.
                if (i % 2)
                    log.Log("worker %d line %d", t, i);
                else
                    log.LogToFile("worker %d line %d", t, i);
                // Reads the copy while other threads append to it; the result does not matter
                // here.
                if (i % 100 == 0)
                    (void)log.GetMemoryCopy();
            }
        });
    for (auto& w : workers)
        w.join();

    std::set<std::string> seen;
    std::smatch m;
    for (const std::string& line : FileLines(path))
    {
        ASSERT_TRUE(std::regex_match(line, m, kDated)) << line;
        // Thread and line number make each message unique, so a failed insert means a repeated
        // line, and the size check after the loop finds lost ones.
        EXPECT_TRUE(seen.insert(m[1]).second) << "twice: " << line;
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(threads * perThread));

    wxString copy = log.GetMemoryCopy();
    std::istringstream in(std::string(copy.utf8_str()));
    size_t memoryLines = 0;
    // The \r is expected because getline removes only the newline. A single digit for the worker
    // is enough for up to ten threads.
    const std::regex memoryLine(R"(^worker \d line \d+\r$)");
    for (std::string line; std::getline(in, line);)
    {
        ASSERT_TRUE(std::regex_match(line, memoryLine)) << line;
        ++memoryLines;
    }
    EXPECT_EQ(memoryLines, static_cast<size_t>(threads * perThread / 2));
}

TEST(FrameworkMessages, GoToTheDebugLogNotToTheUser)
{
    DebugLog* oldLog = gDebugLog;
    DebugLog log;
    gDebugLog = &log;
    wxLog* oldTarget = wxLog::SetActiveTarget(nullptr);
    wxAssertHandler_t oldHandler = wxSetAssertHandler(nullptr);
    RouteFrameworkMessagesToDebugLog();

    wxLogError("file '%s', line %d: '=' expected.", "lumora.ini", 528);
    wxLogWarning("Invalid lock file");
    wxFAIL_MSG("hostile input"); // a failed assertion is logged, never a box or an abort
    // A log target may hold messages back, so it is flushed before the text is read.
    wxLog::FlushActive();
    const wxString text = log.GetMemoryCopy();

    // SetActiveTarget returns the target it replaces without deleting it, so the one installed for
    // this test is deleted here.
    delete wxLog::SetActiveTarget(oldTarget);
    wxSetAssertHandler(oldHandler);
    // The global must stop pointing at the local log before that goes out of scope.
    gDebugLog = oldLog;
    EXPECT_NE(text.Find("line 528: '=' expected."), wxNOT_FOUND) << text;
    EXPECT_NE(text.Find("Invalid lock file"), wxNOT_FOUND);
    EXPECT_NE(text.Find("hostile input"), wxNOT_FOUND);
}
