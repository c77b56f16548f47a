/*
 * Fills a database with generated e-mails whose properties follow from their index, and looks up a
 * page of the mail table for tests that need one. FillEmailFixture takes a row's values from
 * FixtureRow and its body from Filler, and writes everything in one transaction. A test can call
 * FixtureRow with the same shape to learn what a stored row must hold.
 */
#include "support/emailfixture.h"

#include <vector>

#include "app/datetexts.h"
#include "data/db.h"
#include "data/private/statements.h"

namespace testutil {

EmailFixtureRow FixtureRow(const EmailFixtureShape& shape, int index)
{
    // With no valid shape.now the clock is read again at each call, so a test that compares exact
    // dates has to set it.
    const wxDateTime now = shape.now.IsValid() ? shape.now : wxDateTime::Now();
    // Index 9 gives folder 1, read, deleted, no attachment, nine hours before now.
    return {1 + index % 3, index % 4 != 0, index % 10 == 9, index % 7 == 0,
            now - wxTimeSpan::Hours(index)};
}

namespace {

// Filler text: words of mixed case, so a search phrase taken from it is found only as written.
wxString Filler(size_t length, int index)
{
    static const char* words[] = {"Lorem ", "ipsum ", "dolor ", "Sit ", "amet ", "Vita ", "brevis "};
    wxString text;
    // The index picks the first word, so neighbouring rows differ: Filler(8, 1) joins "ipsum " and
    // "dolor " and is cut to "ipsum do".
    for (int w = index; text.length() < length; ++w)
        text += words[w % 7];
    return text.Left(length);
}

} // namespace

bool FillEmailFixture(DB& db, const EmailFixtureShape& shape)
{
    if (!Sql(db).Execute("BEGIN"))
        return false;
    bool ok = true;
    const char blob[] = "%PDF-1.4 fixture";
    for (int i = 0; i < shape.count && ok; ++i)
    {
        const EmailFixtureRow row = FixtureRow(shape, i);
        const wxString body = Filler(shape.bodyBytes, i);
        // Run binds at most six values, so the texts follow in a second statement.
        ok = Sql(db).Run("INSERT INTO emails (folder_id, read, deleted, sender, receiver, subject) VALUES (?, ?, ?, ?, ?, ?)",
                         row.folder, row.read ? 1 : 0, row.deleted ? 1 : 0,
                         wxString::Format("Sender %d <s%d@example.org>", i, i),
                         wxString::Format("Receiver %d <r%d@example.org>", i, i), wxString::Format("Subject %d", i)) &&
             Sql(db).Run("UPDATE emails SET content_text=?, content_html=?, created=? WHERE id=last_insert_rowid()", body,
                         "<p>" + body + "</p>", FormatDateTime(row.created));
        // The UPDATE leaves last_insert_rowid() alone, so it still names the e-mail here. The
        // blob's length leaves out the terminating zero.
        if (ok && row.attachment)
            ok = Sql(db).Run("INSERT INTO attachments (email_id, filename, data) VALUES (last_insert_rowid(), ?, ?)",
                             wxString::Format("file%d.pdf", i), DBValue(blob, static_cast<int>(sizeof blob - 1)));
    }
    // The trailing ok keeps a successful ROLLBACK from being reported as success.
    return Sql(db).Execute(ok ? "COMMIT" : "ROLLBACK") && ok;
}

long long MiddleMailPage(DB& db)
{
    std::vector<long long> leaves;
    // Ordering by path lists the leaves in tree order, not by their place in the file.
    auto rs = Sql(db).Query("SELECT pageno FROM dbstat WHERE name='emails' AND pagetype='leaf' ORDER BY path");
    while (rs.IsOk() && rs.NextRow())
        leaves.push_back(rs.GetInt(0));
    // Ten leaves give the one at position 5. A failed query leaves the list empty and also answers
    // 0, which is no SQLite page number.
    return leaves.size() < 10 ? 0 : leaves[leaves.size() / 2];
}

} // namespace testutil
