#include "email/emaillistviews.h"

#include <algorithm>

#include "app/addresses.h"
#include "app/datetexts.h"
#include "app/texts.h"

EmailIdQuery EmailViewIdQuery(int view, int searchFolder, const wxString& phrase)
{
    EmailIdQuery query;
    if (view == EMAIL_VIEW_TRASH)
    {
        query.sql = "SELECT id FROM emails WHERE deleted=1";
    }
    else if (view == EMAIL_VIEW_SEARCH)
    {
        if (phrase.length() > 2 && (searchFolder == EMAIL_VIEW_INBOX || searchFolder == EMAIL_VIEW_SENT))
        {
            query.sql = "SELECT id FROM emails WHERE folder_id=? AND deleted=0 AND "
                        "INSTR(sender || receiver || subject || content_text || content_html, ?)>0";
            query.params = {DBValue(searchFolder), DBValue(phrase)};
        }
    }
    else
    {
        query.sql = "SELECT id FROM emails WHERE folder_id=? AND deleted=0";
        query.params = {DBValue(view)};
    }
    return query;
}

wxString EmailDateText(const wxString& created, const wxDateTime& now)
{
    const wxDateTime moment = ParseDateTime(created);
    if (!moment.IsValid() || !now.IsValid())
        return wxString();
    const wxDateTime day = moment.GetDateOnly();
    const wxDateTime today = now.GetDateOnly();
    if (day == today)
        return TextOf("TODAY") + ", " + moment.Format("%X");
    if (day == today - wxDateSpan::Day())
        return TextOf("YESTERDAY") + ", " + moment.Format("%X");
    return moment.Format("%c");
}

wxString EmailRowName(int folderId, const wxString& sender, const wxString& receiver)
{
    return GetEmailDisplayName(folderId == EMAIL_VIEW_INBOX ? sender : receiver);
}

int LimitEmailSash(int width, int proposed, int minPane)
{
    int p = proposed;
    if (p >= 300)
    {
        if (width - p < 500)
            p = width - 500;
    }
    else
    {
        p = 300;
    }
    return std::max(p, minPane);
}
