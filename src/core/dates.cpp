/*
 * Converts between calendar dates and date Doubles that count days from 30.12.1899 with the time
 * of day as the fraction, formats them in German notation and parses the dotted form back. Every
 * decoding path goes through split, which rounds to whole milliseconds and separates days from the
 * time of day. civilFromDays then turns the day count, rebased by kEpoch onto 1970-01-01, into
 * year, month and day. Encoding runs back through daysFromCivil minus kEpoch.
 */
#include "core/dates.h"

#include <cmath>
#include <string>

namespace orv {
namespace {

constexpr double kMsPerDay = 86400000.0;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr long long daysFromCivil(long long y, int m, int d) {
    // Years are counted from March so that the leap day ends the year, and January and February
    // belong to the previous year: 29.02.2012 becomes day 365 of the year that starts on 1 March
    // 2011.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Each 400-year era has 146097 days, and 719468 moves the origin from 0000-03-01 to
    // 1970-01-01.
    return era * 146097 + doe - 719468;
}

// Inverse of daysFromCivil, from days since 1970-01-01 to a proleptic Gregorian date, where the
// month <= 2 term moves January and February into the following calendar year.
CivilDate civilFromDays(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    CivilDate c;
    c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    c.year = static_cast<int>(yoe + era * 400 + (c.month <= 2));
    return c;
}

// constexpr: dates encoded by other files' static initialisers must not see 0 here.
constexpr long long kEpoch = daysFromCivil(1899, 12, 30);
// Day 0 of a date Double lies 25569 days before 1970-01-01, so encodeDate(1970, 1, 1) gives 25569.
static_assert(kEpoch == -25569);

// Splits a date into whole days and milliseconds of the day, rounding to the
// millisecond so that 0.99999999 of a day does not show as 23:59:59 of the wrong day.
void split(double date, long long& days, long long& ms) {
    // Non-finite values and magnitudes above 3e6 days are read as day 0, which keeps the integer
    // conversions below far from overflow.
    if (!std::isfinite(date) || std::fabs(date) > 3.0e6) date = 0;  // far outside any calendar
    const long long total = std::llround(date * kMsPerDay);
    const long long perDay = static_cast<long long>(kMsPerDay);
    days = total / perDay;
    ms = total % perDay;
    // Division truncates toward zero, so a negative remainder moves into the previous day: -0.25
    // gives total -21600000, then days -1 and ms 64800000, which is 18:00 on 29.12.1899.
    if (ms < 0) {
        ms += perDay;
        --days;
    }
}

// Zero-padded decimal digits without printf: dates are formatted for every
// request header, so this is on the link's hot path.
std::string padded(int v, int width) {
    std::string out(static_cast<std::size_t>(width), '0');
    const bool negative = v < 0;
    unsigned u = negative ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    for (int i = width - 1; i >= 0 && u > 0; --i, u /= 10) out[static_cast<std::size_t>(i)] = char('0' + u % 10);
    // For example, padded(12345, 4) fills "2345", leaves u = 1 and returns "12345".
    if (u > 0) out = std::to_string(u) + out;  // wider than the field: keep every digit
    return negative ? "-" + out : out;
}

std::string two(int v) { return padded(v, 2); }
std::string four(int v) { return padded(v, 4); }

const char* const kMonths[12] = {"Januar", "Februar", "März",     "April",   "Mai",      "Juni",
                                 "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
const char* const kMonthsShort[12] = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun",
                                      "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
const char* const kDays[7] = {"Montag", "Dienstag", "Mittwoch", "Donnerstag",
                              "Freitag", "Samstag", "Sonntag"};
const char* const kDaysShort[7] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};

}  // namespace

double encodeDate(int year, int month, int day) {
    return static_cast<double>(daysFromCivil(year, month, day) - kEpoch);
}

double encodeDateTime(int year, int month, int day, int hour, int minute, int second) {
    // The fields are not range-checked. The time adds as a fraction of 86400 seconds, so hour 24
    // carries into the next day.
    return encodeDate(year, month, day) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

CivilDate decodeDate(double date) {
    long long days = 0, ms = 0;
    split(date, days, ms);
    return civilFromDays(days + kEpoch);
}

CivilTime decodeTime(double date) {
    long long days = 0, ms = 0;
    split(date, days, ms);
    const long long s = ms / 1000;
    return CivilTime{static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60)};
}

double dateOnly(double date) {
    long long days = 0, ms = 0;
    split(date, days, ms);
    return static_cast<double>(days);
}

bool isValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= Tage_im_Monat(month, year);
}

std::string formatDate(double date) {
    CivilDate c = decodeDate(date);
    // Years outside 0..9999 do not fit the fixed buffer, so they take the padded path, which keeps
    // the sign and every digit.
    if (c.year < 0 || c.year > 9999) return two(c.day) + "." + two(c.month) + "." + four(c.year);
    // Four-digit years in one buffer: every request header carries a date.
    std::string out = "00.00.0000";
    out[0] = static_cast<char>('0' + c.day / 10);
    out[1] = static_cast<char>('0' + c.day % 10);
    out[3] = static_cast<char>('0' + c.month / 10);
    out[4] = static_cast<char>('0' + c.month % 10);
    for (int i = 9, y = c.year; y > 0; --i, y /= 10) out[static_cast<std::size_t>(i)] = static_cast<char>('0' + y % 10);
    return out;
}

std::string formatDateLong(double date) {
    CivilDate c = decodeDate(date);
    return two(c.day) + ". " + Monatsname(c.month) + " " + four(c.year);
}

std::string formatDateTime(double date) {
    CivilTime t = decodeTime(date);
    return formatDate(date) + ", " + two(t.hour) + ":" + two(t.minute) + ":" + two(t.second);
}

std::optional<double> parseDate(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    int parts[3] = {0, 0, 0};
    int widths[3] = {0, 0, 0};
    int idx = 0;
    for (char ch : text) {
        if (ch == '.') {
            if (++idx > 2) return std::nullopt;
        } else if (ch >= '0' && ch <= '9') {
            // Day and month take at most two digits and the year four, which also keeps parts far
            // from int overflow.
            if (++widths[idx] > (idx == 2 ? 4 : 2)) return std::nullopt;
            parts[idx] = parts[idx] * 10 + (ch - '0');
        } else {
            return std::nullopt;
        }
    }
    // Exactly two dots and a four-digit year are required: "3.7.2012" and "03.07.2012" pass, while
    // "3.7.12" and ".7.2012" do not.
    if (idx != 2 || widths[0] == 0 || widths[1] == 0 || widths[2] != 4) return std::nullopt;
    if (!isValidDate(parts[2], parts[1], parts[0])) return std::nullopt;
    return encodeDate(parts[2], parts[1], parts[0]);
}

int dayOfWeekMonday1(double date) {
    long long days = static_cast<long long>(dateOnly(date));
    // 30.12.1899 was a Saturday.
    long long r = (days + 5) % 7;
    // The remainder keeps the sign of the dividend, so it is negative from 24.12.1899 (day -6)
    // backwards: -1 becomes 6, which is returned as 7, Sunday.
    if (r < 0) r += 7;
    return static_cast<int>(r) + 1;
}

std::string Monatsname(int month) {
    return month >= 1 && month <= 12 ? kMonths[month - 1] : "??????";
}

std::string monthNameShort(int month) {
    return month >= 1 && month <= 12 ? kMonthsShort[month - 1] : "";
}

std::string weekdayName(int weekdayMonday1) {
    return weekdayMonday1 >= 1 && weekdayMonday1 <= 7 ? kDays[weekdayMonday1 - 1] : "";
}

std::string weekdayNameShort(int weekdayMonday1) {
    return weekdayMonday1 >= 1 && weekdayMonday1 <= 7 ? kDaysShort[weekdayMonday1 - 1] : "";
}

int Tage_im_Monat(int month, int year) {
    switch (month) {
        case 1: case 3: case 5: case 7: case 8: case 10: case 12:
            return 31;
        case 2:
            // Gregorian leap rule: 2000 has a 29th of February and 1900 does not.
            return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
        default:
            // Month numbers outside 1..12 land here too, and isValidDate rejects them before
            // asking.
            return 30;
    }
}

}  // namespace orv
