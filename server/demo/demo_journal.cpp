/*
 * Generates the demo journals of the treatment plant and the pumping station, one DayRecord per
 * weather entry. The template generate walks the days in order: it writes the weather key and
 * rain, hands a DayWriter and the one DemoRandom to a plant-specific fill lambda, and then
 * finishDay sets the date, runs the FormulaPlan against the previous record and sets the lock
 * marker. The fill lambdas keep running state across days through their captures: meter readings,
 * running hours and an OverflowTank. So the days must be produced in ascending order from the
 * first day, and the random draws must keep their order, for a seed to repeat the same journal.
 * computeFormulas applies the same formula ordering to a single day.
 */
#include "server/demo/demo_journal.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "core/dates.h"
#include "journal/formula.h"
#include "server/demo/demo_random.h"

namespace orv::server::demo {
namespace {

// Rounds half away from zero at the given number of decimals, e.g. roundTo(3.456, 1) gives 34.56,
// then 35, then 3.5; negative decimals round to tens, hundreds and so on.
double roundTo(double v, int decimals) {
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

// The computed parameters of a catalogue in display order with their stored text.
class FormulaPlan {
public:
    // Keeps only parameters with a group above 0 and a non-empty stored formula. stable_sort
    // orders them by group and keeps catalogue order within a group, so a formula in group 2
    // already sees the results of group 1 written into the day. The formula text is copied into
    // each Step, so only the parameter indices are kept from params.
    explicit FormulaPlan(std::span<const ParamDef> params) {
        std::vector<const ParamDef*> order;
        for (const auto& p : params)
            if (p.group > 0 && !storedFormula(p).empty()) order.push_back(&p);
        std::stable_sort(order.begin(), order.end(),
                         [](const ParamDef* a, const ParamDef* b) { return a->group < b->group; });
        for (const ParamDef* p : order) steps_.push_back({p->index, storedFormula(*p), p->missingAsZero});
    }

    // Evaluates the steps in plan order, writing into day. Faults collect in the caller's faults,
    // and previousDay serves formulas that refer to the day before.
    void run(DayRecord& day, const DayRecord& previousDay, FormulaFaults& faults) const {
        for (const auto& s : steps_) evaluateFormula(s.index, s.text, s.missingAsZero, day, previousDay, faults);
    }

private:
    // One computed parameter: where its result goes, its formula text and whether missing operands
    // count as zero.
    struct Step {
        int index;
        std::string text;
        bool missingAsZero;
    };
    std::vector<Step> steps_;
};

// Writes a measured value as an operator would type it: rounded to the
// parameter's decimals, now and then forgotten.
class DayWriter {
public:
    DayWriter(DayRecord& day, DemoRandom& rng) : day_(day), rng_(rng) {}
    // With the default missingChance of 0 no random number is drawn. Giving a call a chance
    // therefore shifts every later draw of the day and of all following days.
    void set(int index, double value, int decimals, double missingChance = 0.0) {
        const bool missing = missingChance > 0 && rng_.chance(missingChance);
        // A forgotten value is stored as kMissing and is never rounded.
        day_[index] = missing ? kMissing : roundTo(value, decimals);
    }

private:
    DayRecord& day_;
    DemoRandom& rng_;
};

// The calendar facts of one day that the fill lambdas choose their branches on.
struct Calendar {
    CivilDate civil;
    int weekday;      // 1 = Monday
    bool workingDay;  // laboratory day
    // For example, 730.5 days after the first day gives 2.0.
    double years;     // since the first day, for slow growth
};

Calendar calendarOf(double date, double firstDate) {
    return {decodeDate(date), dayOfWeekMonday1(date), isDemoWorkingDay(date), (date - firstDate) / 365.25};
}

// The date is set before the formulas run. The faults met here are dropped with the local
// collector. For example, an unlockedYear of 2024 locks 2023 and every earlier day.
void finishDay(DayRecord& day, const Calendar& cal, int unlockedYear, const FormulaPlan& plan,
               const DayRecord& previous) {
    day.setDate(cal.civil);
    FormulaFaults faults;
    plan.run(day, previous, faults);
    day.setLocked(cal.civil.year < unlockedYear);
}

// Chance per lab value of being left empty; it is drawn only on working days, when lab values are
// written.
constexpr double kLabMissing = 0.01;   // a sample lost now and then
constexpr double kProbeMissing = 0.004;  // an online probe out of order

// Inflow above what the pumps take goes into a tank that returns it the next
// day; what the tank cannot hold overflows.
class OverflowTank {
public:
    // capacity is what passes per day, volume is what the tank can hold until the next day.
    OverflowTank(double capacity, double volume) : capacity_(capacity), volume_(volume) {}
    // Adds yesterday's content to `inflow`, caps it and returns the overflow.
    double take(double& inflow) {
        // Trace with capacity 14400 and volume 1800: an inflow of 17000 holds 1800, returns an
        // overflow of 800 and caps the inflow at 14400. The next day an inflow of 13000 becomes
        // 14800, so 400 is held again with no overflow.
        inflow += held_;
        held_ = 0;
        // Held water is released even on a day with no excess, so the tank is empty after any day
        // below capacity.
        if (inflow <= capacity_) return 0;
        held_ = std::min(inflow - capacity_, volume_);
        const double overflow = inflow - capacity_ - held_;
        inflow = capacity_;
        return overflow;
    }

private:
    // held_ starts empty, so the first day gets nothing back.
    double capacity_, volume_, held_ = 0;
};

// The day loop both plants share: date, weather key and rain of every day,
// the plant's own values from `fill`, then formulas and lock marker.
template <class Fill>
DemoJournal generate(double firstDate, const std::vector<DemoWeather>& weather, int unlockedYear,
                     std::span<const ParamDef> params, std::uint64_t seed, Fill fill) {
    // The journal has exactly one day per weather entry; an empty weather list gives no days.
    DemoJournal out;
    out.firstDate = firstDate;
    out.days.reserve(weather.size());
    const FormulaPlan plan(params);
    DemoRandom rng(seed);
    // Serves as the previous day of the first record, so formulas reading yesterday see a default
    // record there.
    const DayRecord none;
    for (std::size_t n = 0; n < weather.size(); ++n) {
        // Days are consecutive day numbers, with no gaps.
        const double date = firstDate + static_cast<double>(n);
        const Calendar cal = calendarOf(date, firstDate);
        DayRecord day;
        DayWriter put(day, rng);
        // The weather key and rain are written with 0 and 1 decimals and are never left missing.
        put.set(idx::Weather, weather[n].key, 0);
        put.set(idx::Rain, weather[n].rain, 1);
        fill(put, rng, date, weather[n], cal);
        // The previous record is the finished one, so yesterday's computed values are available.
        finishDay(day, cal, unlockedYear, plan, out.days.empty() ? none : out.days.back());
        out.days.push_back(day);
    }
    return out;
}

}  // namespace

// Builds a fresh plan on every call, so catalogue changes take effect at once.
std::vector<FormulaFault> computeFormulas(std::span<const ParamDef> params, DayRecord& day,
                                          const DayRecord& previousDay) {
    FormulaFaults faults;
    FormulaPlan(params).run(day, previousDay, faults);
    return faults.faults();
}

DemoJournal treatmentPlantJournal(double firstDate, const std::vector<DemoWeather>& weather,
                                  int unlockedYear, std::uint64_t seed) {
    // The plant takes at most 14 400 m³ a day; the storm tank holds 1800 m³.
    OverflowTank stormTank(14400.0, 1800.0);
    // Starting meter readings; they are captured by reference and grow day by day across the whole
    // journal.
    double powerMeter = 4812345, bioMeter = 2987311;
    // The one day on which the biology meter restarts; if the journal starts after it, the meter
    // never resets.
    const double bioMeterExchange = encodeDate(2016, 7, 1);
    auto fill = [&](DayWriter& put, DemoRandom& rng, double date, const DemoWeather& w, const Calendar& cal) {
        // Linear growth of 0.4 % a year, e.g. 1.04 after ten years.
        const double growth = 1.0 + 0.004 * cal.years;
        put.set(idx::AirTemp, w.airTemp, 1);

        // Inflow: wastewater of households and trade, extraneous water from the
        // ground (high in spring and after wet weeks), and runoff of rain and snowmelt.
        const double households = 3900.0 * growth * (cal.weekday == 6 ? 0.97 : cal.weekday == 7 ? 0.95 : 1.0) *
                                  (cal.civil.month == 8 ? 0.94 : 1.0);
        // Trade adds 560 m³ on working days and 160 m³ otherwise. Before that, households are
        // scaled down to 0.97 on Saturdays, 0.95 on Sundays and 0.94 in August, with 3 % random
        // spread.
        const double wastewater = (households + (cal.workingDay ? 560.0 : 160.0)) * (1.0 + 0.03 * rng.normal());
        const double extraneous = 1000.0 + 450.0 * seasonal(date, 75) + 9.0 * w.wetness;
        // Rain runoff counts only through w.runoff; a day with no runoff adds nothing.
        const double runoff = 380.0 * w.runoff;
        double total = wastewater + extraneous + runoff;
        // total is capped in place at the plant's capacity. From here on it is the treated volume
        // that the inflow and the concentrations use, while the excess is recorded as overflow.
        const double overflow = stormTank.take(total);
        // Dividing by 86.4 turns m³/d into l/s, since 86400 s hold 86.4 thousand litres; e.g. 1000
        // m³/d is 11.6 l/s.
        const double baseFlow = (extraneous + 0.3 * wastewater) / 86.4;
        const double minFlow = baseFlow * (1.0 + 0.04 * rng.normal()) + (runoff > 0 ? 0.3 * runoff / 86.4 * rng.uniform() : 0.0);
        // The peak is at least 8 l/s above the minimum and otherwise at most 180 l/s. On wet days
        // it is driven by runoff, on dry days by 1.6 times the mean flow.
        const double maxFlow = std::max(minFlow + 8.0, std::min(180.0, runoff > 0 ? 1.6 * (wastewater + extraneous) / 86.4 + 2.8 * runoff / 86.4
                                                                             : 1.6 * total / 86.4 * (1.0 + 0.05 * rng.normal())));
        put.set(idx::InflowMin, minFlow, 1, 0.003);
        put.set(idx::InflowMax, maxFlow, 1, 0.003);
        // The flow meter reads within about 1 % of the volume actually treated.
        put.set(idx::Inflow, total * (1.0 + 0.01 * rng.normal()), 0, 0.002);
        put.set(idx::Overflow, overflow, 0);
        put.set(idx::PhIn, 7.6 + 0.15 * rng.normal(), 1, kProbeMissing);

        // Loads are fairly steady; rain dilutes the concentrations (and flushes
        // the sewers on the first wet day).
        const double flush = 1.0 + 0.15 * std::min(runoff / 2000.0, 1.0);
        // Trade loads drop by 10 % on non-working days.
        const double trade = cal.workingDay ? 1.0 : 0.9;
        // Loads in kg/d times this factor give mg/l; e.g. 1480 kg/d over 5000 m³ gives 296 mg/l.
        const double perVolume = 1000.0 / total;
        // The floor of 20 mg/l keeps heavy dilution from giving implausibly low values.
        const double bsbIn = std::max(20.0, 1480.0 * growth * trade * flush * perVolume * (1.0 + 0.12 * rng.normal()));
        const double csbIn = bsbIn * 2.15 * (1.0 + 0.06 * rng.normal());
        const double nh4In = 205.0 * growth * trade * perVolume * (1.0 + 0.08 * rng.normal());
        const double no3In = 0.6 + 0.4 * rng.uniform() + (runoff > 0 ? 0.5 : 0.0);
        const double no2In = 0.08 + 0.1 * rng.uniform();
        const double pIn = 46.0 * growth * trade * flush * perVolume * (1.0 + 0.08 * rng.normal());
        const double nIn = nh4In * 1.5 * (1.0 + 0.05 * rng.normal());

        // Biology: the wastewater temperature follows the season; cold weeks
        // slow nitrification, so ammonium rises in winter.
        const double airNormal = 0.5 + 18.0 * seasonal(date, 200);
        // The wastewater follows the season and partly the air's deviation from its seasonal norm;
        // strong runoff cools it by a further 0.8 degrees.
        const double bioTemp = 7.8 + 9.5 * seasonal(date, 215) + 0.12 * (w.airTemp - airNormal) -
                               (w.runoff > 5 ? 0.8 : 0.0) + 0.2 * rng.normal();
        put.set(idx::BioTemp, bioTemp, 1);
        put.set(idx::O2Tank1, std::max(0.2, 1.9 + 0.3 * rng.normal()), 2, kProbeMissing);
        put.set(idx::O2Tank2, std::max(0.2, 2.1 + 0.3 * rng.normal()), 2, kProbeMissing);
        put.set(idx::PhTank, 7.05 + 0.08 * rng.normal(), 2, kProbeMissing);
        put.set(idx::Precipitant, 340.0 * (1.0 + 0.1 * rng.normal()), 0);
        put.set(idx::ReturnSludge, std::min(14000.0, total * 0.95 * (1.0 + 0.04 * rng.normal())), 0);
        put.set(idx::PrimarySludge, 31.0 + 3.5 * rng.normal(), 1);

        // Weather keys of 3 and above count as wet and raise the effluent BOD by 15 %.
        const bool wet = w.key >= 3;
        // Ammonium falls steeply with warmth: at 7 °C the base is 0.12 + 2.6 = 2.72 mg/l, at 17 °C
        // about 0.14 mg/l. It is then spread log-normally and raised by 40 % on days of strong
        // runoff.
        double nh4Out = (0.12 + 2.6 * std::exp(-(bioTemp - 7.0) / 2.0)) * std::exp(0.3 * rng.normal()) *
                        (w.runoff > 5 ? 1.4 : 1.0);
        double bsbOut = std::max(2.0, 4.2 * std::exp(0.28 * rng.normal()) * (wet ? 1.15 : 1.0));
        double csbOut = 20.0 + 2.3 * bsbOut + 3.0 * rng.normal();
        double pOut = 0.5 * std::exp(0.3 * rng.normal());
        double solids = std::max(2.0, 5.5 * std::exp(0.35 * rng.normal()));
        double settleable = 0.05 + 0.08 * rng.uniform();
        // Rare upsets give the few exceedances of the permit limits.
        if (bioTemp < 10.5 && rng.chance(0.012)) nh4Out = 10.5 + 5.0 * rng.uniform();
        // A washout overwrites every effluent value except the nitrogen ones, and it can strike on
        // any day, lab day or not.
        if (rng.chance(0.004)) {  // sludge washout
            bsbOut = 22.0 + 12.0 * rng.uniform();
            csbOut = 95.0 + 40.0 * rng.uniform();
            pOut = 2.1 + 1.2 * rng.uniform();
            solids = 40.0 + 40.0 * rng.uniform();
            settleable = 0.5 + 1.5 * rng.uniform();
        }
        // Nitrate drops as ammonium rises and is held between 1.5 and 14 mg/l.
        const double no3Out = std::clamp(7.0 + 1.2 * rng.normal() - 0.2 * nh4Out, 1.5, 14.0);
        const double no2Out = 0.05 + 0.04 * nh4Out + 0.02 * rng.uniform();
        // Total nitrogen is the three inorganic forms plus about 1.3 mg/l organic nitrogen.
        const double nOut = nh4Out + no3Out + no2Out + 1.3 + 0.3 * rng.normal();

        // Lab values exist only on working days; other days keep their default entries for these
        // indices.
        if (cal.workingDay) {
            put.set(idx::BsbIn, bsbIn, 0, kLabMissing);
            put.set(idx::CsbIn, csbIn, 0, kLabMissing);
            put.set(idx::Nh4In, nh4In, 1, kLabMissing);
            put.set(idx::No3In, no3In, 2, kLabMissing);
            put.set(idx::No2In, no2In, 2, kLabMissing);
            put.set(idx::PIn, pIn, 1, kLabMissing);
            put.set(idx::NIn, nIn, 1, kLabMissing);
            // The primary clarifier is sampled on Tuesdays and Thursdays.
            if (cal.weekday == 2 || cal.weekday == 4) {
                put.set(idx::BsbPc, bsbIn * 0.70 * (1.0 + 0.05 * rng.normal()), 0, kLabMissing);
                put.set(idx::CsbPc, csbIn * 0.68 * (1.0 + 0.05 * rng.normal()), 0, kLabMissing);
                put.set(idx::Nh4Pc, nh4In * 1.03, 1, kLabMissing);
                put.set(idx::No3Pc, no3In, 2, kLabMissing);
                put.set(idx::No2Pc, no2In, 2, kLabMissing);
                put.set(idx::PPc, pIn * 0.9 * (1.0 + 0.04 * rng.normal()), 1, kLabMissing);
                put.set(idx::NPc, nIn * 0.93, 1, kLabMissing);
            }
            put.set(idx::BsbOut, bsbOut, 1, kLabMissing);
            put.set(idx::CsbOut, csbOut, 0, kLabMissing);
            put.set(idx::Nh4Out, nh4Out, 2, kLabMissing);
            put.set(idx::No3Out, no3Out, 1, kLabMissing);
            put.set(idx::No2Out, no2Out, 2, kLabMissing);
            put.set(idx::POut, pOut, 2, kLabMissing);
            put.set(idx::NOut, nOut, 1, kLabMissing);
            put.set(idx::SettleableOut, settleable, 1, kLabMissing);
            put.set(idx::SolidsOut, solids, 0, kLabMissing);
            put.set(idx::SolidsTank, 3.4 + 0.25 * rng.normal(), 2, kLabMissing);
            put.set(idx::SludgeVolume, std::max(80.0, 300.0 + 35.0 * rng.normal()), 0, kLabMissing);
            // Dewatering figures appear only on press days, and only when those days are working
            // days.
            if (cal.weekday == 2 || cal.weekday == 4) {  // press days
                put.set(idx::SludgeDewatered, 27.0 + 3.5 * rng.normal(), 1);
                put.set(idx::SludgeDryMatter, 26.5 + 1.1 * rng.normal(), 1);
            }
        }
        put.set(idx::PhOut, 7.3 + 0.1 * rng.normal(), 1, kProbeMissing);
        put.set(idx::TempOut, bioTemp + 0.4 + 0.2 * rng.normal(), 1);

        // Energy: two meters read every morning; the biology meter was replaced
        // in July 2016 and starts from zero again.
        const double power = 2050.0 * growth + 0.09 * (total - 6000.0) + 250.0 * seasonal(date, 200) +
                             60.0 * rng.normal();
        // The biology draws about 63 % of the plant's power.
        const double bioPower = 0.63 * power + 25.0 * rng.normal();
        powerMeter += power;
        // On the exchange day the meter restarts at that day's consumption; on every other day it
        // accumulates.
        bioMeter = date == bioMeterExchange ? bioPower : bioMeter + bioPower;
        put.set(idx::PowerMeter, powerMeter, 0);
        put.set(idx::PowerMeterBio, bioMeter, 0);
        const double gas = 640.0 * growth * (1.0 + 0.08 * rng.normal());
        put.set(idx::DigesterGas, gas, 0);
        // The CHP power is about 1.8 kWh per m³ of gas.
        put.set(idx::ChpPower, gas * 1.8 * (1.0 + 0.03 * rng.normal()), 0);

        put.set(idx::ExcessSludge, 84.0 * (1.0 + 0.1 * rng.normal()), 0);
        put.set(idx::DigesterTemp, 37.4 + 0.35 * rng.normal(), 1);
    };
    // The seed decides the random sequence, so each seed gives another plant on the same weather.
    return generate(firstDate, weather, unlockedYear, plantParams(), seed, fill);
}

DemoJournal pumpingStationJournal(double firstDate, const std::vector<DemoWeather>& weather,
                                  int unlockedYear) {
    // 38 l/s is one pump's rate, so the sump passes at most 2 × 38 × 86.4 = 6566.4 m³ a day and
    // holds 300 m³ over.
    constexpr double kPumpRate = 38.0;  // l/s of one pump
    OverflowTank sump(2 * kPumpRate * 86.4, 300.0);
    // Hour meters and power meter are captured by reference and accumulate across days.
    double hours1 = 12345.6, hours2 = 11876.2, powerMeter = 356120;
    auto fill = [&](DayWriter& put, DemoRandom& rng, double date, const DemoWeather& w, const Calendar& cal) {
        const double growth = 1.0 + 0.003 * cal.years;
        // Weekends lower the wastewater to 96 %.
        const double wastewater = 1020.0 * growth * (cal.weekday >= 6 ? 0.96 : 1.0) * (1.0 + 0.04 * rng.normal());
        const double extraneous = 250.0 + 110.0 * seasonal(date, 75) + 2.6 * w.wetness;
        const double runoff = 120.0 * w.runoff;
        double total = wastewater + extraneous + runoff;
        const double overflow = sump.take(total);
        // Two pumps run when the mean flow times a peak factor of 2.2 exceeds 40 l/s, that is when
        // total is above about 1571 m³.
        const bool twoPumps = total / 86.4 * 2.2 > 40.0;
        put.set(idx::PsVolume, total, 0);
        put.set(idx::PsFlowMin, (extraneous + 0.25 * wastewater) / 86.4 * (1.0 + 0.05 * rng.normal()), 1);
        put.set(idx::PsFlowMax, (twoPumps ? 2 * kPumpRate : kPumpRate) + 0.8 * rng.normal(), 1);

        // Running hours: the lead pump changes every week.
        const double needed = total / (kPumpRate * 3.6);
        // The integer day number divided by 7 switches the lead pump between even and odd weeks.
        const bool firstLeads = static_cast<long long>(date) / 7 % 2 == 0;
        // One pump-hour moves 38 × 3.6 = 136.8 m³. The lead pump takes 62 % of the needed hours,
        // each pump capped at 24. E.g. 2000 m³ needs 14.6 h: 9.1 h for the lead and 5.5 h for the
        // other.
        const double run1 = std::min(24.0, needed * (firstLeads ? 0.62 : 0.38));
        const double run2 = std::min(24.0, needed - run1);
        hours1 += run1;
        hours2 += run2;
        put.set(idx::PsHoursMeter1, hours1, 1);
        put.set(idx::PsHoursMeter2, hours2, 1);
        // About 5.5 starts per running hour, with 10 % spread.
        put.set(idx::PsStarts1, run1 * 5.5 * (1.0 + 0.1 * rng.normal()), 0);
        put.set(idx::PsStarts2, run2 * 5.5 * (1.0 + 0.1 * rng.normal()), 0);
        // 0.085 kWh per m³ pumped plus 9 kWh standing load a day.
        powerMeter += 0.085 * total + 9.0 + 0.5 * rng.normal();
        put.set(idx::PsPowerMeter, powerMeter, 0);

        put.set(idx::PsOverflow, overflow, 0);
        // The runoff raises the peak level by at most 130.
        put.set(idx::PsLevelMax, 165.0 + 15.0 * rng.normal() + std::min(130.0, runoff / 10.0), 0);
        // Only the part of the seasonal term above 0.5 adds hydrogen sulphide; the reading is
        // never negative.
        put.set(idx::PsH2s, std::max(0.0, 1.5 + 18.0 * std::max(0.0, seasonal(date, 210) - 0.5) + 1.2 * rng.normal()),
                1, kProbeMissing);
        // Inspections fall only on Mondays, Wednesdays and Fridays that are working days.
        if (cal.workingDay && (cal.weekday == 1 || cal.weekday == 3 || cal.weekday == 5))
            put.set(idx::PsInspection, 45.0 + 10.0 * rng.normal(), 0);
    };
    // There is no seed parameter, so there is only one pumping station variant.
    return generate(firstDate, weather, unlockedYear, pumpParams(), 0x50554D50454E31ull /* "PUMPEN1" */, fill);
}

}  // namespace orv::server::demo
