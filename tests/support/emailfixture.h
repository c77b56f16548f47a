#pragma once
// A database of generated e-mails for the e-mail tests and benchmarks. Row i (0 the newest) is
// dated i hours before "now"; the rules below let a test work out what each view must list.
#include <wx/datetime.h>
#include <wx/string.h>

class DB;

namespace testutil {

struct EmailFixtureRow
{
    int folder;   // 1, 2, 3 in turn
    bool read;    // every fourth row is unread
    bool deleted; // every tenth row is in the trash
    bool attachment; // every seventh row has one
    wxDateTime created;
};

struct EmailFixtureShape
{
    int count = 100;
    wxDateTime now;         // invalid: the current time
    size_t bodyBytes = 200; // length of the text and of the HTML of each e-mail
};

EmailFixtureRow FixtureRow(const EmailFixtureShape& shape, int index);

// Adds the e-mails to db in one transaction; their ids are index + 1 in an empty table.
// False when a statement failed.
bool FillEmailFixture(DB& db, const EmailFixtureShape& shape);

// A leaf page of the mail table halfway through it, for damaging the file there; 0 when the
// table has fewer than ten such pages.
long long MiddleMailPage(DB& db);

} // namespace testutil
