#pragma once
// What the e-mail list shows, as pure functions: the rows of each view, the date and name
// texts of a row and the limits of the screen's sash.
#include <wx/datetime.h>
#include <wx/string.h>

#include "data/rowlist.h"

// The views of the e-mail list; 1 to 3 are the stored folders, 4 and 5 exist only as views.
enum EmailView
{
    EMAIL_VIEW_INBOX = 1,
    EMAIL_VIEW_OUTBOX = 2,
    EMAIL_VIEW_SENT = 3,
    EMAIL_VIEW_SEARCH = 4,
    EMAIL_VIEW_TRASH = 5,
};

// The rows of a view, newest first. A search covers folder 1 or 3 and needs a phrase of at
// least three characters; otherwise it lists nothing and the database is not asked.
RowListQuery EmailViewRows(int view, int searchFolder, const wxString& phrase);

// "Today, <time>", "Yesterday, <time>" or the full local date and time; empty when created is
// no valid time stamp.
wxString EmailDateText(const wxString& created, const wxDateTime& now);

// The name shown for a row: the sender's in the inbox, the (first) receiver's elsewhere.
wxString EmailRowName(int folderId, const wxString& sender, const wxString& receiver);

// Where the sash may go: the list keeps 300 pixels and the view 500; when the width cannot
// hold both the view wins, but never beyond minPane from the left edge.
int LimitEmailSash(int width, int proposed, int minPane);
