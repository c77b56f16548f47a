// The radio list's filter read on a real table: which stations each view lists and in what order,
// and a language that only ever matches as a bound value.
#include <gtest/gtest.h>

#include <vector>

#include "data/private/statements.h"
#include "data/rowlist.h"
#include "data/stationtables.h"
#include "data/tablefixture.h"

namespace {

using StationTables = TableFixture;

TEST_F(StationTables, TheRadioViewsListTheirStationsInTheirOrder)
{
    ASSERT_TRUE(Sql(db)->Run("DELETE FROM radiostreams"));
    ASSERT_TRUE(Sql(db)->Execute("INSERT INTO radiostreams (id,label,language,favorite,sort) VALUES"
                                 "(1,'Bayern','de',1,3),(2,'Alpha','de',0,1),(3,'Zulu','en',1,0),"
                                 "(4,'Beta','en',0,2),(5,'Aare','ch',1,1);"));
    struct Case
    {
        const char* language;
        bool favorites, rearranging;
        std::vector<int> ids;
    } cases[] = {
        {"", true, false, {3, 5, 1}},        // a new list: the favourites in the user's order
        {"de", false, false, {2, 1}},        // one language, by name
        {"de", true, false, {1}},            // its favourites
        {"", false, false, {5, 2, 1, 4, 3}}, // everything: by language, then name
        {"", false, true, {3, 5, 2, 4, 1}},  // the re-ordering dialog: the user's order
        {"x' OR '1'='1", false, false, {}},  // only ever a bound value
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.language);
        const RowListQuery rows = RadioStationRows(c.language, c.favorites, c.rearranging);
        EXPECT_EQ(ListedRowIds(rows, 0), c.ids) << c.favorites << c.rearranging;
        EXPECT_EQ(CountListedRows(rows), c.ids.size());
    }
    const ListedRow row = ReadListedRow(RadioStationRows("", false, false), 5);
    ASSERT_TRUE(row.Found());
    const RadioListRow station = RadioListRowOf(row);
    EXPECT_EQ(station.label, "Aare");
    EXPECT_EQ(station.language, "ch");
    EXPECT_TRUE(station.favorite);
}

} // namespace
