#include "core/numtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/prompter.h"
#include "core/text.h"

namespace orv {
namespace {

constexpr int kDigits = 15;

// The value's decimal form with 15 significant digits: value = 0.d1d2..d15 * 10^(exp+1),
// i.e. the first digit stands at 10^exp.
struct Decimal {
    bool negative = false;
    std::string digits;  // exactly kDigits characters, or empty for zero
    int exp = 0;
};

Decimal toDecimal(double v) {
    Decimal d;
    d.negative = std::signbit(v);
    if (v == 0) return d;
    char buf[40];
    // Correctly rounded like "%.14e", without printf's cost (exports format
    // hundreds of thousands of values).
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(v), std::chars_format::scientific, kDigits - 1);
    *res.ptr = '\0';
    // buf = "d.dddddddddddddde+XX"
    d.digits.reserve(kDigits);
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits += *p;
    d.exp = *p == 'e' ? std::atoi(p + 1) : 0;
    return d;
}

// Keeps `keep` leading digits, rounding half away from zero; may shift exp by one.
// keep <= 0 rounds below the first digit. Returns false when the result is zero.
bool roundDigits(Decimal& d, int keep) {
    if (d.digits.empty()) return false;
    if (keep >= static_cast<int>(d.digits.size())) return true;
    bool up = keep >= 0 && d.digits[static_cast<std::size_t>(keep)] >= '5';
    if (keep <= 0) {
        if (!up) {
            d.digits.clear();
            return false;
        }
        d.digits = "1";
        d.exp += 1 - keep;
        return true;
    }
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9')
            d.digits[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.digits.pop_back();
            ++d.exp;
        } else {
            ++d.digits[static_cast<std::size_t>(i)];
        }
    }
    return true;
}

// The digit standing at 10^power (0 outside the kept digits).
char digitAt(const Decimal& d, int power) {
    int idx = d.exp - power;
    if (idx < 0 || idx >= static_cast<int>(d.digits.size())) return '0';
    return d.digits[static_cast<std::size_t>(idx)];
}

// "E+07" in the fixed form's fallback, "E15" / "E-7" in the shortest form.
std::string exponentText(int e, bool twoDigits) {
    std::string s = "E";
    if (e < 0)
        s += '-';
    else if (twoDigits)
        s += '+';
    std::string n = std::to_string(std::abs(e));
    if (twoDigits && n.size() < 2) n.insert(0, "0");
    return s + n;
}

std::string nonFinite(double v) {
    if (std::isnan(v)) return "NAN";
    return v < 0 ? "-INF" : "INF";
}

}  // namespace

std::string formatFixed(double value, int significant, int decimals) {
    if (!std::isfinite(value)) return nonFinite(value);
    int p = std::clamp(significant, 1, kDigits);
    int dec = std::clamp(decimals, 0, 30);
    Decimal d = toDecimal(value);
    bool nonZero = false;
    if (!d.digits.empty()) {
        if (d.exp + 1 > p) {
            // Too many integer digits for P: exponent form with P significant digits.
            roundDigits(d, p);
            std::string s = d.negative ? "-" : "";
            s += d.digits[0];
            if (p > 1) {
                s += ',';
                for (int i = 1; i < p; ++i)
                    s += i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(i)] : '0';
            }
            return s + exponentText(d.exp, true);
        }
        // One rounding, at P significant digits or D decimals, whichever comes first.
        nonZero = roundDigits(d, std::min(p, d.exp + 1 + dec));
    }
    std::string s;
    if (nonZero && d.negative) s += '-';
    if (!nonZero || d.exp < 0) {
        s += '0';
    } else {
        for (int pw = d.exp; pw >= 0; --pw) s += digitAt(d, pw);
    }
    if (dec > 0) {
        s += ',';
        for (int pw = -1; pw >= -dec; --pw) s += nonZero ? digitAt(d, pw) : '0';
    }
    return s;
}

std::string formatShortest(double value) {
    if (!std::isfinite(value)) return nonFinite(value);
    Decimal d = toDecimal(value);
    if (d.digits.empty()) return "0";
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    std::string s = d.negative ? "-" : "";
    const int n = static_cast<int>(d.digits.size());
    if (d.exp >= kDigits || d.exp < -5) {
        s += d.digits[0];
        if (n > 1) s += ',' + d.digits.substr(1);
        return s + exponentText(d.exp, false);
    }
    if (d.exp < 0) {
        s += "0,";
        s.append(static_cast<std::size_t>(-d.exp - 1), '0');
        return s + d.digits;
    }
    for (int pw = d.exp; pw >= 0; --pw) s += digitAt(d, pw);
    if (n > d.exp + 1) s += ',' + d.digits.substr(static_cast<std::size_t>(d.exp + 1));
    return s;
}

std::optional<double> parseNumber(std::string_view text) {
    std::size_t b = 0, e = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    std::string_view t = text.substr(b, e - b);

    // Rebuild the number in the C form from_chars understands.
    std::string c;
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-') c += '-';
        ++i;
    }
    int mantissaDigits = 0;
    bool separator = false;
    for (; i < t.size(); ++i) {
        char ch = t[i];
        if (ch >= '0' && ch <= '9') {
            c += ch;
            ++mantissaDigits;
        } else if ((ch == '.' || ch == ',') && !separator) {
            separator = true;
            c += '.';
        } else {
            break;
        }
    }
    if (mantissaDigits == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        c += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) c += t[i++];
        int expDigits = 0;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++expDigits) c += t[i];
        if (expDigits == 0) return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    double v = 0;
    auto [ptr, ec] = std::from_chars(c.data(), c.data() + c.size(), v);
    if (ec != std::errc() || ptr != c.data() + c.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

double parseNumberOr(std::string_view text, std::string_view title, double fallback,
                     Prompter* warnTo) {
    if (auto v = parseNumber(text)) return *v;
    if (warnTo) {
        std::string head = title.empty() ? std::string("Unerlaubter Eintrag") : std::string(title);
        warnTo->message(head + " > " + std::string(text) + " < ", MessageKind::Warning);
    }
    return fallback;
}

std::string formatExact(double v) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, res.ptr);
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

std::optional<double> parseExact(std::string_view text) {
    std::string s = trim(text);
    if (s.empty()) return std::nullopt;
    std::replace(s.begin(), s.end(), ',', '.');
    const char* b = s.data();
    if (*b == '+') ++b;
    double v = 0;
    const auto res = std::from_chars(b, s.data() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace orv
