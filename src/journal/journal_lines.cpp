#include "journal/journal_lines.h"

#include "core/ini.h"
#include "model/catalogue.h"
#include "model/textcut.h"
#include "model/value_text.h"

namespace orv {

namespace {

std::string rightAlign(std::string text, std::size_t width) {
    const std::size_t len = utf8Length(text);
    if (len < width) text.insert(0, width - len, ' ');
    return text;
}

int groupPosition(const Catalogue& catalogue, int group) {
    const int pos = catalogue.Such_LGrInd(group);
    return pos < 0 ? 0 : pos + 1;
}

}  // namespace

std::string journalValueColumn(const Catalogue& catalogue, const IniFile& limits, int index, double value) {
    std::string text = catalogue.index(index).alias ? aliasText(limits, index, isMissing(value) ? -1.0 : value)
                                                    : valueText(catalogue, index, value);
    if (text.empty()) text.assign(10, ' ');
    return rightAlign(std::move(text), 14);
}

std::string journalLineText(const Catalogue& catalogue, const IniFile& limits, int index, double value,
                            double previous) {
    return catalogue.name(index) + "   " + journalValueColumn(catalogue, limits, index, value) + "   " +
           catalogue.unit(index) + "   " + "(" + valueText(catalogue, index, previous) + ")";
}

bool outsideWarningLimits(const Catalogue& catalogue, int index, double value) {
    if (!catalogue.exists(index) || isMissing(value)) return false;
    const IndexEntry& e = catalogue.index(index);
    return value < e.warnLow || value > e.warnHigh;
}

std::vector<JournalLine> buildJournalLines(const Catalogue& catalogue, const IniFile& limits,
                                           const std::vector<int>& order, const DayRecord& day,
                                           const DayRecord& previous) {
    std::vector<JournalLine> lines;
    lines.reserve(order.size());
    for (int index : order) {
        if (!catalogue.exists(index)) continue;
        JournalLine line;
        line.index = index;
        line.group = catalogue.index(index).group;
        line.groupPosition = groupPosition(catalogue, line.group);
        line.text = journalLineText(catalogue, limits, index, day[index], previous[index]);
        line.warning = outsideWarningLimits(catalogue, index, day[index]);
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace orv
