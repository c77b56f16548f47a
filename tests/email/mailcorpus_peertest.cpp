// Real mail nobody here wrote: Python's own e-mail test corpus delivered to a real Dovecot,
// received by the real receive run, and each stored mail compared with what Python's parser
// (tests/email/mailoracle.py, run by the system's python3, whose library holds the corpus)
// reads from the same message as the server sends it.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>

#include <wx/dir.h>
#include <wx/filename.h>

#include "app/datetexts.h"
#include "app/threads.h"
#include "data/json.h"
#include "data/mailtables.h"
#include "data/private/statements.h"
#include "data/tablefixture.h"
#include "email/emailreceive.h"
#include "email/mailread.h"
#include "support/dovecot.h"
#include "support/mailrun.h"

namespace {

// Receives the corpus twice over POP3 and then checks the stored rows field by field against the
// JSON the oracle prints. The file's base name serves as uid and ties together the delivered
// message, its database row and its entry in the table of known differences; the oracle's answer
// is found by position, so the file list and the uid list must keep the same order. A difference
// passes only if that table lists it, and a listed one that no longer occurs fails as well.
const char* const kCorpus = "/usr/lib/python3.11/test/test_email/data";
// A full path is needed because posix_spawn() does not search PATH.
const char* const kPython = "/usr/bin/python3";

// These reasons are for the reader alone: the test looks up the map's keys and does not print the
// texts.
const char* const kComment =
    "the sender's name is an address comment, \"bbb@ddd.com (John X. Doe)\", which Python drops";
const char* const kNoBoundary = "a multipart without a (matching) boundary has no parts: its content is the text to "
                                 "read, where Python makes it a file";

// Where the program reads a message otherwise than Python's parser, and the program is right.
const std::map<std::pair<std::string, std::string>, const char*> kProgramIsRight = {
    {{"msg_01", "sender"}, kComment},
    {{"msg_03", "sender"}, kComment},
    {{"msg_04", "sender"}, kComment},
    {{"msg_06", "sender"}, kComment},
    {{"msg_14", "sender"}, kComment},
    {{"msg_20", "sender"}, kComment},
    {{"msg_27", "sender"}, kComment},
    {{"msg_29", "sender"}, kComment},
    {{"msg_44", "sender"}, kComment},
    {{"msg_15", "parts"},
     "the inner multipart reuses the outer boundary: Python ends the outer part at the inner's end line and "
     "loses the attached picture"},
    {{"msg_17", "text"}, kNoBoundary},
    {{"msg_17", "parts"}, kNoBoundary},
    {{"msg_25", "text"}, kNoBoundary},
    {{"msg_25", "parts"}, kNoBoundary},
    {{"msg_31", "text"}, kNoBoundary},
    {{"msg_31", "parts"}, kNoBoundary},
    {{"msg_41", "text"}, kNoBoundary},
    {{"msg_41", "parts"}, kNoBoundary},
    {{"msg_36", "parts"},
     "message/external-body parts only point at files elsewhere: each pointer is kept as a small file, where "
     "Python reads a pointer's empty body as text"},
    {{"msg_38", "parts"},
     "boundary lines with blanks after them inside a text part end the part, as RFC 2046 allows; Python keeps "
     "them as text"},
    {{"msg_39", "parts"},
     "the inner multiparts reuse their parent's boundary: Python ends the parent at the first inner end line and "
     "keeps two of the six patches"},
    {{"msg_43", "sender"},
     "the empty address \"<>\" is none, the name is the sender; Python takes the brackets for an address"},
};

// Blanks of every kind as one space, none at the ends: how a header reads on the screen.
wxString Words(const wxString& text)
{
    wxString out;
    // A blank is only remembered here and written before the next visible character, so blanks at
    // the end are dropped; the check for an empty result drops those at the start. " a \r\n b "
    // becomes "a b".
    bool blank = false;
    for (wxUniChar c : text)
    {
        if (wxIsspace(c))
            blank = !out.empty();
        else
        {
            if (blank)
                out += ' ';
            out += c;
            blank = false;
        }
    }
    return out;
}

// The first 200 characters of a text, line ends as "\n", blanks around it trimmed.
wxString Start(wxString text)
{
    // Done before the cut, so that a line end counts as one of the 200 characters.
    text.Replace("\r\n", "\n");
    // Trimmed again after the cut, which may fall right behind a blank. The oracle's text is
    // compared as it comes, so it has to be shortened by the same rule.
    return text.Trim(true).Trim(false).Left(200).Trim(true);
}

// Sorted and joined by "|".
wxString Joined(std::vector<wxString> items)
{
    // The parts come from two tables by queries without an ORDER BY, so only a sorted list can be
    // compared. The parameter is a copy, which leaves the caller's list in its order.
    std::sort(items.begin(), items.end());
    wxString out;
    for (const wxString& item : items)
        out += (out.empty() ? "" : "|") + item;
    return out;
}

wxString JsonText(JsonValue& v)
{
    return wxString::FromUTF8(v.RawString());
}

struct Corpus : TableFixture
{
    // Has to be filled before ReceiveOnce() is called; the test does so once the server's port is
    // known, and both runs use the same one.
    Pop3Snapshot snapshot;

    // Returns the thread's own result and hands the number of new mails back through the
    // parameter.
    int ReceiveOnce(int& newMails)
    {
        EmailThreadStatus status;
        const int result = testutil::RunMailThread<EmailReceiveThread>(status, snapshot, "EmailReceiveThread", 120000);
        newMails = status.newMailCount.load();
        return result;
    }

    // The program's other parts of a mail as "name:size" in order; a part Python gives no
    // size for (nameless is the size of what it does not keep as bytes) is compared by name.
    wxString Parts(int id, const std::vector<wxString>& sizeless)
    {
        std::vector<std::pair<wxString, wxString>> parts;
        for (const char* table : {"attachments", "related_items"})
        {
            // A table name cannot be bound as a parameter, so it is formatted in from the two
            // fixed names, while the id is bound.
            DBRows rs = Sql(db)->Query(wxString::Format("SELECT filename, length(data) FROM %s WHERE email_id=?", table),
                                       DBValue(id));
            while (rs.IsOk() && rs.NextRow())
                parts.emplace_back(rs.GetAsString(0), rs.GetAsString(1));
        }
        for (const wxString& name : sizeless)
            for (auto& part : parts)
                if (part.first == name && !part.second.empty())
                {
                    // Each name without a size blanks one part only. Because parts already blanked
                    // are passed over, the same name listed twice blanks two different parts.
                    part.second.clear();
                    break;
                }
        std::vector<wxString> joined;
        // Gives "a.png:120", or "a.png:" for a part whose size was blanked, the same form the test
        // builds from the oracle's answer.
        for (const auto& [name, size] : parts)
            joined.push_back(name + ":" + size);
        return Joined(joined);
    }
};

// Runs the oracle over the files (an argument vector, no shell); its JSON array, empty on
// failure.
std::string RunOracle(const std::vector<std::string>& files)
{
    // The first argument is the program's own name by convention, then come the script and the
    // files.
    std::vector<std::string> args = {kPython, LUMORA_TEST_DATA_DIR "/../email/mailoracle.py"};
    args.insert(args.end(), files.begin(), files.end());
    // Holds pointers into the strings of args, so args must not change until the process has been
    // started.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // The argument list has to end with a null pointer.
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return std::string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end; the read end is of no use to it
    // and is closed there.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, kPython, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Without this the parent would itself keep the write end open, and the reading loop would
    // wait forever for the end of the output.
    close(out[1]);
    std::string json;
    char buffer[65536];
    // Reads to the end before waiting for the child: one that fills the pipe blocks until somebody
    // reads, and would never exit. The loop is skipped if the start failed.
    for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;)
        json.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = -1;
    // The order matters: there is a child to wait for only if the start worked, and its exit code
    // means something only if it exited normally.
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // and the empty string goes back to the caller.
        ADD_FAILURE() << "the oracle failed (status " << status << ")";
        return std::string();
    }
    return json;
}

} // namespace

TEST_F(Corpus, EveryMessageIsStoredOnceAndReadsAsPythonsParserReadsIt)
{
    wxArrayString found;
    wxDir::GetAllFiles(kCorpus, &found, "msg_*.txt", wxDIR_FILES);
    // Keeps a missing or partial corpus from passing as a test with nothing to compare.
    ASSERT_GE(found.size(), 40u) << "Python's e-mail test corpus is missing (scripts/install-deps installs it)";
    // The directory is listed in no certain order; sorting makes the run and its messages
    // repeatable.
    found.Sort();
    std::vector<std::string> files, uids;
    testutil::Dovecot server(false);
    ASSERT_TRUE(server.Running()) << server.Log();
    for (const wxString& f : found)
    {
        files.push_back(std::string(f.utf8_str()));
        // "msg_01.txt" gives "msg_01", the spelling used in the table of known differences.
        uids.push_back(std::string(wxFileName(f).GetName().utf8_str()));
        server.Deliver(uids.back(), testutil::ReadFile(f), false);
    }
    server.Own();
    snapshot = testutil::DovecotSnapshot(server.Port(), dir.File("spool"));

    int newMails = -1;
    ASSERT_EQ(ReceiveOnce(newMails), 2) << server.Log();
    EXPECT_EQ(newMails, static_cast<int>(uids.size()));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), static_cast<int>(uids.size()));
    // The total alone would also fit if one message were stored twice and another lost.
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT uid) FROM emails"), static_cast<int>(uids.size()));
    // The second run meets the same messages on the server and must recognise each as already
    // received.
    ASSERT_EQ(ReceiveOnce(newMails), 2) << server.Log();
    EXPECT_EQ(newMails, 0);

    const std::string json = RunOracle(files);
    size_t offset = 0;
    JsonValue oracle = JsonValue::Parse(json, offset);
    // Stops here because the loop below indexes the oracle's array by message.
    ASSERT_EQ(oracle.Length(), static_cast<int>(files.size())) << json.substr(0, 500);

    std::set<std::pair<std::string, std::string>> differing;
    for (size_t i = 0; i < uids.size(); ++i)
    {
        SCOPED_TRACE(uids[i]);
        JsonValue& want = oracle[i];
        DBRows rs = Sql(db)->Query("SELECT id, sender, subject, content_text, created FROM emails WHERE uid=?",
                                   DBValue(wxString::FromUTF8(uids[i])));
        ASSERT_TRUE(rs.IsOk() && rs.NextRow());
        const int id = rs.GetInt(0);
        std::vector<wxString> wanted, sizeless;
        for (int p = 0; p < want["parts"].Length(); ++p)
        {
            JsonValue& part = want["parts"][static_cast<size_t>(p)];
            // A plain 0 could also be read as a null key, since the same operator takes names; the
            // cast makes it an index.
            const wxString name = JsonText(part[size_t(0)]);
            // Anything but an integer means Python gave no size; the part is then noted so that
            // Parts() blanks the size on the program's side too.
            const bool sized = part[1].GetKind() == JsonValue::Integer;
            if (!sized)
                sizeless.push_back(name);
            wanted.push_back(name + ":" + (sized ? wxString::Format("%d", part[1].ToInt()) : wxString()));
        }
        const wxString wantParts = Joined(wanted);
        // Each entry pairs the program's value with Python's. Python's name and address go through
        // FormatMailbox(), so the test compares what was read and not how it is written out. Where
        // Python found no date both sides are empty, and the stored date is not judged.
        const std::pair<const char*, std::pair<wxString, wxString>> fields[] = {
            {"subject", {Words(rs.GetAsString(2)), JsonText(want["subject"])}},
            {"sender", {rs.GetAsString(1), FormatMailbox(JsonText(want["name"]), JsonText(want["address"]))}},
            {"date",
             {want["date"].GetKind() == JsonValue::Integer ? rs.GetAsString(4) : wxString(),
              want["date"].GetKind() == JsonValue::Integer
                  ? FormatDateTime(wxDateTime(static_cast<time_t>(want["date"].ToInt())))
                  : wxString()}},
            {"text", {Start(rs.GetAsString(3)), JsonText(want["text"])}},
            {"parts", {Parts(id, sizeless), wantParts}},
        };
        for (const auto& [field, values] : fields)
        {
            if (values.first == values.second)
                continue;
            const auto known = kProgramIsRight.find({uids[i], field});
            // Remembers that the listed difference really occurred, for the check after the loop.
            if (known != kProgramIsRight.end())
                differing.insert(known->first);
            else
                ADD_FAILURE() << uids[i] << " " << field << ":\n  program: " << values.first.utf8_str()
                              << "\n  python:  " << values.second.utf8_str();
        }
    }
    // A listed case that reads alike now is no longer a difference to explain.
    for (const auto& [key, reason] : kProgramIsRight)
        EXPECT_TRUE(differing.count(key)) << key.first << " " << key.second << " is listed but reads alike";
}
