/*
 * Generates a daily synthetic weather series from a seeded DemoRandom, along with calendar helpers
 * for seasons, working days and holidays. For each day, demoWeather derives the air temperature
 * from a seasonal cosine plus a persistent anomaly, and draws rain that clusters after wet days.
 * It keeps a snow pack that melts on mild days, spreads effective rain over two days of runoff,
 * and tracks a slowly draining soil wetness store. It then gives each day a weather key. The
 * anomaly, snow, wetness and yesterday's values carry from day to day, so days must be generated
 * in order.
 */
#include "server/demo/demo_weather.h"

#include <algorithm>
#include <cmath>

#include "core/dates.h"
#include "server/demo/demo_random.h"

namespace orv::server::demo {
namespace {

constexpr double kPi = 3.14159265358979323846;

double round1(double v) { return std::round(v * 10.0) / 10.0; }

// Counts from 1: 1 January gives 1.
int dayOfYear(double date) {
    const CivilDate c = decodeDate(date);
    return static_cast<int>(dateOnly(date) - encodeDate(c.year, 1, 1)) + 1;
}

// Easter Sunday (anonymous Gregorian algorithm).
double easterSunday(int y) {
    const int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
    return encodeDate(y, month, day);
}

// Fixed holidays are 1 January, 1 May, 3 October and 25/26 December. The Easter offsets −2, +1,
// +39 and +50 are Good Friday, Easter Monday, Ascension and Whit Monday.
bool isHoliday(double date) {
    const CivilDate c = decodeDate(date);
    if ((c.month == 1 && c.day == 1) || (c.month == 5 && c.day == 1) || (c.month == 10 && c.day == 3) ||
        (c.month == 12 && (c.day == 25 || c.day == 26)))
        return true;
    const double offset = dateOnly(date) - easterSunday(c.year);
    return offset == -2 || offset == 1 || offset == 39 || offset == 50;
}

}  // namespace

// Returns 1 on the peak day and about 0 half a year away. With peak 200, day 200 gives 1 and day
// 17 gives about 0.
double seasonal(double date, int peakDayOfYear) {
    return 0.5 + 0.5 * std::cos(2.0 * kPi * (dayOfYear(date) - peakDayOfYear) / 365.25);
}

// Monday is 1, so days 6 and 7 are the weekend.
bool isDemoWorkingDay(double date) { return dayOfWeekMonday1(date) <= 5 && !isHoliday(date); }

std::vector<DemoWeather> demoWeather(double firstDate, int days, std::uint64_t seed) {
    std::vector<DemoWeather> out;
    // A negative day count yields an empty series.
    out.reserve(static_cast<std::size_t>(std::max(days, 0)));
    DemoRandom rng(seed);
    double anomaly = 0, snow = 0, wetness = 40, effectiveYesterday = 0;
    bool wetYesterday = false;
    for (int n = 0; n < days; ++n) {
        const double date = firstDate + n;
        const double summer = seasonal(date, 200);  // 1 in mid July
        DemoWeather w;
        // Each day keeps 75 % of yesterday's anomaly and adds fresh noise, so warm and cold spells
        // last several days.
        anomaly = 0.75 * anomaly + 2.2 * rng.normal();
        w.airTemp = round1(0.5 + 18.0 * summer + anomaly);

        // Rain days cluster; summer brings fewer but heavier (thunder) showers.
        const bool rains = rng.chance(wetYesterday ? 0.55 : 0.26 - 0.06 * summer);
        const bool storm = rains && summer > 0.75 && rng.chance(0.12);
        double rain = 0;
        if (rains) rain = storm ? 8.0 + rng.exponential(14.0) : rng.exponential(4.0);
        // Rain is capped at 95 and rounded to 0.1, so a tiny draw can round to 0. That day then
        // counts as dry for wetYesterday and for the key.
        rain = round1(std::min(rain, 95.0));
        w.rain = rain;
        wetYesterday = rain >= 0.1;

        // Snow lies while it is cold and melts on the first mild days.
        double melt = 0;
        bool snowing = false;
        // Precipitation below 0.5 °C is added to the pack. Above 1.5 °C, melt is 1.5 per degree
        // over 1.0, limited by the pack, e.g. 3.0 °C melts up to 3.0.
        if (rain > 0 && w.airTemp < 0.5) {
            snow += rain;
            snowing = true;
        } else if (snow > 0 && w.airTemp > 1.5) {
            melt = std::min(snow, 1.5 * (w.airTemp - 1.0));
            snow -= melt;
        }
        // The first 0.5 of rain is lost, and a snowing day adds nothing but melt.
        const double effective = (snowing ? 0.0 : std::max(0.0, rain - 0.5)) + melt;
        // Runoff passes on 75 % of today's effective water and 25 % of yesterday's.
        w.runoff = 0.75 * effective + 0.25 * effectiveYesterday;
        effectiveYesterday = effective;
        // The soil store fills with rain and empties slowly, faster in summer.
        wetness = wetness * (0.975 - 0.015 * summer) + effective;
        w.wetness = wetness;

        // The first matching case wins: snow, storm, heavy rain, rain, then noticeable melt. A dry
        // day after any day keyed 3 or higher, melt included, gets 2. Otherwise it gets 1.
        if (snowing) w.key = 6;
        else if (storm) w.key = 5;
        else if (rain >= 10.0) w.key = 4;
        else if (rain > 0) w.key = 3;
        else if (melt > 0.5) w.key = 7;
        else w.key = (n > 0 && out.back().key >= 3) ? 2 : 1;
        out.push_back(w);
    }
    return out;
}

}  // namespace orv::server::demo
