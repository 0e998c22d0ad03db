/*
 * Builds the text lines of the journal list and the records that carry them. Each line is the
 * catalogue name, a value column, the unit and the previous-day value in brackets. The value
 * column shows the alias text from the limits file when the catalogue marks the parameter as
 * alias, otherwise the formatted value, and it is padded to a fixed width. buildJournalLines walks
 * a display order, fills reusable JournalLine records and flags values outside the warning limits.
 */
#include "journal/journal_lines.h"

#include "core/ini.h"
#include "model/catalogue.h"
#include "model/textcut.h"
#include "model/value_text.h"

namespace orv {

namespace {

// Right-aligns what `out` gained since `from` to `width` characters (counted in
// UTF-8: an alias text may hold umlauts); longer texts stay.
void rightAlignTail(std::string& out, std::size_t from, std::size_t width) {
    // Only the tail from `from` is measured, so the name already in `out` does not count: with
    // "Temp   " before and "12,5" appended, len is 4 and 10 blanks go in at `from`.
    const std::size_t len = utf8Length(std::string_view(out).substr(from));
    if (len < width) out.insert(from, width - len, ' ');
}

int groupPosition(const Catalogue& catalogue, int group) {
    const int pos = catalogue.Such_LGrInd(group);
    // A negative search result means the group is not listed and gives 0; otherwise the 0-based
    // position becomes 1-based, so 2 gives 3.
    return pos < 0 ? 0 : pos + 1;
}

}  // namespace

void appendJournalValueColumn(std::string& out, const Catalogue& catalogue, const IniFile& limits, int index,
                              double value) {
    const std::size_t from = out.size();
    // Alias parameters get their text from the limits file; a missing value is passed on as -1.0.
    if (catalogue.index(index).alias)
        out += aliasText(limits, index, isMissing(value) ? -1.0 : value);
    else
        appendValueText(out, catalogue, index, value);
    // When nothing was appended (a missing value), 10 blanks go in, which the alignment below
    // widens to 14.
    if (out.size() == from) out.append(10, ' ');
    rightAlignTail(out, from, 14);
}

std::string journalValueColumn(const Catalogue& catalogue, const IniFile& limits, int index, double value) {
    std::string text;
    appendJournalValueColumn(text, catalogue, limits, index, value);
    return text;
}

void appendJournalLineText(std::string& out, const Catalogue& catalogue, const IniFile& limits, int index,
                           double value, double previous) {
    out += catalogue.name(index);
    out += "   ";
    appendJournalValueColumn(out, catalogue, limits, index, value);
    out += "   ";
    out += catalogue.unit(index);
    out += "   (";
    appendValueText(out, catalogue, index, previous);
    out += ')';
}

std::string journalLineText(const Catalogue& catalogue, const IniFile& limits, int index, double value,
                            double previous) {
    std::string text;
    appendJournalLineText(text, catalogue, limits, index, value, previous);
    return text;
}

bool outsideWarningLimits(const Catalogue& catalogue, int index, double value) {
    // Parameters without an entry and missing values never warn; the limits themselves are
    // allowed, since only strictly lower or higher values count.
    if (!catalogue.exists(index) || isMissing(value)) return false;
    const IndexEntry& e = catalogue.index(index);
    return value < e.warnLow || value > e.warnHigh;
}

void buildJournalLines(const Catalogue& catalogue, const IniFile& limits, const std::vector<int>& order,
                       const DayRecord& day, const DayRecord& previous, std::vector<JournalLine>& lines) {
    std::size_t count = 0;
    for (int index : order) {
        if (!catalogue.exists(index)) continue;
        // A new record is added only when the reused ones run out.
        if (count == lines.size()) lines.emplace_back();
        JournalLine& line = lines[count++];
        line.index = index;
        line.group = catalogue.index(index).group;
        line.groupPosition = groupPosition(catalogue, line.group);
        line.text.clear();  // keeps its buffer
        appendJournalLineText(line.text, catalogue, limits, index, day[index], previous[index]);
        line.warning = outsideWarningLimits(catalogue, index, day[index]);
    }
    // Drops records left over from an earlier, longer order; count never exceeds the size here.
    lines.resize(count);
}

std::vector<JournalLine> buildJournalLines(const Catalogue& catalogue, const IniFile& limits,
                                           const std::vector<int>& order, const DayRecord& day,
                                           const DayRecord& previous) {
    std::vector<JournalLine> lines;
    lines.reserve(order.size());
    buildJournalLines(catalogue, limits, order, day, previous, lines);
    return lines;
}

}  // namespace orv
