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

namespace {

// "2024-03-07" or "2024-03-07 09:05.31": the parser reads fixed positions only and would take
// letters there for zeros.
bool LooksLikeTimeStamp(const wxString& text)
{
    const wxString layout = text.length() >= 19 ? "dddd-dd-dd dd:dd.dd" : "dddd-dd-dd";
    if (text.length() < layout.length())
        return false;
    for (size_t i = 0; i < layout.length(); ++i)
    {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (layout[i] == 'd' ? !digit : text[i] != layout[i])
            return false;
    }
    return true;
}

} // namespace

wxString EmailDateText(const wxString& created, const wxDateTime& now)
{
    if (!LooksLikeTimeStamp(created))
        return wxString();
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
