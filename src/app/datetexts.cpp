#include "app/datetexts.h"

#include <ctime>

namespace {

// Local broken-down time of a moment, or false when the C library cannot represent it.
bool LocalFields(const wxDateTime& moment, std::tm& out)
{
    const wxLongLong ms = moment.GetValue();
    long long seconds = ms.GetValue() / 1000;
    if (ms.GetValue() % 1000 < 0)
        --seconds; // floor, so moments before 1970 keep their second
    const std::time_t t = static_cast<std::time_t>(seconds);
    return localtime_r(&t, &out) != nullptr;
}

wxString StampOf(int year, int month, int day, int hour, int minute, int second)
{
    return wxString::Format("%04d-%02d-%02d %02d:%02d.%02d", year, month, day, hour, minute, second);
}

// The number in text[pos, pos+len) when every character there is a digit, else fallback.
int Field(const wxString& text, size_t pos, size_t len, int fallback)
{
    int value = 0;
    for (size_t i = pos; i < pos + len; ++i) {
        const wxUniChar c = text[i];
        if (c < '0' || c > '9')
            return fallback;
        value = value * 10 + static_cast<int>(c.GetValue() - '0');
    }
    return value;
}

bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

enum class Local { Error, Moved, Exact };

// mktime for one guess of daylight saving; Exact when the result shows exactly the asked fields.
Local TryLocal(int year, int month, int day, int hour, int minute, int second, int isdst, std::time_t& out)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = isdst;
    tm.tm_wday = -1; // mktime sets it only on success, so -1 tells a failure from the moment -1
    const std::time_t t = std::mktime(&tm);
    if (tm.tm_wday < 0)
        return Local::Error;
    out = t;
    const bool same = tm.tm_year == year - 1900 && tm.tm_mon == month - 1 && tm.tm_mday == day &&
                      tm.tm_hour == hour && tm.tm_min == minute && tm.tm_sec == second;
    return same ? Local::Exact : Local::Moved;
}

} // namespace

wxString FormatDate(int day, int month, int year)
{
    return wxString::Format("%04d-%02d-%02d", year, month, day);
}

wxString FormatDateTime(const wxDateTime& moment)
{
    if (!moment.IsValid())
        return wxString();
    std::tm tm{};
    if (!LocalFields(moment, tm))
        return moment.GetValue() < 0 ? StampOf(0, 1, 1, 0, 0, 0) : StampOf(9999, 12, 31, 23, 59, 59);
    const long long year = tm.tm_year + 1900LL;
    if (year < 0)
        return StampOf(0, 1, 1, 0, 0, 0);
    if (year > 9999)
        return StampOf(9999, 12, 31, 23, 59, 59);
    return StampOf(static_cast<int>(year), tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

wxString FormatNowDateTime()
{
    return FormatDateTime(wxDateTime::Now());
}

wxDateTime ParseDateTime(const wxString& text)
{
    if (text.length() < 10)
        return wxDefaultDateTime;
    const int year = Field(text, 0, 4, 1970);
    const int month = Field(text, 5, 2, 1);
    const int day = Field(text, 8, 2, 1);
    int hour = 0, minute = 0, second = 0;
    if (text.length() >= 19) {
        hour = Field(text, 11, 2, 0);
        minute = Field(text, 14, 2, 0);
        second = Field(text, 17, 2, 0);
    }
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return wxDefaultDateTime;

    // Summer time first, so a repeated wall-clock hour resolves to its first occurrence.
    std::time_t summer = 0, standard = 0;
    const Local asSummer = TryLocal(year, month, day, hour, minute, second, 1, summer);
    const Local asStandard = TryLocal(year, month, day, hour, minute, second, 0, standard);
    std::time_t t = 0;
    if (asSummer == Local::Exact)
        t = summer;
    else if (asStandard != Local::Error)
        t = standard; // exact, or a skipped hour read as standard time (an hour later)
    else
        return wxDefaultDateTime;
    return wxDateTime(wxLongLong(static_cast<wxLongLong_t>(t) * 1000));
}
