#pragma once
// The formula engine of computed parameters.
//
// A computed parameter carries a short formula in its catalogue entry; the
// catalogue load stores it as "$F" + formula + "$" (upper case, with the
// plant-settings suffix of "D", "S" and "V" formulas already appended). The engine
// evaluates that stored text against the working day record and the previous-day
// record and writes the result into the working day record.
//
// The evaluation rewrites text: every step replaces a piece of the formula by its
// result written back in fixed notation (5 decimals, at most 12 significant digits,
// decimal comma), so intermediate results are rounded exactly as the journal has
// always rounded them. The client and orventix-server link the same engine, so a
// journal recomputed on the server agrees with the values typed in the client.
//
// Nothing here needs a loaded catalogue: the caller passes the stored text and the
// compute-with-missing flag of the parameter.
#include <string>
#include <string_view>
#include <vector>

#include "net/dayrecord.h"

namespace orv {

class Prompter;
class MessageLog;

// How a fault reaches the user: a modal message box or a line in the message log.
enum class FaultChannel { MessageBox, Log };

struct FormulaFault {
    FaultChannel channel = FaultChannel::Log;
    int parameter = 0;  // the computed parameter whose formula failed
    std::string text;
    friend bool operator==(const FormulaFault&, const FormulaFault&) = default;
};

// Collects formula faults. A journal rebuild evaluates every formula several
// times; each distinct fault is passed on (box or log line) only once between two
// resets. The caller resets once per rebuild and once per quick-entry save.
class FormulaFaults {
public:
    // Collect only (orventix-server, tests).
    FormulaFaults() = default;
    // Pass each new fault on: boxes to `boxes`, log lines to `log` (either may be null).
    FormulaFaults(Prompter* boxes, MessageLog* log) : boxes_(boxes), log_(log) {}

    void reset() { faults_.clear(); }
    // Records the fault; passes it on when it is new since the last reset.
    void report(FaultChannel channel, int parameter, std::string text);
    // The distinct faults since the last reset, in the order first reported.
    const std::vector<FormulaFault>& faults() const { return faults_; }

private:
    Prompter* boxes_ = nullptr;
    MessageLog* log_ = nullptr;
    std::vector<FormulaFault> faults_;
};

// What one evaluation did to the computed parameter.
enum class FormulaOutcome {
    NotComputed,  // no "$F...$", or an index that is never computed: nothing touched
    Stored,       // the parameter holds the result (which may be the missing value, or -1)
    Kept,         // a formula error: the parameter keeps its value, the log names it
};

// Evaluates the stored formula text of parameter q (1..249; 181..189 are never
// evaluated) against `day` and `previousDay` and stores the result in day[q].
// `computeWithMissing` is the catalogue flag "missing operands count as 0".
FormulaOutcome evaluateFormula(int q, std::string_view storedText, bool computeWithMissing,
                               DayRecord& day, const DayRecord& previousDay, FormulaFaults& faults);

// True when the stored text makes the parameter a computed parameter (holds "$F").
bool isComputedFormula(std::string_view storedText);

// The expression: the text after "$F" up to, not including, the next "$".
// Empty when there is no "$F" or no closing "$".
std::string_view formulaExpression(std::string_view storedText);

// The stored text for an expression typed by hand (upper-cased, "$F" + text + "$").
std::string storedFormulaText(std::string_view expression);

}  // namespace orv
