// Station lists: the built-in lists in a new database, and merging a downloaded list, which
// must leave the user's own stations alone and take web addresses only.
#include <gtest/gtest.h>

#include <map>

#include "app/notice.h"
#include "app/resources.h"
#include "data/db.h"
#include "data/json.h"
#include "data/private/statements.h"
#include "support/testutil.h"

namespace {

struct StationRow
{
    // ReadStations fills these by position, so their order must match the columns of its SELECT
    // after the label: four texts here, then three integers.
    wxString url, realUrl, logoUrl, language;
    int favorite = 0, dirty = 0, userEntry = 0;
};

// Keyed by label: two rows with the same label become one entry, the later one read. Sizes
// therefore count different labels, and iteration runs in label order whatever the ids are.
std::map<wxString, StationRow> ReadStations(DB& db, const wxString& table)
{
    std::map<wxString, StationRow> rows;
    DBRows rs =
        Sql(db).Query("SELECT label,url,real_url,logo_url,language,favorite,dirty,user_entry FROM " + table);
    while (rs.NextRow())
        rows[rs.GetAsString(0)] = {rs.GetAsString(1), rs.GetAsString(2), rs.GetAsString(3), rs.GetAsString(4),
                                   rs.GetInt(5),      rs.GetInt(6),      rs.GetInt(7)};
    return rows;
}

// Entries of a built-in list that are stations (not deletions).
int StationsInResource(const char* name)
{
    const std::string text = LoadResourceText(name).ToStdString(wxConvUTF8);
    size_t offset = 0;
    JsonValue list = JsonValue::Parse(text, offset);
    int n = 0;
    // An entry without the key counts as a station, because only the value 1 marks a deletion.
    for (int i = 0; i < list.Length(); ++i)
        if (list[static_cast<size_t>(i)]["delete_entry"].ToInt() != 1)
            ++n;
    return n;
}

// The directory is declared before the database, so the file has a place to be made in and is
// closed before the directory goes.
struct StationsFixture : ::testing::Test
{
    testutil::TempDir dir;
    DB db{dir.File("stations.db"), SchemaDefaults()};
};

TEST_F(StationsFixture, NewDatabaseHoldsTheBuiltInLists)
{
    ASSERT_TRUE(db.IsUsable());
    const auto radio = ReadStations(db, "radiostreams");
    const auto tv = ReadStations(db, "tvstreams");
    // Compared with the resource and then with a fixed number: the first catches entries lost on
    // the way in, the second a change of the list itself. Changing a built-in list means changing
    // these numbers and those in the schema tests.
    EXPECT_EQ(static_cast<int>(radio.size()), StationsInResource("radio_streams"));
    EXPECT_EQ(static_cast<int>(tv.size()), StationsInResource("tv_streams"));
    EXPECT_EQ(radio.size(), 74u);
    EXPECT_EQ(tv.size(), 20u); // 22 entries, two of them deletions

    std::map<wxString, int> languages;
    for (const auto& [label, row] : radio)
    {
        ++languages[row.language];
        EXPECT_EQ(row.dirty, 1) << label;
        EXPECT_EQ(row.favorite, 0) << label; // "favorite" is the text "0" in the list
        EXPECT_TRUE(row.url.StartsWith("https://")) << label;
    }
    // The six counts add up to the 74 stations above.
    EXPECT_EQ(languages, (std::map<wxString, int>{{"de", 34}, {"en", 11}, {"fr", 8}, {"es", 8}, {"ch", 7}, {"at", 6}}));
    // The literal is split because a hex escape takes every hex digit that follows: in one piece,
    // the 1 would become part of \x96.
    EXPECT_EQ(radio.count(wxString::FromUTF8("\xc3\x96" "1")), 1u); // labels keep their UTF-8 letters
    EXPECT_EQ(tv.count("EinsPlus"), 0u);
    for (const auto& [label, row] : tv)
        EXPECT_EQ(row.language, "de") << label;

    // A second start finds the tables and adds nothing.
    Sql(db).Update("DELETE FROM radiostreams WHERE label='FM4'");
    // Run again on the open connection: the table exists, so the list is not read in again and 74
    // - 1 = 73 stations stay.
    ASSERT_TRUE(db.CreateSchema());
    EXPECT_EQ(ReadStations(db, "radiostreams").size(), 73u);
}

TEST_F(StationsFixture, DownloadedListMergesAndLeavesUserStationsAlone)
{
    // Gives every row the same known state, so a dirty of 1 or an emptied real_url found later was
    // put there by the merge.
    Sql(db).Update("UPDATE radiostreams SET dirty=0, real_url='resolved'");
    // One station of the user's with a changed address and, in the next statement, one without:
    // the first must not be overwritten, the second not deleted.
    Sql(db).Update("UPDATE radiostreams SET url='https://mine.example/fm4', user_entry=1 WHERE label='FM4'");
    Sql(db).Update("UPDATE radiostreams SET user_entry=1 WHERE label='Radio Wien'");
    // Taken after the preparation, so it differs from the later state by the merge alone.
    const auto before = ReadStations(db, "radiostreams");

    const wxString list =
        wxString::FromUTF8(testutil::ReadFile(LUMORA_TEST_DATA_DIR "/stations/downloaded_radio.json").c_str());
    // A file that cannot be read and text that is not valid UTF-8 both end as an empty string,
    // which would look like a faulty merge further down.
    ASSERT_FALSE(list.empty());
    EXPECT_TRUE(db.ImportStreamList("radiostreams", list, true));
    // Not const, because operator[] is used below. It adds an empty row for a label that is
    // missing, so labels that may be gone are asked for with count(), or the size at the end would
    // be wrong.
    auto after = ReadStations(db, "radiostreams");

    // A changed stream address replaces the old one and drops the resolved address.
    EXPECT_EQ(after["Deutschlandfunk"].url, "https://st01.sslstream.dlf.de/dlf/01/high/aac/stream.aac");
    // The resolved address belonged to the old stream. If it stayed, the station would go on
    // pointing to the replaced one.
    EXPECT_EQ(after["Deutschlandfunk"].realUrl, "");
    EXPECT_EQ(after["Deutschlandfunk"].dirty, 1);
    // A changed logo alone keeps the stream and its resolved address.
    EXPECT_EQ(after["WDR 2"].logoUrl, "https://logos.example/wdr2.png");
    EXPECT_EQ(after["WDR 2"].url, before.at("WDR 2").url);
    EXPECT_EQ(after["WDR 2"].realUrl, "resolved");
    EXPECT_EQ(after["WDR 2"].dirty, 1);
    // A missing stream address empties it.
    EXPECT_EQ(after["1LIVE"].url, "");
    // Needed beside the empty address: a row that had vanished would read as empty too, but with
    // dirty 0.
    EXPECT_EQ(after["1LIVE"].dirty, 1);
    // Only the JSON integer 1 deletes.
    EXPECT_EQ(after.count("BBC Radio 1"), 0u);
    ASSERT_EQ(after.count("BBC Radio 2"), 1u);
    EXPECT_EQ(after["BBC Radio 2"].dirty, 0);
    // The user's stations are neither changed nor deleted.
    EXPECT_EQ(after["FM4"].url, "https://mine.example/fm4");
    EXPECT_EQ(after["FM4"].dirty, 0);
    EXPECT_EQ(after.count("Radio Wien"), 1u);
    // Updates add nothing; other schemes than http(s) are not taken.
    EXPECT_EQ(after.count("New Station"), 0u);
    EXPECT_EQ(after["France Inter"].url, before.at("France Inter").url);
    EXPECT_EQ(after["FIP"].logoUrl, "");
    // A logo that is not taken is no change either, so the row is not marked.
    EXPECT_EQ(after["FIP"].dirty, 0);
    // The scheme is compared without regard to case, and the address is stored as it was written.
    EXPECT_EQ(after["SRF 3"].url, "HTTPS://stream.srg-ssr.ch/m/drs3/aacp_96");
    // Exactly one row is gone, BBC Radio 1. The new station was not added, and both of the user's
    // are still there.
    EXPECT_EQ(after.size(), before.size() - 1);
}

struct ImportCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    const char* table;
    const char* json;
    bool onlyUpdate;
    // Limits the languages taken: with 5 the "en" entries are skipped, with 6 a "de" entry is
    // taken, and with 1 an "en" entry counts as well.
    int productId;
    // Tells whether an entry was applied, not whether a row changed: deleting a label that does
    // not exist gives true, while a list equal to the stored rows gives false.
    bool result;
    const char* labels; // "label=url" of every row afterwards, sorted, joined by ";"
};

class StationImport : public ::testing::TestWithParam<ImportCase>
{};

TEST_P(StationImport, Cases)
{
    const ImportCase& c = GetParam();
    testutil::TempDir dir;
    DB db(dir.File("import.db"), SchemaDefaults());
    // The built-in stations are cleared away so that the expected text can name every row: one
    // known station and whatever the case brings in.
    Sql(db).Update("DELETE FROM radiostreams");
    Sql(db).Update("INSERT INTO radiostreams (label, url, language) VALUES('Known', 'https://k.example/', 'en')");
    // Keeps the messages of refused lists out of the test output. Only an EXPECT may stand before
    // the matching GetCapturedStderr, since an ASSERT would leave the test with the capture still
    // running.
    testing::internal::CaptureStderr();
    EXPECT_EQ(db.ImportStreamList(c.table, wxString::FromUTF8(c.json), c.onlyUpdate, c.productId), c.result);
    testing::internal::GetCapturedStderr();
    wxString labels;
    // Reads radiostreams whatever table the case names, so a refused table name must also leave
    // this one as it was.
    for (const auto& [label, row] : ReadStations(db, "radiostreams"))
        labels += (labels.empty() ? "" : ";") + label + "=" + row.url;
    EXPECT_EQ(labels, c.labels);
}

// In same_label_twice the second entry finds the row made by the first and replaces its address,
// so the last one wins. In broken_text the first entry is complete, yet it is not stored: the
// whole text has to parse before anything is written. In other_variant_takes_all the known station
// is deleted, which leaves no label at all.
INSTANTIATE_TEST_SUITE_P(
    Table, StationImport,
    ::testing::Values(
        ImportCase{"insert", "radiostreams", R"([{"name":"A","stream_url":"http://a.example/"}])", false, 0, true,
                   "A=http://a.example/;Known=https://k.example/"},
        ImportCase{"same_list_again", "radiostreams", R"([{"name":"Known","stream_url":"https://k.example/"}])", false,
                   0, false, "Known=https://k.example/"},
        ImportCase{"same_label_twice", "radiostreams",
                   R"([{"name":"B","stream_url":"http://1.example/"},{"name":"B","stream_url":"http://2.example/"}])",
                   false, 0, true, "B=http://2.example/;Known=https://k.example/"},
        ImportCase{"deletion_without_row", "radiostreams", R"([{"name":"Gone","delete_entry":1}])", true, 0, true,
                   "Known=https://k.example/"},
        ImportCase{"variant_5_skips_other_languages", "radiostreams",
                   R"([{"name":"Known","language":"en","delete_entry":1},{"name":"C","language":"en"}])", false, 5,
                   false, "Known=https://k.example/"},
        ImportCase{"variant_6_takes_de", "radiostreams", R"([{"name":"D","language":"de","stream_url":"http://d/"}])",
                   false, 6, true, "D=http://d/;Known=https://k.example/"},
        ImportCase{"other_variant_takes_all", "radiostreams", R"([{"name":"Known","language":"en","delete_entry":1}])",
                   false, 1, true, ""},
        ImportCase{"not_an_array", "radiostreams", R"({"name":"E"})", false, 0, false, "Known=https://k.example/"},
        ImportCase{"broken_text", "radiostreams", R"([{"name":"E"},)", false, 0, false, "Known=https://k.example/"},
        ImportCase{"empty_text", "radiostreams", "", false, 0, false, "Known=https://k.example/"},
        ImportCase{"other_table_refused", "radiostreams; DROP TABLE emails", R"([{"name":"F"}])", false, 0, false,
                   "Known=https://k.example/"},
        ImportCase{"javascript_stream_skipped", "radiostreams",
                   R"([{"name":"Known","stream_url":"javascript:void"}])", false, 0, false,
                   "Known=https://k.example/"}),
    [](const ::testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

// Unlike ReadStations this keeps the order of the ids and rows with equal labels, so a rollback
// that left an extra or moved row would show.
wxString StationDump(DB& db)
{
    wxString out;
    DBRows rs = Sql(db).Query("SELECT label,url,real_url,logo_url,dirty FROM radiostreams ORDER BY id");
    while (rs.IsOk() && rs.NextRow())
        out << rs.GetAsString(0) << "=" << rs.GetAsString(1) << "," << rs.GetAsString(2) << "," << rs.GetAsString(3)
            << "," << rs.GetAsString(4) << ";";
    return out;
}

// A statement that fails (here refused by a trigger) rolls back the list's earlier changes too;
// inside a caller's transaction only the merge's own changes go.
TEST_F(StationsFixture, FailedStatementRollsTheWholeMergeBack)
{
    struct Case
    {
        const char* what;
        const char* trigger;
        const char* badEntry;
        bool callerTransaction;
    } cases[] = {
        {"insert", "BEFORE INSERT ON radiostreams WHEN NEW.label='Bad'",
         R"({"name":"Bad","stream_url":"http://bad.example/"})", false},
        {"update", "BEFORE UPDATE ON radiostreams WHEN OLD.label='Old'",
         R"({"name":"Old","stream_url":"http://other.example/"})", false},
        {"delete", "BEFORE DELETE ON radiostreams WHEN OLD.label='Old'", R"({"name":"Old","delete_entry":1})", false},
        {"insert in the caller's transaction", "BEFORE INSERT ON radiostreams WHEN NEW.label='Bad'",
         R"({"name":"Bad","stream_url":"http://bad.example/"})", true},
    };
    ASSERT_TRUE(db.IsUsable());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // All cases share one database, so each starts again from the same two rows.
        ASSERT_TRUE(Sql(db).Run("DELETE FROM radiostreams;"));
        ASSERT_TRUE(Sql(db).Run("INSERT INTO radiostreams (label, url) VALUES('Known', 'https://k.example/'), "
                                "('Old', 'http://old.example/');"));
        // Made after the rows are in place. ABORT undoes only the statement it stops and leaves
        // the transaction open, so taking back the earlier changes is left to the merge itself.
        ASSERT_TRUE(Sql(db).Execute(wxString::Format("CREATE TRIGGER refuse %s BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                                                     c.trigger)
                                   .utf8_str()));
        const wxString before = StationDump(db);
        // The refused entry stands last: by then one station has been inserted and one changed,
        // and both must disappear again.
        const wxString list = wxString::Format(R"([{"name":"New","stream_url":"http://new.example/"},)"
                                               R"({"name":"Known","stream_url":"https://changed.example/"},%s])",
                                               c.badEntry);
        if (c.callerTransaction)
        {
            // SQLite does not allow a BEGIN inside an open transaction, so here the merge has to
            // undo its own part without starting or ending one.
            ASSERT_TRUE(Sql(db).Run("BEGIN;"));
            ASSERT_TRUE(Sql(db).Run("INSERT INTO radiostreams (label) VALUES('Mine');"));
        }
        EXPECT_FALSE(db.ImportStreamList("radiostreams", list, false, 0));
        if (c.callerTransaction)
        {
            // COMMIT fails when no transaction is open, so its success shows that the merge left
            // the caller's alone.
            EXPECT_TRUE(Sql(db).Run("COMMIT;"));
            // The caller's row has only a label: three empty addresses and dirty 0 give
            // "Mine=,,,0;", after the two rows from before.
            EXPECT_EQ(StationDump(db), before + "Mine=,,,0;");
        }
        else
            EXPECT_EQ(StationDump(db), before);
        // Dropped before the next round, whose DELETE or trigger of the same name would otherwise
        // fail.
        ASSERT_TRUE(Sql(db).Execute("DROP TRIGGER refuse;"));
    }
}

TEST(Stations, ClosedDatabaseImportsNothing)
{
    // Opening reports its failure through the notice handler, so this one has to be in place
    // before the constructor runs. It answers without showing anything, and the old one is put
    // back straight after.
    const NoticeHandler old = SetNoticeHandler([](const wxString&, const wxString&, long, wxWindow*) { return wxOK; });
    DB db{wxString(), SchemaDefaults()};
    SetNoticeHandler(old);
    // The list is well formed and would give one station, so the refusal comes from the database
    // not being open.
    EXPECT_FALSE(db.ImportStreamList("tvstreams", R"([{"name":"A"}])", false, 0));
}

} // namespace
