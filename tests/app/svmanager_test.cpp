// The settings registry without windows: the table, loading and saving through a temporary ini
// file, getters and setters, and readers on a worker thread.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <wx/fileconf.h>

#include "app/configwriter.h"
#include "app/svmanager.h"
#include "support/testutil.h"

namespace {

std::vector<SettingEntry> CopyTable()
{
    return std::vector<SettingEntry>(gSettingsTable, gSettingsTable + gSettingsTableSize);
}

class CountingReceiver : public SignalReceiver
{
public:
    bool OnSignal(const int& code, int id, const wxString& text) override
    {
        ids.push_back(id);
        return true;
    }
    std::vector<int> ids;
};

// A registry over its own copy of the table and a temporary ini file installed as the
// program-wide configuration, as the start-up does it.
class Registry : public testing::Test
{
protected:
    void TearDown() override
    {
        delete m_list;
        wxConfigBase::Set(nullptr);
    }
    void OpenIni(const std::string& contents)
    {
        delete m_list;
        if (!contents.empty())
            testutil::WriteFile(Ini(), contents);
        m_list = new ConfigWriterList("Lumora", "Kestrine", Ini());
    }
    void CloseIni()
    {
        delete m_list;
        m_list = nullptr;
    }
    wxString Ini() const { return m_dir.File("lumora.ini"); }
    const SettingEntry& Row(int id)
    {
        for (const SettingEntry& r : m_rows)
            if (r.id == id)
                return r;
        return m_rows.back(); // the end row

    }

    testutil::TempDir m_dir;
    ConfigWriterList* m_list = nullptr;
    std::vector<SettingEntry> m_rows = CopyTable();
    SVManager m_reg;
};

} // namespace

TEST(SettingsTable, DistinctSettingsInTheirIdRange)
{
    ASSERT_GE(gSettingsTableSize, 2u);
    const size_t rows = gSettingsTableSize - 1;
    EXPECT_EQ(gSettingsTable[rows].type, SETTING_END);
    std::set<int> ids;
    std::set<std::string> keys;
    for (size_t i = 0; i < rows; ++i)
    {
        const SettingEntry& r = gSettingsTable[i];
        SCOPED_TRACE(r.key);
        EXPECT_TRUE(r.type == SETTING_BOOL || r.type == SETTING_INT || r.type == SETTING_STRING);
        EXPECT_GE(r.id, 6412);
        EXPECT_LE(r.id, 6504); // 6499 and above: the servers of the update and the stations
        EXPECT_TRUE(ids.insert(r.id).second) << "repeated id " << r.id;
        EXPECT_TRUE(keys.insert(r.key).second) << "repeated key";
        EXPECT_EQ(std::string(r.key), wxString(r.key).Lower().ToStdString()) << "ini keys are lower case";
        EXPECT_EQ(r.flags & ~unsigned(SETTING_RESTART | SETTING_NOTIFY), 0u);
        if (r.type == SETTING_BOOL)
        {
            EXPECT_TRUE(r.defaultValue == 0 || r.defaultValue == 1);
        }
        if (r.type != SETTING_STRING)
        {
            EXPECT_TRUE(r.defaultText.empty());
        }
    }
    // Storage order starts and ends as the ini file expects.
    EXPECT_STREQ(gSettingsTable[0].key, "fullscreen");
    EXPECT_STREQ(gSettingsTable[rows - 1].key, "xp_warning");
    // Only one setting is announced on the bus.
    int notify = 0;
    for (size_t i = 0; i < rows; ++i)
        if (gSettingsTable[i].flags & SETTING_NOTIFY)
        {
            ++notify;
            EXPECT_EQ(gSettingsTable[i].id, SETTING_SHOW_RADIO_FAVORITES_ONLY);
        }
    EXPECT_EQ(notify, 1);
}

TEST_F(Registry, EmptyIniGivesEveryDefaultAndSavingWritesEveryKeyInOrder)
{
    OpenIni("");
    m_reg.Init(m_rows.data(), "/", true);
    for (const SettingEntry& r : m_rows)
    {
        if (r.type == SETTING_END)
            break;
        SCOPED_TRACE(r.key);
        if (r.type == SETTING_STRING)
            EXPECT_EQ(m_reg.GetString(r.id), r.defaultText);
        else if (r.type == SETTING_BOOL)
            EXPECT_EQ(m_reg.GetBool(r.id), r.defaultValue != 0);
        else
            EXPECT_EQ(m_reg.GetInt(r.id), r.defaultValue);
    }
    EXPECT_TRUE(m_reg.GetBool(SETTING_FULLSCREEN));
    EXPECT_EQ(m_reg.GetString(SETTING_EMAIL_POP3PORT), "110");
    EXPECT_EQ(m_reg.GetInt(SETTING_EMAIL_VIEW_ZOOM), 100);
    EXPECT_EQ(m_reg.GetString(SETTING_REMOTE_SUPPORT_ADDRESS), kDefaultRemoteSupportAddress);

    EXPECT_TRUE(m_reg.Save());
    CloseIni();
    const std::string text = testutil::ReadFile(Ini());
    std::vector<std::string> keysInFile, keysInTable;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (auto eq = line.find('='); eq != std::string::npos)
            keysInFile.push_back(line.substr(0, eq));
    for (const SettingEntry& r : m_rows)
        if (r.type != SETTING_END)
            keysInTable.push_back(r.key);
    EXPECT_EQ(keysInFile, keysInTable) << "all 76 keys, in storage order";
    EXPECT_NE(text.find("fullscreen=1\n"), std::string::npos);
    EXPECT_NE(text.find("email_pop3port=110\n"), std::string::npos);
    EXPECT_NE(text.find("email_view_zoom=100"), std::string::npos);
}

TEST_F(Registry, StoredValuesAreReadAsTheRegistryDefinesThem)
{
    struct Case
    {
        const char* line;
        int id;
        int expected; // bool or int value
    };
    const Case cases[] = {
        {"fullscreen=2", SETTING_FULLSCREEN, 0},  // only 1 is on
        {"fullscreen=-1", SETTING_FULLSCREEN, 0},
        {"fullscreen=0", SETTING_FULLSCREEN, 0},
        {"fullscreen=1", SETTING_FULLSCREEN, 1},
        {"fullscreen=yes", SETTING_FULLSCREEN, 1}, // no number: the default (on)
        {"autostart=abc", SETTING_AUTOSTART, 0},   // no number: the default (off)
        {"email_autoreceive=abc", SETTING_EMAIL_AUTORECEIVE, 0},
        {"email_autoreceive=4", SETTING_EMAIL_AUTORECEIVE, 4},
        {"email_autoreceive=-3", SETTING_EMAIL_AUTORECEIVE, -3},
        {"email_autoreceive=99999999999", SETTING_EMAIL_AUTORECEIVE, 0}, // does not fit an int
        {"email_view_zoom=", SETTING_EMAIL_VIEW_ZOOM, 100},
        {"language=de", SETTING_EMAIL_VIEW_ZOOM, 100}, // missing key
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        OpenIni(std::string(c.line) + "\n");
        m_reg.Init(m_rows.data(), "/", true);
        const bool isBool = Row(c.id).type == SETTING_BOOL;
        EXPECT_EQ(isBool ? int(m_reg.GetBool(c.id)) : m_reg.GetInt(c.id), c.expected);
        CloseIni();
        ::wxRemoveFile(Ini());
    }

    OpenIni("fullscreen=2\n");
    m_reg.Init(m_rows.data(), "/", true);
    m_reg.Save();
    CloseIni();
    EXPECT_NE(testutil::ReadFile(Ini()).find("fullscreen=0"), std::string::npos) << "saved back as 0";
}

TEST_F(Registry, TextSettingsSurviveTheIniFileExactly)
{
    const wxString texts[] = {"$HOME/Musik", "  two leading blanks", "back\\slash", wxString::FromUTF8("Jürgen Weiß")};
    OpenIni("");
    m_reg.Init(m_rows.data(), "/", true);
    m_reg.SetString(SETTING_USER_AUDIO_PATH, texts[0], false);
    m_reg.SetString(SETTING_EMAIL_REALNAME, texts[1], false);
    m_reg.SetString(SETTING_EMAIL_LOGIN, texts[2], false);
    m_reg.SetString(SETTING_EMAIL_ADDRESS, texts[3], false);
    m_reg.SetBool(SETTING_QUITASK, false, false);
    m_reg.SetInt(SETTING_EMAIL_AUTORECEIVE, 8);
    m_reg.Save();
    CloseIni();

    SVManager again;
    OpenIni("");
    again.Init(m_rows.data(), "/", true);
    EXPECT_EQ(again.GetString(SETTING_USER_AUDIO_PATH), texts[0]);
    EXPECT_EQ(again.GetString(SETTING_EMAIL_REALNAME), texts[1]);
    EXPECT_EQ(again.GetString(SETTING_EMAIL_LOGIN), texts[2]);
    EXPECT_EQ(again.GetString(SETTING_EMAIL_ADDRESS), texts[3]);
    EXPECT_FALSE(again.GetBool(SETTING_QUITASK));
    EXPECT_EQ(again.GetInt(SETTING_EMAIL_AUTORECEIVE), 8);
}

TEST_F(Registry, WithoutConfigurationLoadAndSaveDoNothing)
{
    ASSERT_EQ(wxConfigBase::Get(false), nullptr);
    m_reg.Init(m_rows.data(), "/", true);
    m_reg.SetBool(SETTING_FULLSCREEN, false, false);
    EXPECT_TRUE(m_reg.Load());
    EXPECT_FALSE(m_reg.GetBool(SETTING_FULLSCREEN)) << "values stay as they are";
    EXPECT_TRUE(m_reg.Save());
}

TEST_F(Registry, UnknownIdsAndNoTable)
{
    // Before Init there is no table.
    EXPECT_FALSE(m_reg.GetBool(SETTING_FULLSCREEN));
    EXPECT_EQ(m_reg.GetInt(SETTING_EMAIL_VIEW_ZOOM), 0);
    EXPECT_TRUE(m_reg.GetString(SETTING_EMAIL_POP3PORT).empty());
    m_reg.SetBool(SETTING_FULLSCREEN, true, true);
    EXPECT_FALSE(m_reg.GetBool(SETTING_FULLSCREEN));

    m_reg.Init(m_rows.data(), "/", false);
    const wxString& none = m_reg.GetString(6424);
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(m_reg.GetBool(6424));
    EXPECT_EQ(m_reg.GetInt(12345), 0);
    EXPECT_TRUE(m_reg.GetStringCopy(6424).empty());
    m_reg.SetString(6424, "x", true);
    m_reg.SetInt(6424, 3);
    m_reg.SetBool(6424, true, true);
    m_reg.EnableControl(6424, false);
    EXPECT_EQ(m_reg.GetCheckBox(6424), nullptr);
    EXPECT_EQ(&m_reg.GetString(6999), &none) << "one empty text, valid for the registry's life";
    EXPECT_TRUE(none.empty());
}

TEST_F(Registry, SettersNeverMarkARestartNorEmit)
{
    CountingReceiver listener;
    SignalBus::Get().Connect(SIGNAL_SETTING_CHANGED, &listener);
    m_reg.Init(m_rows.data(), "/", false);
    for (bool update : {false, true})
    {
        m_reg.SetBool(SETTING_FULLSCREEN, false, update);
        m_reg.SetBool(SETTING_SHOW_RADIO_FAVORITES_ONLY, true, update);
    }
    EXPECT_FALSE(m_reg.modified);
    EXPECT_TRUE(listener.ids.empty());
    EXPECT_TRUE(m_reg.GetBool(SETTING_SHOW_RADIO_FAVORITES_ONLY));

    m_reg.modified = true;
    m_reg.Init(m_rows.data(), "/", false);
    EXPECT_FALSE(m_reg.modified) << "Init clears it";
}

TEST_F(Registry, LabelsComeFromTheTextTables)
{
    m_reg.Init(m_rows.data(), "/", false);
    // Without text tables a key stands for itself.
    EXPECT_EQ(Row(SETTING_FULLSCREEN).label, "SM_FULLSCREEN");
    EXPECT_EQ(Row(SETTING_EMAIL_POP3PORT).label, "EMAIL_SETTINGS_PORT");
    EXPECT_TRUE(Row(SETTING_XP_WARNING).label.empty()) << "no page shows it";
}

TEST_F(Registry, WorkerThreadsReadCopiesWhileTheGuiThreadChangesTexts)
{
    m_reg.Init(m_rows.data(), "/", false);
    const wxString a = "pop.example.org", b = wxString('x', 200) + ".example.net";
    std::atomic<bool> stop{false};
    std::atomic<long> bad{0}, reads{0};
    std::thread worker([&] {
        while (!stop)
        {
            const wxString server = m_reg.GetStringCopy(SETTING_EMAIL_POP3SERVER);
            if (server != a && server != b && !server.empty())
                ++bad;
            m_reg.GetBool(SETTING_EMAIL_POP3SSL);
            m_reg.GetInt(SETTING_EMAIL_AUTORECEIVE);
            ++reads;
        }
    });
    for (int i = 0; i < 20000; ++i)
    {
        m_reg.SetString(SETTING_EMAIL_POP3SERVER, i % 2 ? a : b, false);
        m_reg.SetBool(SETTING_EMAIL_POP3SSL, i % 3 == 0, false);
        m_reg.SetInt(SETTING_EMAIL_AUTORECEIVE, i);
    }
    while (reads.load() == 0)
        std::this_thread::yield();
    stop = true;
    worker.join();
    EXPECT_EQ(bad.load(), 0) << "a reader never sees a half-written text";
}
