#pragma once
// Leistungsvergleich KA-Nachbarschaften: the stored monthly results of 1 to 12
// consecutive months summed up into one period record ("LEISTUNG32.BDV") and
// the row texts of the printed form ("LEISTXT.BDV"). No evaluation of day
// values happens here: every figure comes from the months' MonthOverviewRecord
// and their text summaries "MOTXT_".
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "monthly/levels.h"
#include "monthly/month_inputs.h"
#include "monthly/overview_record.h"

namespace orv {

inline constexpr std::string_view kLeistungFile = "LEISTUNG32.BDV";
inline constexpr std::string_view kLeistTxtFile = "LEISTXT.BDV";

// The six inflow means of the record (offsets 119..190) are named by kPerfNames.
// Concentration roles 1..7.
inline constexpr std::array<std::string_view, kEffluentRoles> kConcRoleNames = {"BSB",   "CSB",   "NH4-N", "NO3-N",
                                                                               "NO2-N", "P-Ges", "N-Ges"};

// ---- Period -----------------------------------------------------------------

struct LeistungPeriod {
    int fromMonth = 1, fromYear = 2000, toMonth = 1, toYear = 2000;
};

// The period message, empty when the period is accepted.
std::string checkLeistungPeriod(const LeistungPeriod& p);
// The months from start to end as (month, year).
std::vector<std::pair<int, int>> periodMonths(const LeistungPeriod& p);

// ---- Text summary "MOTXT_" -----------------------------------------------------

struct MonthTextSummary {
    std::array<int, 7> inflowIndex{}, bioIndex{}, effluentIndex{};
    std::array<double, 7> inflowMean{}, bioMean{}, effluentMean{};
    std::array<int, 7> inflowCount{}, bioCount{};
    int inflowValues = 0;
    std::array<int, 2> energyIndex{};
    std::array<double, 2> energySum{};  // total, biology
};

// The seven lines (UTF-8 or Windows-1252 text, CR LF or LF). Lines or entries
// that are missing or no number read as 0; nullopt when the text has not even
// the first line's title.
std::optional<MonthTextSummary> parseMonthTextSummary(std::string_view text);

// ---- Aggregation --------------------------------------------------------------

struct LeistungChoices {
    int bsbSource = 1;        // RG7: 0 " Zulauf", 1 "Ablauf Vorklärung"
    int nitrogen = 0;         // RG8: 0 " NH4-N", 1 " Nges / Ges.N-Total"
    int pSource = 1;          // 0 " Zulauf", 1 "Ablauf Vorklärung"
    bool nSummerOnly = true;  // " Überschreitungen bei N-Verbindungen"
    // Sampling per concentration role: 2, 24 or 0 (Stichprobe) hours.
    std::array<int, 7> sampling{24, 24, 24, 24, 24, 24, 24};
};

// A month record's count contributes only when it lies in 1..31.
bool countContributes(std::int64_t count);

// Effluent roles 3, 4, 5 and 7 (NH4-N, NO3-N, NO2-N, N-Ges): the N compounds.
bool isNitrogenRole(int role);

struct LeistungResult {
    int months = 0;
    int lastMonth = 0;
    // The period values at the monthly record's offsets (weighted means, sums,
    // maxima); see encodeLeistungRecord for the three extra groups.
    MonthOverviewRecord record;
    int daysEvaluated = 0;
    bool noDryDays = false;
    double dryVolumeSum = 0;  // sum of dry-weather days × dry-weather daily mean
    // From the text summaries, per concentration role.
    std::array<double, 7> inflowMean{}, bioMean{};
    std::array<int, 7> inflowCount{}, bioCount{};
    std::array<double, 7> inflowLoad{};  // inflow mean × dry-weather daily mean / 1000 [kg/d]
    double energyTotal = 0, energyBio = 0;
    // Effluent: the limits of the roles, their levels (truncated) and the totals.
    std::array<double, 7> permitLimits{};
    std::array<std::uint8_t, 7> sampling{};
    std::array<std::uint8_t, 7> levels{};
    Levels levelSet;
    double sbTotal = 0, nbTotal = 0;
};

// Sums month after month, then finish() divides.
class LeistungAggregator {
public:
    explicit LeistungAggregator(const LeistungChoices& choices) : choices_(choices) {}
    void add(int month, const MonthOverviewRecord& rec, const MonthTextSummary& text);
    // Effluent permit limits per role (BSB, CSB, NH4-N, P-Ges, N-Ges; NO3-N and
    // NO2-N stay 0) and the level tables.
    LeistungResult finish(const std::array<double, 7>& permitLimits, const LevelTableTexts& levelTables,
                          const std::function<void(const std::string&)>& report) const;

private:
    struct Weighted {
        double sum = 0;
        std::int64_t count = 0;
        void add(std::int64_t n, double mean) {
            if (!countContributes(n)) return;
            sum += double(n) * mean;
            count += n;
        }
        double mean() const { return count > 0 ? sum / double(count) : 0.0; }
    };
    LeistungChoices choices_;
    int months_ = 0, lastMonth_ = 0;
    std::int64_t dryDays_ = 0, days_ = 0;
    Weighted dryMean_;
    double dryVolume_ = 0, maxLs_ = 0, maxDaily_ = 0, total_ = 0, foreign_ = 0, workWeek_ = 0;
    Weighted bsbLoad_, bsbBioLoad_, population_, effBsb_, effP_, effN_, effCsb_;
    std::array<Weighted, 4> removal_;
    std::array<Weighted, kPerfParams> perf_;
    std::array<Weighted, 7> inflow_, bio_;
    double energy_[2] = {0, 0};
    std::array<Weighted, 7> effluent_;
    std::array<std::int64_t, 7> exceed_{};
    std::array<double, 7> effMax_{};
};

// The record as "LEISTUNG32.BDV" holds it: the monthly layout plus the
// sampling types at 191..197, the permit limits at 338..393 and the levels
// at 422..428.
std::vector<std::uint8_t> encodeLeistungRecord(const LeistungResult& r);

// ---- Row texts "LEISTXT.BDV" --------------------------------------------------

struct RowText {
    std::string text;
    std::string unit;  // "" for none ("-" in the file)
};

class LeistungTexts {
public:
    LeistungTexts() = default;
    explicit LeistungTexts(std::string utf8) : text_(std::move(utf8)) {}
    // The first line whose code matches; "Ausdruck fehlerhaft !", "Falscher Code !"
    // or "Datei leer !" as the text otherwise. The first "xxx" becomes `count`.
    RowText row(std::string_view code, const std::string& count = "xxx") const;

private:
    std::string text_;
};

// The shipped German row texts (UTF-8, CR LF).
std::string_view defaultLeistungTexts();

}  // namespace orv
