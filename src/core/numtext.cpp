#include "core/numtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/prompter.h"
#include "core/text.h"

namespace orv {
namespace {

constexpr int kDigits = 15;

// The value's decimal form with 15 significant digits: value = 0.d1d2..d15 * 10^(exp+1),
// i.e. the first digit stands at 10^exp. The digits live in the struct (no
// allocation: the journal and the exports format every shown value).
struct Decimal {
    bool negative = false;
    char digits[kDigits] = {};
    int count = 0;  // digits held (at most kDigits, the rest are zeros); 0 for zero
    int exp = 0;
};

// Fast path of toDecimal for the values a journal holds (few decimals): finds an
// integer m < 10^15 and k with m / 10^k == v in double arithmetic. Division is
// correctly rounded, so the decimal m * 10^-k lies within half an ulp of v; 15-digit
// decimals lie at least 10^-15 * v apart, so no other one is as near: m's digits are
// exactly the 15 correctly rounded digits (trailing zeros left off). False when no
// such m exists; toDecimal then asks to_chars.
bool shortDecimal(double a, Decimal& d) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr double kLimit = 1e15;  // m keeps at most 15 digits (and stays exact below 2^53)
    for (int k = 0; k < 23; ++k) {
        const double scaled = a * kPow10[k];
        if (!(scaled < kLimit)) return false;
        const double m = std::floor(scaled + 0.5);
        if (m >= kLimit) return false;
        if (m == 0 || m / kPow10[k] != a) continue;
        char rev[kDigits];
        int n = 0;
        for (auto u = static_cast<std::uint64_t>(m); u > 0; u /= 10) rev[n++] = static_cast<char>('0' + u % 10);
        for (int i = 0; i < n; ++i) d.digits[i] = rev[n - 1 - i];
        d.count = n;
        d.exp = n - 1 - k;
        return true;
    }
    return false;
}

Decimal toDecimal(double v) {
    Decimal d;
    d.negative = std::signbit(v);
    if (v == 0) return d;
    if (shortDecimal(std::fabs(v), d)) return d;
    char buf[40];
    // Correctly rounded like "%.14e", without printf's cost.
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(v), std::chars_format::scientific, kDigits - 1);
    *res.ptr = '\0';
    // buf = "d.dddddddddddddde+XX"
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && d.count < kDigits) d.digits[d.count++] = *p;
    d.exp = *p == 'e' ? std::atoi(p + 1) : 0;
    return d;
}

// Keeps `keep` leading digits, rounding half away from zero; may shift exp by one.
// keep <= 0 rounds below the first digit. Returns false when the result is zero.
bool roundDigits(Decimal& d, int keep) {
    if (d.count == 0) return false;
    if (keep >= d.count) return true;
    bool up = keep >= 0 && d.digits[keep] >= '5';
    if (keep <= 0) {
        if (!up) {
            d.count = 0;
            return false;
        }
        d.digits[0] = '1';
        d.count = 1;
        d.exp += 1 - keep;
        return true;
    }
    d.count = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i < 0) {
            // 99..9 rounded up: 100..0 with the same number of digits, one place higher.
            d.digits[0] = '1';
            ++d.exp;
        } else {
            ++d.digits[i];
        }
    }
    return true;
}

// The digit standing at 10^power (0 outside the kept digits).
char digitAt(const Decimal& d, int power) {
    int idx = d.exp - power;
    if (idx < 0 || idx >= d.count) return '0';
    return d.digits[idx];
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

void appendFixed(std::string& out, double value, int significant, int decimals) {
    if (!std::isfinite(value)) {
        out += nonFinite(value);
        return;
    }
    int p = std::clamp(significant, 1, kDigits);
    int dec = std::clamp(decimals, 0, 30);
    Decimal d = toDecimal(value);
    bool nonZero = false;
    if (d.count > 0) {
        if (d.exp + 1 > p) {
            // Too many integer digits for P: exponent form with P significant digits.
            roundDigits(d, p);
            if (d.negative) out += '-';
            out += d.digits[0];
            if (p > 1) {
                out += ',';
                for (int i = 1; i < p; ++i) out += i < d.count ? d.digits[i] : '0';
            }
            out += exponentText(d.exp, true);
            return;
        }
        // One rounding, at P significant digits or D decimals, whichever comes first.
        nonZero = roundDigits(d, std::min(p, d.exp + 1 + dec));
    }
    // Sign, at most 15 integer digits, comma and at most 30 decimals: written into
    // a local buffer and appended at once.
    char buf[48];
    char* w = buf;
    if (nonZero && d.negative) *w++ = '-';
    if (!nonZero || d.exp < 0) {
        *w++ = '0';
    } else {
        for (int pw = d.exp; pw >= 0; --pw) *w++ = digitAt(d, pw);
    }
    if (dec > 0) {
        *w++ = ',';
        for (int pw = -1; pw >= -dec; --pw) *w++ = nonZero ? digitAt(d, pw) : '0';
    }
    out.append(buf, static_cast<std::size_t>(w - buf));
}

std::string formatFixed(double value, int significant, int decimals) {
    std::string s;
    appendFixed(s, value, significant, decimals);
    return s;
}

std::string formatShortest(double value) {
    if (!std::isfinite(value)) return nonFinite(value);
    Decimal d = toDecimal(value);
    if (d.count == 0) return "0";
    while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
    std::string s = d.negative ? "-" : "";
    const int n = d.count;
    if (d.exp >= kDigits || d.exp < -5) {
        s += d.digits[0];
        if (n > 1) {
            s += ',';
            s.append(d.digits + 1, static_cast<std::size_t>(n - 1));
        }
        return s + exponentText(d.exp, false);
    }
    if (d.exp < 0) {
        s += "0,";
        s.append(static_cast<std::size_t>(-d.exp - 1), '0');
        s.append(d.digits, static_cast<std::size_t>(n));
        return s;
    }
    for (int pw = d.exp; pw >= 0; --pw) s += digitAt(d, pw);
    if (n > d.exp + 1) {
        s += ',';
        s.append(d.digits + d.exp + 1, static_cast<std::size_t>(n - d.exp - 1));
    }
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
