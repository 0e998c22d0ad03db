#pragma once
// The lines of the journal list: one routine builds the text of a line, for the
// desktop list and for `orventix-cli tag --tagebuch` alike.
#include <string>
#include <vector>

#include "net/dayrecord.h"

namespace orv {

class Catalogue;
class IniFile;

struct JournalLine {
    int index = 0;          // parameter index
    int group = 0;          // group number
    int groupPosition = 0;  // 1-based position of the group in the group chooser, 0 = not listed
    std::string text;
    bool warning = false;   // the value lies outside the warning limits (drawn in the warning colour)
};

// The value column: alias text or the formatted value, empty for a missing
// value replaced by 10 blanks, right-aligned to 14 characters (longer texts stay).
std::string journalValueColumn(const Catalogue& catalogue, const IniFile& limits, int index, double value);
void appendJournalValueColumn(std::string& out, const Catalogue& catalogue, const IniFile& limits, int index,
                              double value);

// name + 3 blanks + value column + "   " + unit + "   " + "(" + previous value + ")".
std::string journalLineText(const Catalogue& catalogue, const IniFile& limits, int index, double value,
                            double previous);
// The same appended to `out`.
void appendJournalLineText(std::string& out, const Catalogue& catalogue, const IniFile& limits, int index,
                           double value, double previous);

// A value the warning limits of its parameter would warn about at entry.
bool outsideWarningLimits(const Catalogue& catalogue, int index, double value);

// One line per parameter of `order` that has a catalogue entry.
std::vector<JournalLine> buildJournalLines(const Catalogue& catalogue, const IniFile& limits,
                                           const std::vector<int>& order, const DayRecord& day,
                                           const DayRecord& previous);
// The same into `lines`, whose lines are overwritten in place: each text keeps
// its buffer, so a day change formats the lines without allocating.
void buildJournalLines(const Catalogue& catalogue, const IniFile& limits, const std::vector<int>& order,
                       const DayRecord& day, const DayRecord& previous, std::vector<JournalLine>& lines);

// The Block1/Block2 choice: odd group positions use Block1.
inline bool usesFirstBlockColour(int groupPosition) { return groupPosition % 2 == 1; }

}  // namespace orv
