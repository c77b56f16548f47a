#include "email/emaillistviews.h"

#include <algorithm>

#include "app/addresses.h"
#include "app/datetexts.h"
#include "app/texts.h"
#include "data/mailqueries.h"

RowListQuery EmailViewRows(int view, int searchFolder, const wxString& phrase)
{
    if (view == EMAIL_VIEW_TRASH)
        return MailTrashRows();
    if (view != EMAIL_VIEW_SEARCH)
        return MailFolderRows(view);
    if (phrase.length() > 2 && (searchFolder == EMAIL_VIEW_INBOX || searchFolder == EMAIL_VIEW_SENT))
        return MailSearchRows(searchFolder, phrase);
    return RowListQuery();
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
