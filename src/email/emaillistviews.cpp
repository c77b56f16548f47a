/*
 * Supplies the e-mail list with its row query, date text and name text, and keeps the sash within
 * its limits. No function here stores anything between calls. A view without a query of its own
 * gets an empty RowListQuery, and a date that can't be read gives empty text.
 */
#include "email/emaillistviews.h"

#include <algorithm>
#include <chrono>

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
    // Texts of 10 to 18 characters are checked for the date part alone, and whatever follows the
    // 19th character is ignored.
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
    // Local calendar days, counted without going through mktime (a system call per row).
    const auto localDay = [](const wxDateTime& when) {
        const wxDateTime::Tm tm = when.GetTm();
        const std::chrono::year_month_day date{std::chrono::year(tm.year), std::chrono::month(tm.mon + 1),
                                               std::chrono::day(tm.mday)};
        // Day numbers make yesterday a plain subtraction across months: 2024-03-01 minus one is
        // 2024-02-29. wxDateTime counts months from zero, hence the + 1.
        return std::chrono::sys_days(date).time_since_epoch().count();
    };
    const auto day = localDay(moment), today = localDay(now);
    if (day == today)
        return TextOf("TODAY") + ", " + moment.Format("%X");
    if (day == today - 1)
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
        // With width 1000, a proposed 700 leaves the view 300, so p becomes 500. With width 600 it
        // becomes 100, and minPane then lifts it.
        if (width - p < 500)
            p = width - 500;
    }
    else
    {
        p = 300;
    }
    return std::max(p, minPane);
}
