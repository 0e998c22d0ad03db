#pragma once
// Dates as Doubles: days since 30.12.1899, the fraction is the time of day.
#include <optional>
#include <string>
#include <string_view>

namespace orv {

struct CivilDate {
    int year = 1899;
    int month = 12;
    int day = 30;
    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

struct CivilTime {
    int hour = 0, minute = 0, second = 0;
};

double encodeDate(int year, int month, int day);       // whole days
CivilDate decodeDate(double date);                      // the day part of a date
CivilTime decodeTime(double date);                      // the time part
double encodeDateTime(int year, int month, int day, int hour, int minute, int second);
// Whole days (the integer part, toward -inf for negative dates).
double dateOnly(double date);
bool isValidDate(int year, int month, int day);

std::string formatDate(double date);                    // "dd.mm.yyyy"
std::string formatDateLong(double date);                // "dd. mmmm yyyy" ("03. Juli 2012")
std::string formatDateTime(double date);                // "dd.mm.yyyy, hh:mm:ss"
// "d.m.yyyy" and "dd.mm.yyyy"; nothing else.
std::optional<double> parseDate(std::string_view text);

int dayOfWeekMonday1(double date);                      // 1 = Monday ... 7 = Sunday

// German names; month 1..12, weekday 1 = Montag .. 7 = Sonntag.
// Monatsname of any other number is "??????"; the other names give "" then.
std::string Monatsname(int month);
std::string monthNameShort(int month);                  // "Jan", "Feb", "Mär", ...
std::string weekdayName(int weekdayMonday1);
std::string weekdayNameShort(int weekdayMonday1);       // "Mo", "Di", ...
// Gregorian; month 0 and numbers above 12 give 30 (the documented rule).
int Tage_im_Monat(int month, int year);

}  // namespace orv
