/*
 * Formats values as fixed-point text with clamped precision and decimals taken from the catalogue,
 * and picks items from the "|"-separated alias texts in LIMITS.INI.
 */
#include "model/value_text.h"

#include <algorithm>
#include <cmath>

#include "core/ini.h"
#include "core/numtext.h"
#include "model/catalogue.h"
#include "model/limits_keys.h"

namespace orv {

void appendValueText(std::string& out, double value, int precision, int decimals) {
    // Missing values and infinities or NaN append nothing.
    if (isMissing(value) || !std::isfinite(value)) return;
    // A catalogue without precision would show nothing useful; show all digits then.
    const int significant = precision <= 0 ? 14 : std::min(precision, 14);
    appendFixed(out, value, significant, std::clamp(decimals, 0, 14));
}

void appendValueText(std::string& out, const Catalogue& catalogue, int index, double value) {
    if (!catalogue.exists(index)) return appendValueText(out, value, 14, 0);
    const IndexEntry& e = catalogue.index(index);
    appendValueText(out, value, e.precision, e.decimals);
}

std::string valueText(double value, int precision, int decimals) {
    std::string s;
    appendValueText(s, value, precision, decimals);
    return s;
}

std::string valueText(const Catalogue& catalogue, int index, double value) {
    std::string s;
    appendValueText(s, catalogue, index, value);
    return s;
}

std::string aliasText(const IniFile& limits, int index, double value) {
    const std::string alias = limits.readString(limits::kTextausgabe, limits::aliasKey(index), "");
    if (alias.empty() || !std::isfinite(value)) return {};
    // For example, 2.7 truncates to 2. A value between -1 and 0 truncates to zero and gives the
    // first item.
    const double k = std::trunc(value);
    if (k < 0) return {};
    std::size_t pos = 0;
    // Skips k separators. With "a|b|c" and k = 5 the loop stops at the last bar, so the last item
    // "c" is returned.
    for (double i = 0; i < k; ++i) {
        const std::size_t bar = alias.find('|', pos);
        if (bar == std::string::npos) break;
        pos = bar + 1;
    }
    const std::size_t end = alias.find('|', pos);
    // Takes the text up to the next bar, or to the end of the string.
    return alias.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

}  // namespace orv
