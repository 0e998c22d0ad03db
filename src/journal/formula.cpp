#include "journal/formula.h"

#include <cmath>
#include <optional>
#include <string>

#include "core/log.h"
#include "core/numtext.h"
#include "core/prompter.h"
#include "core/text.h"

namespace orv {

void FormulaFaults::report(FaultChannel channel, int parameter, std::string text) {
    FormulaFault fault{channel, parameter, std::move(text)};
    for (const auto& f : faults_)
        if (f == fault) return;
    faults_.push_back(fault);
    if (channel == FaultChannel::MessageBox) {
        if (boxes_) boxes_->message(fault.text, MessageKind::Warning);
    } else if (log_) {
        log_->timestamped(fault.text);
    }
}

bool isComputedFormula(std::string_view storedText) {
    return storedText.find("$F") != std::string_view::npos;
}

std::string_view formulaExpression(std::string_view storedText) {
    auto start = storedText.find("$F");
    if (start == std::string_view::npos) return {};
    start += 2;
    auto end = storedText.find('$', start);
    if (end == std::string_view::npos) return {};
    return storedText.substr(start, end - start);
}

std::string storedFormulaText(std::string_view expression) {
    return "$F" + asciiUpper(expression) + "$";
}

namespace {

// Intermediate results: fixed notation, 5 decimals, at most 12 significant digits.
constexpr int kFixedDigits = 12;
constexpr int kFixedDecimals = 5;
// A divisor this close to zero is not divided by.
constexpr double kTinyDivisor = 0.00001;

// The engine's test for "no value": the missing-value band; a value that is not
// a finite number (a damaged record) is no value either.
bool absent(double v) { return isNearMissing(v) || !std::isfinite(v); }

bool isOperandChar(char c) { return (c >= '0' && c <= '9') || c == ',' || c == 'W'; }

// An index text: optional sign and digits, nothing else.
std::optional<long> parseIndexText(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) return std::nullopt;
    long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + (s[i] - '0');
        if (v > 1000000000L) return std::nullopt;
    }
    return negative ? -v : v;
}

// Control flow inside one evaluation.
struct KeepValue {};      // a formula error: the parameter keeps its value
struct MissingResult {};  // the result is the missing value (reported where needed)

// The messages of one function form's index check.
struct IndexMessages {
    FaultChannel channel;
    const char* notInteger;
    const char* outOfRange;
};

class Evaluator {
public:
    Evaluator(int q, std::string_view expression, bool computeWithMissing, DayRecord& day,
              const DayRecord& previousDay, FormulaFaults& faults)
        : q_(q), expr_(expression), computeWithMissing_(computeWithMissing), day_(day),
          prev_(previousDay), faults_(faults) {}

    FormulaOutcome run() {
        bool hasDsv = expr_.find_first_of("DSV") != std::string_view::npos;
        try {
            if (hasDsv) {
                if (expr_.front() == 'S') return store(runningSum());
                if (expr_.front() == 'D') return store(difference());
                return store(comparison());
            }
        } catch (const MissingResult&) {
            return store(kMissing);
        }
        if (expr_.find_first_of("NJ") != std::string_view::npos) {
            try {
                return store(presence());
            } catch (const MissingResult&) {
                return store(-1.0);
            }
        }
        try {
            return store(arithmetic());
        } catch (const MissingResult&) {
            return store(kMissing);
        } catch (const KeepValue&) {
            formulaError();
            return FormulaOutcome::Kept;
        }
    }

private:
    FormulaOutcome store(double v) {
        day_[q_] = v;
        return FormulaOutcome::Stored;
    }

    void formulaError() {
        faults_.report(FaultChannel::Log, q_,
                       "Fehler in Formel:  Wert(" + std::to_string(q_) + ") = " + std::string(expr_));
    }

    [[noreturn]] void missingWith(FaultChannel channel, const char* text) {
        faults_.report(channel, q_, text);
        throw MissingResult{};
    }

    int checkedIndex(std::string_view text, const IndexMessages& m) {
        auto idx = parseIndexText(text);
        if (!idx) missingWith(m.channel, m.notInteger);
        if (!isJournalIndex(static_cast<int>(*idx))) missingWith(m.channel, m.outOfRange);
        return static_cast<int>(*idx);
    }

    // A function form must be the whole formula: text before it would be glued
    // in front of its result.
    void noTextBefore(std::size_t letterPos) {
        if (letterPos == 0) return;
        formulaError();
        throw MissingResult{};
    }

    // ---- arithmetic ---------------------------------------------------------

    // The result as the rewriting scan writes it. A value with more integer digits
    // than the fixed text holds comes out in exponent form, which the scan cannot
    // read back: the formula fails and its result is missing.
    std::string fixedText(double v) {
        if (!std::isfinite(v)) {
            formulaError();
            throw MissingResult{};
        }
        std::string s = formatFixed(v, kFixedDigits, kFixedDecimals);
        if (s.find('E') != std::string::npos) {
            formulaError();
            throw MissingResult{};
        }
        return s;
    }

    double rounded(double v) { return *parseNumber(fixedText(v)); }

    // The value of one operand: a number, or "W" and its index, with an optional
    // leading "-". Sets the operand flags; `referenceMissing` tells the division
    // that a reference had no value.
    double operand(std::string_view text, bool* referenceMissing = nullptr) {
        bool negative = false;
        if (!text.empty() && text.front() == '-') {
            negative = true;
            text.remove_prefix(1);
        }
        if (text.empty()) throw KeepValue{};
        double v = 0;
        if (text.find('W') != std::string_view::npos) {
            if (text.front() != 'W') throw KeepValue{};
            std::string_view indexText = text.substr(1, 5);
            int idx = checkedIndex(indexText, {FaultChannel::MessageBox, "Falscher Index für Berechnung !",
                                               "Index für Berechnung überschreitet Feldgröße !"});
            if (text.size() > 1 + indexText.size()) throw KeepValue{};
            double value = day_[idx];
            if (absent(value)) {
                operandMissing_ = true;
                if (referenceMissing) *referenceMissing = true;
                v = 0;
            } else {
                operandPresent_ = true;
                v = rounded(value);
            }
        } else {
            auto parsed = parseNumber(text);
            if (!parsed) throw KeepValue{};
            v = *parsed;
        }
        return negative ? -v : v;
    }

    // Puts `result` in place of text[begin, end). A negative result directly after
    // a "-" merges the two signs, so the text never holds "--" that the formula
    // did not contain.
    static void substitute(std::string& text, std::size_t begin, std::size_t end, const std::string& result) {
        if (result.empty() || result.front() != '-' || begin == 0) {
            text.replace(begin, end - begin, result);
            return;
        }
        std::size_t sign = begin - 1;
        std::string_view magnitude = std::string_view(result).substr(1);
        if (text[sign] == '-') {
            // After another operator (or at the start) the "-" is a sign, not a
            // subtraction: "+-(-3)" is "+3", "*-(-3)" is "*3".
            bool merges = sign == 0 || text[sign - 1] == '*' || text[sign - 1] == '/' || text[sign - 1] == '+';
            text.replace(sign, end - sign, (merges ? std::string() : std::string("+")) + std::string(magnitude));
        } else if (text[sign] == '+') {
            text.replace(sign, end - sign, result);
        } else {
            text.replace(begin, end - begin, result);
        }
    }

    // Recurses once per nesting level through evaluate(). The bound is the
    // formula field: at most 50 characters (XNAM32.BDV, the catalogue import),
    // so at most 25 levels.
    void resolveParentheses(std::string& text) {
        for (std::size_t open; (open = text.find('(')) != std::string::npos;) {
            int depth = 0;
            std::size_t close = open;
            for (; close < text.size(); ++close) {
                if (text[close] == '(') ++depth;
                if (text[close] == ')' && --depth == 0) break;
            }
            if (close == text.size()) throw KeepValue{};
            // "2(W1)" or "(W1)2" would silently become a sum or a longer number.
            if (open > 0 && (isOperandChar(text[open - 1]) || text[open - 1] == ')')) throw KeepValue{};
            if (close + 1 < text.size() && (isOperandChar(text[close + 1]) || text[close + 1] == '('))
                throw KeepValue{};
            std::string inner = evaluate(text.substr(open + 1, close - open - 1));
            substitute(text, open, close + 1, inner);
        }
        if (text.find(')') != std::string::npos) throw KeepValue{};
    }

    void multiplyAndDivide(std::string& text) {
        for (std::size_t op; (op = text.find_first_of("*/")) != std::string::npos;) {
            std::size_t left = op;
            while (left > 0 && isOperandChar(text[left - 1])) --left;
            std::size_t right = op + 1;
            if (right < text.size() && text[right] == '-') ++right;
            std::size_t rightDigits = right;
            while (right < text.size() && isOperandChar(text[right])) ++right;
            if (left == op || right == rightDigits) throw KeepValue{};

            double a = operand(std::string_view(text).substr(left, op - left));
            double result;
            if (text[op] == '*') {
                double b = operand(std::string_view(text).substr(op + 1, right - op - 1));
                result = a * b;
                if (!std::isfinite(result)) missingWith(FaultChannel::MessageBox, "Überlauf !");
            } else {
                bool referenceMissing = false;
                double b = operand(std::string_view(text).substr(op + 1, right - op - 1), &referenceMissing);
                if (referenceMissing) {
                    b = 1;
                } else if (b > -kTinyDivisor && b < kTinyDivisor) {
                    // Dividing by (almost) zero has no sound result.
                    throw MissingResult{};
                }
                result = a / b;
            }
            substitute(text, left, right, fixedText(result));
        }
    }

    void addAndSubtract(std::string& text) {
        if (text.empty()) return;
        std::size_t pos = 0;
        bool negative = false;
        if (text.front() == '-') {
            negative = true;
            pos = 1;
        }
        auto readOperand = [&]() {
            std::size_t start = pos;
            while (pos < text.size() && isOperandChar(text[pos])) ++pos;
            if (pos == start) throw KeepValue{};
            return std::string_view(text).substr(start, pos - start);
        };
        std::string_view first = readOperand();
        if (pos == text.size()) return;  // a single operand stays text
        double acc = operand(first);
        if (negative) acc = -acc;
        while (pos < text.size()) {
            char op = text[pos++];
            if (op != '+' && op != '-') throw KeepValue{};
            if (op == '+' && pos < text.size() && text[pos] == '-') {
                if (pos + 1 < text.size() && text[pos + 1] == '-') {
                    pos += 2;  // "+--" adds
                } else {
                    op = '-';  // "+-" subtracts
                    ++pos;
                }
            }
            double b = operand(readOperand());
            acc = rounded(op == '+' ? acc + b : acc - b);
        }
        text = fixedText(acc);
    }

    // Parentheses, then "*" "/", then "+" "-"; returns the remaining text.
    std::string evaluate(std::string text) {
        resolveParentheses(text);
        multiplyAndDivide(text);
        addAndSubtract(text);
        return text;
    }

    double arithmetic() {
        std::string text = evaluate(std::string(expr_));
        if (operandMissing_ && !computeWithMissing_) return kMissing;
        if (text.find('W') != std::string::npos) {
            double v = operand(text);
            if (operandMissing_) return kMissing;
            return v;
        }
        if (!operandPresent_) return kMissing;
        auto v = parseNumber(text);
        if (!v) {
            formulaError();
            return kMissing;
        }
        return *v;
    }

    // ---- function forms -------------------------------------------------------

    // Function results are written as text and read back (15 significant digits).
    static double asText(double v) { return parseNumber(formatShortest(v)).value_or(kMissing); }

    // "D" and "S": the letter, the index, optionally "*" and the mode text.
    struct IndexAndMode {
        int index;
        std::optional<std::string_view> mode;
    };
    IndexAndMode indexAndMode(const IndexMessages& messages) {
        std::string_view body = expr_.substr(1);
        std::size_t star = body.find('*');
        int idx = checkedIndex(body.substr(0, star), messages);
        if (star == std::string_view::npos) return {idx, std::nullopt};
        return {idx, body.substr(star + 1)};
    }

    double difference() {
        auto [idx, modeText] = indexAndMode({FaultChannel::MessageBox, "Falscher Index für Differenz !",
                                             "Index für Differenz überschreitet Feldgröße !"});
        int mode = 0;
        if (modeText) {
            if (modeText->size() != 1 || (*modeText)[0] < '0' || (*modeText)[0] > '9') return kMissing;
            mode = (*modeText)[0] - '0';
        }
        double t = day_[idx];
        if (absent(t)) return kMissing;
        double y = prev_[idx];
        if (absent(y)) y = t;
        switch (mode) {
            case 0: return asText(t - y);
            case 1: return asText(y > t ? t : t - y);
            case 2: return asText(y >= t ? 0.0 : t - y);
            case 3: return asText(firstOfMonth() && day_[kMonthIndex] == 1 ? 0.0 : t);
            default: return kMissing;
        }
    }

    bool firstOfMonth() const { return day_[kDayIndex] == 1; }

    double runningSum() {
        auto [idx, modeText] = indexAndMode({FaultChannel::Log, "*** Falscher Index für Summe !",
                                             "*** Index für Differenz überschreitet Feldgröße !"});
        // Only the first character counts; anything but a digit is mode 0.
        int mode = 0;
        if (modeText && !modeText->empty() && (*modeText)[0] >= '0' && (*modeText)[0] <= '9')
            mode = (*modeText)[0] - '0';
        double t = day_[idx];
        if (absent(t)) return kMissing;
        double r = prev_[q_];
        if (absent(r)) r = 0;
        double sum = t + r;
        switch (mode) {
            case 0: return asText(sum);
            case 1: return asText(firstOfMonth() ? t : sum);
            case 2: return asText(firstOfMonth() && day_[kMonthIndex] == 1 ? t : sum);
            default: return kMissing;
        }
    }

    double comparison() {
        constexpr auto npos = std::string_view::npos;
        const char* malformed = "Fehlerhafter Vergleichsstring in Vergleichsberechnung !";
        std::size_t v = expr_.find('V');
        std::size_t star = v == npos ? npos : expr_.find('*', v);
        std::size_t bar = star == npos ? npos : expr_.find('|', star);
        std::size_t colon = bar == npos ? npos : expr_.find(':', bar);
        std::size_t slash = colon == npos ? npos : expr_.find('/', colon);
        if (slash == npos) missingWith(FaultChannel::Log, malformed);

        auto number = [&](std::size_t from, std::size_t to) {
            auto n = parseNumber(expr_.substr(from, to - from).substr(0, 30));
            if (!n) missingWith(FaultChannel::Log, "StrToFloat-Fehler in Vergleichsberechnung !");
            return *n;
        };
        double whenMissing = number(star + 1, bar);
        double threshold = number(bar + 1, colon);
        double above = number(colon + 1, slash);
        double below = number(slash + 1, expr_.size());
        int idx = checkedIndex(expr_.substr(v + 1, star - v - 1),
                               {FaultChannel::Log, "Falscher Index für Vergleich !",
                                "Index für Vergleich überschreitet Feldgröße !"});
        noTextBefore(v);
        double value = day_[idx];
        if (absent(value)) return asText(whenMissing);
        return asText(value >= threshold ? above : below);
    }

    double presence() {
        std::size_t p = expr_.find_first_of("NJ");
        int idx = checkedIndex(expr_.substr(p + 1), {FaultChannel::MessageBox, "Falscher Index für Logik !",
                                                     "Index für Logik überschreitet Feldgröße !"});
        noTextBefore(p);
        bool missing = absent(day_[idx]);
        if (expr_[p] == 'N') return missing ? 1.0 : 0.0;
        return missing ? 0.0 : 1.0;
    }

    int q_;
    std::string_view expr_;
    bool computeWithMissing_;
    DayRecord& day_;
    const DayRecord& prev_;
    FormulaFaults& faults_;
    bool operandMissing_ = false;
    bool operandPresent_ = false;
};

}  // namespace

FormulaOutcome evaluateFormula(int q, std::string_view storedText, bool computeWithMissing, DayRecord& day,
                               const DayRecord& previousDay, FormulaFaults& faults) {
    // Reserved monthly values are never computed; a formula on the lock marker
    // or the date slots would damage the record.
    if (!isParameterIndex(q)) return FormulaOutcome::NotComputed;
    auto start = storedText.find("$F");
    if (start == std::string_view::npos) return FormulaOutcome::NotComputed;
    if (storedText.find('$', start + 2) == std::string_view::npos) return FormulaOutcome::NotComputed;
    return Evaluator(q, formulaExpression(storedText), computeWithMissing, day, previousDay, faults).run();
}

}  // namespace orv
