/*
 * Reads and writes the band settings kept in a graph record and picks the series to draw. The mode
 * is the record's selection field; lower, upper and step are eight-byte Doubles at offsets 0, 8
 * and 16 of its settings bytes. The same ByteWriter and ByteReader handle both directions, so the
 * layout matches.
 */
#include "graphics/graph_selection.h"

#include <cstring>

#include "core/bytes.h"
#include "model/catalogue.h"

namespace orv {

namespace {
double readDouble(const std::uint8_t* p) {
    ByteReader r(p, 8);
    return r.f64();
}
void writeDouble(std::uint8_t* p, double v) {
    ByteWriter w;
    w.f64(v);
    std::memcpy(p, w.data().data(), 8);
}
}  // namespace

BandSettings bandSettingsOf(const GraphRecord& record) {
    BandSettings s;
    s.mode = record.selection;
    s.lower = readDouble(record.settings.data());
    s.upper = readDouble(record.settings.data() + 8);
    s.step = readDouble(record.settings.data() + 16);
    return s;
}

void setBandSettings(GraphRecord& record, const BandSettings& s) {
    record.selection = s.mode;
    writeDouble(record.settings.data(), s.lower);
    writeDouble(record.settings.data() + 8, s.upper);
    writeDouble(record.settings.data() + 16, s.step);
}

std::vector<int> selectedGraphSeries(const GraphRecords& records, const Catalogue& catalogue) {
    std::vector<int> out;
    // Marked parameters the catalogue lacks are skipped and take no slot.
    for (int i = 1; i <= kMaxJournalIndex && out.size() < 7; ++i)
        if (records[static_cast<std::size_t>(i)].selected() && catalogue.exists(i)) out.push_back(i);
    return out;
}

int countSelected(const GraphRecords& records) {
    int n = 0;
    // Starts at 1 without a catalogue check or a cap, unlike selectedGraphSeries.
    for (std::size_t i = 1; i < records.size(); ++i)
        if (records[i].selected()) ++n;
    return n;
}

}  // namespace orv
