#pragma once
// German number text: decimal comma, never the process locale.
#include <optional>
#include <string>
#include <string_view>

namespace orv {

// Fixed notation with P significant digits and D decimals: round to P significant
// digits (half away from zero on the 15-digit decimal form), then show exactly D
// decimals. "-0" shows as "0". More than P integer digits: exponent form
// "1,235E+07".  (1234.5678, 6, 4) -> "1234,5700"; (0.125, 15, 2) -> "0,13".
std::string formatFixed(double value, int significant, int decimals);
// The same appended to `out`, without a string of its own (for texts built in a
// reused buffer, such as the journal's lines).
void appendFixed(std::string& out, double value, int significant, int decimals);

// A figure of a report or an evaluation: every digit the Double holds (15
// significant) shown with `decimals` decimals. The one formatter of report figures.
inline std::string formatFigure(double value, int decimals) { return formatFixed(value, 15, decimals); }

// Shortest form: up to 15 significant digits, no trailing zeros or comma ("7", "7,5").
std::string formatShortest(double value);

// Tolerant parse: optional blanks around, optional sign, digits with at most one
// decimal separator (point or comma), optional exponent ("1,5e3"). Anything else
// ("nan", "inf", hex, thousands separators, trailing text, empty) is not a number.
std::optional<double> parseNumber(std::string_view text);

// The shortest text that reads back as exactly `v` ("1234,5678912345", "1e-05"),
// with the decimal comma: values move between files and servers without loss.
std::string formatExact(double v);
// Reads what formatExact writes (a point is also taken); nullopt for anything else.
std::optional<double> parseExact(std::string_view text);

class Prompter;

// The shared "parse number with default" of every input field: the tolerant parse;
// text that is no number gives `fallback` and, when warnTo is given (warnings on),
// the message title + " > " + text + " < " (an empty title reads
// "Unerlaubter Eintrag").
double parseNumberOr(std::string_view text, std::string_view title, double fallback,
                     Prompter* warnTo);

}  // namespace orv
