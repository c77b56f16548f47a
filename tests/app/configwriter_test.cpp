// The ini file and its writers, with a temporary ini file.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "app/configwriter.h"
#include "support/testutil.h"

namespace {

// Writes one key; records each call; writes through WriteNow when it goes, as every writer but
// the application object does.
class KeyWriter : public ConfigWriter
{
public:
    KeyWriter(wxString key, wxString value, std::vector<wxString>* order = nullptr)
        : m_key(std::move(key)), m_value(std::move(value)), m_order(order)
    {
    }
    // Writes here and not in the base class, because the override of WriteConfig can no longer be
    // reached once this part of the object is gone.
    ~KeyWriter() override { m_lastWriteNow = WriteNow(); }
    bool WriteConfig(wxConfigBase* config) override
    {
        // Recorded before m_during runs, so the order shows when a call began, even if the hook
        // makes another writer write in between.
        if (m_order)
            m_order->push_back(m_value);
        if (m_during)
            m_during();
        return config->Write(m_key, m_value);
    }
    std::function<void()> m_during;
    // Static, so that the result of a writer's last write can still be read after the writer has
    // been destroyed. With several writers it holds the result of the one destroyed last.
    static inline bool m_lastWriteNow = false;

private:
    wxString m_key, m_value;
    std::vector<wxString>* m_order;
};

// Restores the program-wide pointers that the tests change.
class ConfigWriters : public testing::Test
{
protected:
    // Resets the pointers without deleting anything; each test deletes its own list. After a test
    // that stopped early, the next one still starts with no list.
    void TearDown() override
    {
        ConfigWriter::s_joinList = nullptr;
        gConfigWriters = nullptr;
        wxConfigBase::Set(nullptr);
    }
    // The list as the start-up makes it.
    ConfigWriterList* MakeList()
    {
        auto* list = new ConfigWriterList("Lumora", "Kestrine", Ini());
        gConfigWriters = list;
        // From here on a new writer joins this list from its constructor. One made earlier stays
        // outside until it is registered.
        ConfigWriter::s_joinList = list;
        return list;
    }
    wxString Ini() const { return m_dir.File("lumora.ini"); }
    // Opens the file through a configuration of its own, so it sees what was really saved and not
    // what the list still holds in memory. "<missing>" tells an absent key from an empty value.
    wxString ReadBack(const wxString& key)
    {
        wxFileConfig file("Lumora", "Kestrine", Ini(), wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        return file.Read(key, "<missing>");
    }

    testutil::TempDir m_dir;
};

} // namespace

TEST_F(ConfigWriters, ListInstallsTheFileConfigurationAndCreatesAPrivateIni)
{
    ConfigWriterList* list = MakeList();
    EXPECT_TRUE(list->IsFileBacked());
    // The false keeps Get from creating a configuration on demand, which would hide that none is
    // installed.
    EXPECT_EQ(wxConfigBase::Get(false), list->GetConfig());
    list->GetConfig()->Write("/language", "de");
    delete list; // flushes although WriteAll never ran
    EXPECT_EQ(gConfigWriters, nullptr);
    EXPECT_EQ(ConfigWriter::s_joinList, nullptr);
    EXPECT_EQ(wxConfigBase::Get(false), nullptr);

    EXPECT_EQ(ReadBack("/language"), "de");
    struct stat st;
    ASSERT_EQ(stat(Ini().fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ConfigWriters, WriterMadeBeforeTheListBelongsToNoneUntilAdopted)
{
    KeyWriter early("/early", "1");
    ConfigWriterList* list = MakeList();
    EXPECT_EQ(early.GetList(), nullptr);
    EXPECT_FALSE(early.WriteNow());
    list->WriteAll();
    EXPECT_FALSE(list->GetConfig()->HasEntry("/early")) << "WriteAll does not reach it";

    // The true lets the list adopt the writer. It is needed only for a writer from before the
    // list, since later ones join by themselves.
    EXPECT_TRUE(list->Register(&early, true));
    EXPECT_EQ(early.GetList(), list);
    EXPECT_TRUE(early.WriteNow());
    EXPECT_TRUE(list->GetConfig()->HasEntry("/early"));
    delete list;
}

TEST_F(ConfigWriters, WriteAllWritesInRegistrationOrderAndTheLaterWriterWins)
{
    ConfigWriterList* list = MakeList();
    std::vector<wxString> order;
    {
        KeyWriter a("/topic_id", "6300", &order);
        KeyWriter b("/topic_id", "6303", &order);
        KeyWriter c("/media_volume", "40", &order);
        EXPECT_EQ(list->GetCount(), 3u);
        EXPECT_TRUE(list->WriteAll());
        EXPECT_EQ(order, (std::vector<wxString>{"6300", "6303", "40"}));
        // Has to be read inside the block. The writers are destroyed in the order c, b, a, and
        // each writes once more, so a puts 6300 back as the value of the key.
        EXPECT_EQ(ReadBack("/topic_id"), "6303") << "flushed at the end of WriteAll";
    } // the writers leave the list, each writing once more
    EXPECT_EQ(list->GetCount(), 0u);
    EXPECT_TRUE(KeyWriter::m_lastWriteNow);
    delete list;
    EXPECT_EQ(ReadBack("/media_volume"), "40");
}

TEST_F(ConfigWriters, WriterDestroyedDuringWriteAllIsNotCalled)
{
    ConfigWriterList* list = MakeList();
    std::vector<wxString> order;
    KeyWriter first("/a", "first", &order);
    auto second = std::make_unique<KeyWriter>("/b", "second", &order);
    // Runs inside WriteAll, while the list is walking its writers. The second writer removes
    // itself and writes from its destructor, and the walk must neither call it again nor touch the
    // freed object.
    first.m_during = [&] { second.reset(); }; // a writer closing a dialog while it writes
    EXPECT_TRUE(list->WriteAll());
    // "second" wrote once from its own destructor, never from WriteAll afterwards.
    EXPECT_EQ(order, (std::vector<wxString>{"first", "second"}));
    // The hook refers to the local second; without it, any later write by first leaves that alone.
    first.m_during = nullptr;
    delete list;
}

TEST_F(ConfigWriters, WritersAfterTheListIsDeletedNeitherCrashNorWrite)
{
    ConfigWriterList* list = MakeList();
    auto before = std::make_unique<KeyWriter>("/before", "x");
    delete list;
    EXPECT_EQ(before->GetList(), nullptr) << "the list detached it";
    EXPECT_FALSE(before->WriteNow());
    // The destructor still calls WriteNow, which returns false for lack of a list. m_lastWriteNow
    // shows that this path was taken without a crash.
    before.reset();
    EXPECT_FALSE(KeyWriter::m_lastWriteNow);

    KeyWriter after("/after", "y");
    EXPECT_EQ(after.GetList(), nullptr) << "the list new writers join was reset";
    EXPECT_FALSE(after.WriteNow());
    EXPECT_EQ(ReadBack("/before"), "<missing>");
    EXPECT_EQ(ReadBack("/after"), "<missing>");
}

TEST_F(ConfigWriters, AWriterBelongsToOneListAtMost)
{
    ConfigWriterList* list = MakeList();
    testutil::TempDir otherDir;
    ConfigWriterList other("Lumora", "Kestrine", otherDir.File("other.ini"));
    {
        KeyWriter w("/k", "v");
        EXPECT_EQ(w.GetList(), list);
        EXPECT_FALSE(other.Register(&w, false)) << "not listed twice without adopting";
        EXPECT_EQ(other.GetCount(), 0u);
        // Adopting moves the writer: the old list drops to 0 and the new one has 1. A writer left
        // in both would stay behind as a dangling pointer in one of them.
        EXPECT_TRUE(other.Register(&w, true));
        EXPECT_EQ(w.GetList(), &other);
        EXPECT_EQ(list->GetCount(), 0u);
        EXPECT_EQ(other.GetCount(), 1u);
    }
    EXPECT_EQ(other.GetCount(), 0u);
    EXPECT_TRUE(other.WriteAll()); // nothing dangling left behind
    delete list;
}

TEST_F(ConfigWriters, ValuesAreStoredAsGiven)
{
    // Values that a configuration file could change on the way: variables it might expand,
    // backslashes it might take as escapes, blanks and quotes it might strip, and characters
    // outside ASCII.
    ConfigWriterList* list = MakeList();
    const wxString values[] = {"$HOME/Bilder", "${USER}", "C:\\Temp\\x", "  leading blanks", "\"quoted\"",
                               wxString::FromUTF8("Grüße ✓")};
    for (size_t i = 0; i < std::size(values); ++i)
        list->GetConfig()->Write(wxString::Format("/v%zu", i), values[i]);
    // The list is deleted and made again so that the values are read from the file; the first list
    // would return them from memory.
    delete list;
    list = MakeList();
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(list->GetConfig()->Read(wxString::Format("/v%zu", i), wxString()), values[i]);
    delete list;
}

TEST_F(ConfigWriters, EveryValueComesBackAndTheFileHoldsNoControlCharacters)
{
    std::vector<wxString> values;
    // Covers 1 to 31. Zero is left out because it would end the string.
    for (int c = 1; c < 0x20; ++c)
        values.push_back(wxString::Format("a%cb", c));
    // The last two hold a backslash and "x01" or "x1F" as plain text. They must not come back as
    // the control characters which are saved in that form.
    for (const char* v : {"\x0bleading", "trailing\x0c", "\x1b[1m", "C:\\x01\\Temp", "\\x1F as text"})
        values.push_back(wxString::FromUTF8(v));
    ConfigWriterList* list = MakeList();
    for (size_t i = 0; i < values.size(); ++i)
        list->GetConfig()->Write(wxString::Format("/v%zu", i), values[i]);
    delete list;

    const std::string saved = testutil::ReadFile(Ini());
    for (char c : saved)
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << "a raw control character in the file";
    list = MakeList();
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(list->GetConfig()->Read(wxString::Format("/v%zu", i), wxString("<missing>")), values[i]) << i;
    delete list;
}

TEST_F(ConfigWriters, WriteAllSaysWhenTheFileCouldNotBeWritten)
{
    ConfigWriterList* list = MakeList();
    KeyWriter w("/k", "first");
    ASSERT_TRUE(list->WriteAll());
    const std::string good = testutil::ReadFile(Ini());
    list->GetConfig()->Write("/big", wxString('x', 8192));
    bool written = true;
    // The limit leaves 100 bytes more than the saved file, far too few for the 8192 characters
    // just added, so the write fails part of the way through.
    testutil::WithFileSizeLimit(good.size() + 100, [&] { written = list->WriteAll(); });
    EXPECT_FALSE(written) << "a full disk is reported";
    EXPECT_EQ(testutil::ReadFile(Ini()), good) << "the last good file stays whole";
    // Nothing is set again before this call, so it also shows that the failed write left the new
    // value waiting in memory.
    EXPECT_TRUE(list->WriteAll()) << "and is written once there is room again";
    EXPECT_EQ(ReadBack("/big").length(), 8192u);
    delete list;
}

TEST_F(ConfigWriters, UnusableIniFallsBackToMemory)
{
    // Neither of the two folders exists. The list then keeps its values in memory, writers work as
    // usual, and the folders are not created.
    auto* list = new ConfigWriterList("Lumora", "Kestrine", m_dir.File("missing/folder/lumora.ini"));
    ConfigWriter::s_joinList = list;
    EXPECT_FALSE(list->IsFileBacked());
    ASSERT_NE(list->GetConfig(), nullptr);
    KeyWriter w("/k", "v");
    EXPECT_TRUE(list->WriteAll());
    EXPECT_EQ(list->GetConfig()->Read("/k", wxString()), "v");
    delete list;
    EXPECT_FALSE(wxFileName::DirExists(m_dir.File("missing")));
}

TEST(CleanIniText, DropsOnlyTheLinesTheParserCannotTake)
{
    struct Case
    {
        const char* what;
        // A std::string because some inputs hold raw bytes. The one with the zero byte is given
        // its length of 10, or the text would end after "a=1".
        std::string in;
        const char* want;
        // Counts dropped lines, including the earlier ones of a repeated key: "a=1", "b=2", "A =
        // 3" loses its first line and gives 1, as case and blanks do not make another key.
        // Removing a byte order mark or a carriage return is not counted.
        size_t skipped;
    } cases[] = {
        {"good lines stay", "a=1\n[UI]\nmainw=900\n", "a=1\n[UI]\nmainw=900\n", 0},
        {"empty key", "=x\na=1\n", "a=1\n", 1},
        {"blank key", "  = x\n", "", 1},
        {"no equals sign", "garbage\nb=2\n", "b=2\n", 1},
        {"escaped equals is no separator", "a\\=b\n", "", 1},
        {"group without closing bracket", "[UI\nx=1\n", "x=1\n", 1},
        {"comments and blank lines stay", "; c\n# d\n\n", "; c\n# d\n\n", 0},
        {"control characters", std::string("a=\x01x\nb=2\n"), "b=2\n", 1},
        {"NUL byte", std::string("a=1\0x\nb=2\n", 10), "b=2\n", 1},
        {"not UTF-8", "a=\xff\xfe\nb=\xc3\xa4\n", "b=\xc3\xa4\n", 1},
        {"byte order mark and CR LF", "\xEF\xBB\xBFlanguage=de\r\nx=1\r\n", "language=de\nx=1\n", 0},
        {"fixed-key mark alone", "!=1\n", "", 1},
        {"escaped control characters come back", "a=x\\x01y\\x1F\n", "a=x\x01y\x1f\n", 0},
        {"an escaped backslash before x01 stays text", "a=\\\\x01\n", "a=\\\\x01\n", 0},
        {"a repeated key keeps its last line", "a=1\nb=2\nA = 3\n", "b=2\nA = 3\n", 1},
        {"the same key in two groups", "[x]\na=1\n[y]\na=2\n", "[x]\na=1\n[y]\na=2\n", 0},
        {"a group opened twice, with another name for it",
         "[UI]\nw=1\n[Other]\nw=5\n[/ui/]\n w = 2\n", "[UI]\n[Other]\nw=5\n[/ui/]\n w = 2\n", 1},
        {"a fixed key given again", "!k=1\nk=2\n", "k=2\n", 1},
        {"an escaped name is the same key", "a\\ b=1\na b=2\n", "a b=2\n", 1},
        {"no line break or tab from an escape", "a=\\x0A\\x0D\\x09\\x00\\x20\n", "a=\\x0A\\x0D\\x09\\x00\\x20\n", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts at a value that no case expects, so a count that was never written fails the
        // comparison, even in the cases that expect 0.
        size_t skipped = 99;
        EXPECT_EQ(CleanIniText(c.in, &skipped), wxString::FromUTF8(c.want));
        EXPECT_EQ(skipped, c.skipped);
    }
}

namespace {

// Counts the toolkit's failed assertions while it exists.
class AssertCounter
{
public:
    // The counter starts at 0 for each object. It is static because the toolkit takes a plain
    // function as its handler, which has no object to count in, so two counters must not exist at
    // the same time.
    AssertCounter() { m_old = wxSetAssertHandler(&Count); s_count = 0; }
    ~AssertCounter() { wxSetAssertHandler(m_old); }
    static int Get() { return s_count; }

private:
    static void Count(const wxString&, int, const wxString&, const wxString&, const wxString&) { ++s_count; }
    static inline int s_count = 0;
    wxAssertHandler_t m_old;
};

// 64 KB that no ini parser can make sense of, with one good line at the end.
std::string Garbage()
{
    std::string bytes;
    uint32_t x = 12345;
    for (int i = 0; i < 65536; ++i)
    {
        // A fixed seed and unsigned arithmetic that wraps give the same bytes on every run, so a
        // failure can be repeated. The top byte is used because the low bits of such a generator
        // repeat after a few steps.
        x = x * 1103515245 + 12345;
        bytes += static_cast<char>(x >> 24);
    }
    // The line break in front ends the last line of garbage; without it the good line would be
    // part of that line and be dropped with it.
    return bytes + "\nlanguage=de\n";
}

} // namespace

TEST_F(ConfigWriters, HostileIniIsReadWithoutAssertionsAndKeepsItsGoodLines)
{
    const std::string files[] = {"=x\nlanguage=de\n", Garbage(), "[UI]\n=\n[\nlanguage\n[/]\nlanguage=de\n"};
    for (const std::string& bytes : files)
    {
        ASSERT_TRUE(testutil::WriteFile(Ini(), bytes));
        // Made after the file is written and before the list, so that it counts the assertions of
        // loading.
        AssertCounter asserts;
        ConfigWriterList* list = MakeList();
        EXPECT_EQ(AssertCounter::Get(), 0);
        EXPECT_EQ(list->GetConfig()->Read("/language", wxString()), "de");
        EXPECT_TRUE(list->IsFileBacked());
        list->GetConfig()->Write("/x", 1);
        delete list;
        // The bad lines are gone from the saved file, the good ones stay.
        const std::string saved = testutil::ReadFile(Ini());
        // Cleaning the saved text must change nothing, which shows that the file now holds no line
        // the parser cannot take.
        EXPECT_EQ(CleanIniText(saved), wxString::FromUTF8(saved.c_str()));
        EXPECT_EQ(ReadBack("/language"), "de");
        EXPECT_EQ(ReadBack("/x"), "1");
    }
}

namespace {

// Keeps the toolkit's warnings, which the program shows in a box, while it exists.
class WarningCatcher : public wxLog
{
public:
    WarningCatcher() { m_old = wxLog::SetActiveTarget(this); }
    ~WarningCatcher() override { wxLog::SetActiveTarget(m_old); }
    wxString m_warnings;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        // A lower level is more severe, so errors are kept along with warnings, while plain
        // messages are left out.
        if (level <= wxLOG_Warning)
            m_warnings += msg + "\n";
    }

private:
    wxLog* m_old;
};

} // namespace

TEST_F(ConfigWriters, AKeyGivenTwiceIsReadAsItsLastValueWithoutAWarning)
{
    // Three lines give "language", but the one under [UI] is a key of its own. Only the two in the
    // root group are duplicates, and "[/]" leads back there for the second.
    ASSERT_TRUE(testutil::WriteFile(Ini(), "language=en\n[UI]\nmainw=900\nlanguage=fr\n[/]\nlanguage=de\n"));
    {
        WarningCatcher warnings;
        ConfigWriterList* list = MakeList();
        // Brings out messages that the log still holds back; without it the comparison with the
        // empty text could pass too early.
        wxLog::FlushActive();
        EXPECT_EQ(warnings.m_warnings, "");
        EXPECT_EQ(list->GetConfig()->Read("/language", wxString()), "de");
        EXPECT_EQ(list->GetConfig()->Read("/UI/language", wxString()), "fr");
        list->GetConfig()->Write("/x", 1);
        delete list;
    }
    // Saved with the key once, so that the next start reads it alike.
    const std::string saved = testutil::ReadFile(Ini());
    EXPECT_EQ(saved.find("language=en"), std::string::npos) << saved;
    EXPECT_EQ(ReadBack("/language"), "de");
}

namespace {

// Runs check in a child process in which folder cannot be written: a read-only bind mount
// in a private mount namespace when we are root (who may write anywhere), else mode 0555.
// Returns the child's exit code (0 = every check held).
int InReadOnlyFolder(const wxString& folder, const std::function<bool()>& check)
{
    // Empties the output buffers before the fork, since the child would inherit a copy of their
    // contents.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
    {
        const std::string dir(folder.fn_str());
        if (geteuid() == 0)
        {
            // The order is fixed. The mounts are first made private so that nothing spreads
            // outside, then the folder is mounted on itself, and only the remount makes it
            // read-only, because a bind mount ignores that flag when it is created. The mounts
            // vanish with the child.
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                _exit(90);
        }
        else if (chmod(dir.c_str(), 0555) != 0)
            _exit(91);
        // Ends the child without destructors or exit handlers. A normal return would go on with
        // the tests a second time and remove the parent's temporary folder.
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Gives back the permissions that the child may have taken away for the parent as well;
    // otherwise the temporary folder could not be emptied.
    chmod(folder.fn_str(), 0755);
    // A child killed by a signal gives 128 plus its number, for example 139 for signal 11, so that
    // a crash cannot pass for the 0 of success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

TEST_F(ConfigWriters, IniInAFolderThatCannotBeWrittenIsReadAndLeftAlone)
{
    const std::string text = "language=de\n[UI]\nmainw=1100\n";
    ASSERT_TRUE(testutil::WriteFile(Ini(), text));
    const int rc = InReadOnlyFolder(m_dir.Path(), [&] {
        ConfigWriterList list("Lumora", "Kestrine", Ini());
        // The results are gathered in a bool because this runs in the child, where a failed
        // expectation would not reach the parent's test result. The exit code is all that comes
        // back.
        bool ok = list.GetConfig()->Read("/language", wxString()) == "de" &&
                  list.GetConfig()->ReadLong("/UI/mainw", 0) == 1100 && !list.IsFileBacked();
        list.GetConfig()->Write("/language", "en"); // kept in memory for this run only
        ok = ok && list.GetConfig()->Read("/language", wxString()) == "en";
        list.WriteAll(); // no file to write: nothing happens
        return ok;
    });
    EXPECT_EQ(rc, 0) << "90/91: the folder could not be made read-only";
    // Compared in the parent after the child has ended, so it also covers what the list did while
    // it was being destroyed.
    EXPECT_EQ(testutil::ReadFile(Ini()), text) << "the file stays as it was";
}
