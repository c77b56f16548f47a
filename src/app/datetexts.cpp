#include "app/datetexts.h"

#include <algorithm>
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

// Days from 1970-01-01 to the date in the proleptic Gregorian calendar.
long long DaysFromCivil(long long year, int month, int day)
{
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yoe = year - era * 400;
    const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The moment that shows exactly these local fields, found with localtime_r alone (mktime
// checks the zone file on every call, a system call each time a list paints a date). The
// offsets in force a day before and after the wall time are tried; false when the time is
// not shown exactly once by each kind (a skipped or repeated hour), which mktime settles.
bool QuickLocal(int year, int month, int day, int hour, int minute, int second, std::time_t& out)
{
    const long long wall = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    long offsets[3];
    int offsetCount = 0;
    for (const long long probe : {wall - 86400, wall, wall + 86400})
    {
        const std::time_t t = static_cast<std::time_t>(probe);
        std::tm tm{};
        if (!localtime_r(&t, &tm))
            return false;
        if (std::find(offsets, offsets + offsetCount, tm.tm_gmtoff) == offsets + offsetCount)
            offsets[offsetCount++] = tm.tm_gmtoff;
    }
    int summer = 0, standard = 0;
    std::time_t summerTime = 0, standardTime = 0;
    for (int i = 0; i < offsetCount; ++i)
    {
        const std::time_t t = static_cast<std::time_t>(wall - offsets[i]);
        std::tm tm{};
        if (!localtime_r(&t, &tm) || tm.tm_gmtoff != offsets[i])
            continue;
        if (tm.tm_year != year - 1900 || tm.tm_mon != month - 1 || tm.tm_mday != day || tm.tm_hour != hour ||
            tm.tm_min != minute || tm.tm_sec != second)
            continue;
        if (tm.tm_isdst > 0)
            ++summer, summerTime = t;
        else
            ++standard, standardTime = t;
    }
    if (summer + standard != 1)
        return false;
    out = summer ? summerTime : standardTime;
    return true;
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

    if (std::time_t quick = 0; QuickLocal(year, month, day, hour, minute, second, quick))
        return wxDateTime(wxLongLong(static_cast<wxLongLong_t>(quick) * 1000));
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
