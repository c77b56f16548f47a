// The ini file and its writers, with a temporary ini file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <functional>
#include <memory>
#include <vector>

#include <wx/fileconf.h>
#include <wx/filename.h>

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
    ~KeyWriter() override { m_lastWriteNow = WriteNow(); }
    bool WriteConfig(wxConfigBase* config) override
    {
        if (m_order)
            m_order->push_back(m_value);
        if (m_during)
            m_during();
        return config->Write(m_key, m_value);
    }
    std::function<void()> m_during;
    static inline bool m_lastWriteNow = false;

private:
    wxString m_key, m_value;
    std::vector<wxString>* m_order;
};

// Restores the program-wide pointers that the tests change.
class ConfigWriters : public testing::Test
{
protected:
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
        ConfigWriter::s_joinList = list;
        return list;
    }
    wxString Ini() const { return m_dir.File("lumora.ini"); }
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
    first.m_during = [&] { second.reset(); }; // a writer closing a dialog while it writes
    EXPECT_TRUE(list->WriteAll());
    // "second" wrote once from its own destructor, never from WriteAll afterwards.
    EXPECT_EQ(order, (std::vector<wxString>{"first", "second"}));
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
    ConfigWriterList* list = MakeList();
    const wxString values[] = {"$HOME/Bilder", "${USER}", "C:\\Temp\\x", "  leading blanks", "\"quoted\"",
                               wxString::FromUTF8("Grüße ✓")};
    for (size_t i = 0; i < std::size(values); ++i)
        list->GetConfig()->Write(wxString::Format("/v%zu", i), values[i]);
    delete list;
    list = MakeList();
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(list->GetConfig()->Read(wxString::Format("/v%zu", i), wxString()), values[i]);
    delete list;
}

TEST_F(ConfigWriters, UnusableIniFallsBackToMemory)
{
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
