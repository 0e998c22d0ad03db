#pragma once
// How a value is shown everywhere: fixed point with at most min(precision, 14)
// significant digits and the parameter's decimals; the missing value is empty.
// And the text alias of a value ("Alias_" + index in LIMITS.INI).
#include <string>

namespace orv {

class Catalogue;
class IniFile;

std::string valueText(double value, int precision, int decimals);
// With the precision and decimals of the parameter (an unknown index shows the
// value with 14 digits and no decimals).
std::string valueText(const Catalogue& catalogue, int index, double value);
// valueText appended to `out` (nothing for the missing value).
void appendValueText(std::string& out, double value, int precision, int decimals);
void appendValueText(std::string& out, const Catalogue& catalogue, int index, double value);

// The k-th item (k = the value truncated toward zero) of the "|"-separated alias
// text, the last item when fewer exist; empty without alias or for a negative
// value.
std::string aliasText(const IniFile& limits, int index, double value);

}  // namespace orv
