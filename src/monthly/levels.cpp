/*
 * Turns effluent means into SB/NB levels. Each level table is parsed from its "t1|t2|t3|t4|t5"
 * text into positions 1..5, each mean is ranked against its table, and the averaged totals are
 * rounded. Parse errors go through the caller's report callback.
 */
#include "monthly/levels.h"

#include <cmath>
#include <exception>

#include "core/numtext.h"

namespace orv {

namespace {

// The platform's decimal-comma conversion: a point is not a decimal separator here.
std::optional<double> commaNumber(std::string_view piece) {
    // A piece with a point is refused, so "0.5" reports error 2 and sets a 0 limit.
    if (piece.find('.') != std::string_view::npos) return std::nullopt;
    return parseNumber(piece);
}

}  // namespace

void InitStufen(std::string_view text, LevelTable& table,
                const std::function<void(const std::string&)>& report) {
    if (text.empty()) return;
    if (text.front() == '|') {
        report("Fehler 1 in <InitStufen> !");
        return;
    }
    try {
        std::size_t start = 0;
        // At most five pieces are read. Further pieces are ignored, and positions past a shorter
        // text keep their prior values.
        for (int pos = 1; pos <= 5 && start <= text.size(); ++pos) {
            std::size_t bar = text.find('|', start);
            std::string_view piece =
                text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
            if (auto v = commaNumber(piece)) {
                table[static_cast<std::size_t>(pos)] = *v;
            } else {
                report("Fehler 2 in <InitStufen> !");
                table[static_cast<std::size_t>(pos)] = 0;
            }
            if (bar == std::string_view::npos) break;
            start = bar + 1;
        }
    } catch (const std::exception&) {
        report("Fehler 3 in InitStufen");
        table.fill(0);
    }
}

int levelOf(double mean, const LevelTable& t) {
    // Example with BSB limits 5|10|20|30|31: a mean of 12 exceeds 5 and 10 but not 20, giving
    // level 3. A mean equal to a limit stays on the lower level.
    int level = 1;
    if (mean > t[1]) level = 2;
    if (mean > t[2]) level = 3;
    if (mean > t[3]) level = 4;
    if (mean > t[4]) level = 5;
    return level;
}

// std::nearbyint follows the current rounding mode, which by default rounds halves to even.
double roundHalfEven(double v) { return std::nearbyint(v); }

Levels SBNB_Stufen(const std::array<double, 5>& means, const LevelTableTexts& texts,
                   const std::function<void(const std::string&)>& report, const std::string& failure) {
    Levels out;
    try {
        LevelTable bsb{}, csb{}, nh4{}, pges{}, nges{};
        InitStufen(texts.bsb, bsb, report);
        InitStufen(texts.csb, csb, report);
        InitStufen(texts.nh4, nh4, report);
        InitStufen(texts.pges, pges, report);
        InitStufen(texts.nges, nges, report);
        out.sb[0] = levelOf(means[0], bsb);
        out.sb[1] = levelOf(means[1], csb);
        out.sb[2] = levelOf(means[2], nh4);
        out.nb[1] = levelOf(means[3], pges);
        out.nb[0] = levelOf(means[4], nges);
        // Example: levels 2, 3, 3 give 8/3 ≈ 2.67, rounded to 3. N-Ges 2 and P-Ges 3 give 2.5,
        // rounded to 2.
        out.sb[3] = roundHalfEven((out.sb[0] + out.sb[1] + out.sb[2]) / 3.0);
        out.nb[2] = roundHalfEven((out.nb[0] + out.nb[1]) / 2.0);
    } catch (const std::exception&) {
        report(failure);
    }
    return out;
}

}  // namespace orv
