#pragma once
// Weather and calendar of the demo journals: one weather series for both
// plants (they lie in the same town), and the working days of the laboratory.
#include <cstdint>
#include <vector>

namespace orv::server::demo {

struct DemoWeather {
    double rain = 0;     // precipitation [mm], one decimal
    double airTemp = 0;  // daily mean air temperature [°C], one decimal
    int key = 1;         // weather key: 1..2 dry weather, 3..7 wet weather
    double runoff = 0;   // rain and snowmelt that reach the sewers today [mm]
    double wetness = 0;  // soil water store [mm]: raises the extraneous water
};

// One entry per day from `firstDate` on; another seed is another town's weather.
inline constexpr std::uint64_t kDemoWeatherSeed = 0x5EEDC0FFEE2010ull;
std::vector<DemoWeather> demoWeather(double firstDate, int days, std::uint64_t seed = kDemoWeatherSeed);

// Monday..Friday and no public holiday: days with laboratory values.
bool isDemoWorkingDay(double date);

// 0..1 over the year with its maximum on the given day of the year.
double seasonal(double date, int peakDayOfYear);

}  // namespace orv::server::demo
