/*
 * Holds one month of the quick entry grid. It has one row per existing parameter in display order
 * whose formula is not a computed one, and one column per day the data range allows. Monat_Lesen
 * reads the day before the month with "HR" and each day with "DR" into read_, then formats them
 * into text cells, which setCell edits and the queries inspect. Monat_Schreiben checks every
 * edited cell, then walks forward from the first edited day: it applies the typed values,
 * re-evaluates formulas against the previous day and sends each changed day with "DZ", stopping at
 * the first refusal. stepMonth and confirmClose settle unsaved cells through offerSave first.
 */
#include "journal/quick_entry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/dates.h"
#include "core/log.h"
#include "core/numtext.h"
#include "core/prompter.h"
#include "model/plant_model.h"
#include "model/server_access.h"
#include "model/value_text.h"

namespace orv {

namespace {

constexpr const char* kReadNetworkError = "Netzwerkfehler beim Lesen der Tageswerte !";
constexpr const char* kDateSequenceError =
    "Fehler ! Datumsfolge ist nicht kontinuierlich !\r\nBitte überprüfen Sie die Tagebuchdatei.";

bool sameBits(const DayRecord& a, const DayRecord& b) { return a == b; }

// Strips spaces and tabs only; an all-blank text becomes empty.
std::string trimmed(std::string_view t) {
    const auto b = t.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const auto e = t.find_last_not_of(" \t");
    return std::string(t.substr(b, e - b + 1));
}

}  // namespace

// There are three outcomes. An empty field, "x" or "X" means kMissing, a finite number is the
// value, and anything else is nullopt, which the grid treats as invalid.
std::optional<double> quickCellValue(std::string_view text) {
    const std::string t = trimmed(text);
    if (t.empty() || t == "x" || t == "X") return kMissing;
    // Both separators are decimal separators: "1.234,5" holds two and is refused.
    const auto v = parseNumber(t);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return *v;
}

// rows_ is fixed here and only here. Parameters that do not exist or whose formula counts as
// computed never get a row.
QuickMonth::QuickMonth(PlantModel& model, MessageLog& log)
    : model_(model), log_(log), faults_(model.env().prompter, &log) {
    const Catalogue& c = model_.catalogue();
    for (int index : c.displayOrder())
        if (c.exists(index) && !isComputedFormula(c.formula(index))) rows_.push_back(index);
}

// ---- Reading ---------------------------------------------------------------

QuickRead QuickMonth::Monat_Lesen(int month, int year) {
    // The result starts as NetworkError, so each return below that sets nothing else reports it.
    QuickRead result = QuickRead::NetworkError;
    guarded(log_, "Monat_Lesen", [&] {
        ModelEnv& env = model_.env();
        const DataRange& range = model_.dataRange();
        month_ = month;
        year_ = year;
        firstDay_ = 1;
        lastDay_ = Tage_im_Monat(month, year);
        // Clamps the day span to the data range. With data from 10 March, first is 1 March, and
        // the difference 9 gives firstDay_ 10; data ending on 20 March gives lastDay_ 20. A range
        // that misses the month leaves lastDay_ below firstDay_.
        if (range.known) {
            const double first = encodeDate(year, month, 1);
            if (dateOnly(range.firstDate) > first) firstDay_ = static_cast<int>(dateOnly(range.firstDate) - first) + 1;
            const double lastOfMonth = encodeDate(year, month, lastDay_);
            if (dateOnly(range.lastDate) < lastOfMonth)
                lastDay_ = static_cast<int>(dateOnly(range.lastDate) - first) + 1;
        }
        // All month state is reset before any read, so a failed read leaves an empty month with
        // nothing to save.
        read_.clear();
        cells_.clear();
        refused_.reset();
        changed_ = false;
        errorFlag_ = false;
        previous_.clear();
        if (lastDay_ < firstDay_) {
            result = QuickRead::OutOfRange;
            return;
        }
        if (lastDay_ - firstDay_ + 1 > 31) {
            env.prompter->message("Fehler in Monat_Lesen !\r\nMehr als 31 Monatstage.", MessageKind::Error);
            return;
        }
        const double firstDate = encodeDate(year, month, firstDay_);
        // The day before the first: the formulas of the first day use it.
        const bool previousInRange = !range.known || dateOnly(range.firstDate) <= firstDate - 1;
        if (previousInRange) {
            const ServerReply r = env.server->send({"HR", model_.plant(), firstDate - 1, {}, {}});
            if (!r.error && r.payload.size() == kDayRecordSize) previous_ = DayRecord::decode(r.payload);
        }
        for (int day = firstDay_; day <= lastDay_; ++day) {
            const double date = encodeDate(year, month, day);
            const ServerReply r = env.server->send({"DR", model_.plant(), date, {}, {}});
            // A single failed day drops the whole month: read_ and cells_ are cleared, so no
            // partial month remains.
            if (r.error || r.payload.size() != kDayRecordSize) {
                env.prompter->message(kReadNetworkError, MessageKind::Error);
                read_.clear();
                cells_.clear();
                return;
            }
            DayRecord rec = DayRecord::decode(r.payload);
            const auto got = rec.dateValue();
            // The record must carry the date it was asked for. Otherwise the positions in read_
            // would not match the grid's days.
            if (!got || dateOnly(*got) != date) {
                env.prompter->message(kDateSequenceError, MessageKind::Error);
                read_.clear();
                cells_.clear();
                result = QuickRead::DateMismatch;
                return;
            }
            read_.push_back(rec);
            std::vector<Cell> column(rows_.size());
            for (std::size_t i = 0; i < rows_.size(); ++i)
                column[i].text = valueText(model_.catalogue(), rows_[i], rec[rows_[i]]);
            cells_.push_back(std::move(column));
        }
        result = QuickRead::Ok;
    });
    return result;
}

// ---- Cells -----------------------------------------------------------------

bool QuickMonth::cellInside(int row, int day) const {
    // Because cells_ is checked too, every cell is outside after a failed read, and the accessors
    // fall back to their empty defaults.
    return row >= 0 && row < static_cast<int>(rows_.size()) && hasDay(day) &&
           pos(day) < static_cast<int>(cells_.size());
}

const std::string& QuickMonth::cellText(int row, int day) const {
    // The static empty string keeps the returned reference valid for cells outside the grid.
    static const std::string empty;
    if (!cellInside(row, day)) return empty;
    return cells_[static_cast<std::size_t>(pos(day))][static_cast<std::size_t>(row)].text;
}

double QuickMonth::readValue(int row, int day) const {
    if (!cellInside(row, day)) return kMissing;
    return read_[static_cast<std::size_t>(pos(day))][rows_[static_cast<std::size_t>(row)]];
}

std::string QuickMonth::readText(int row, int day) const {
    if (!cellInside(row, day)) return {};
    return valueText(model_.catalogue(), rows_[static_cast<std::size_t>(row)], readValue(row, day));
}

bool QuickMonth::setCell(int row, int day, std::string text) {
    // Days that are outside the grid or locked refuse edits.
    if (!cellInside(row, day) || locked(day)) return false;
    Cell& c = cells_[static_cast<std::size_t>(pos(day))][static_cast<std::size_t>(row)];
    const std::string original = readText(row, day);
    // A cell typed back to the text of its read value is no longer edited. changed_ stays set,
    // though, until a save or a new read.
    c.edited = text != original;
    c.text = std::move(text);
    changed_ = true;
    // Editing the refused day clears the refusal note.
    if (refused_ && refused_->day == day) refused_.reset();
    return true;
}

bool QuickMonth::edited(int row, int day) const {
    return cellInside(row, day) && cells_[static_cast<std::size_t>(pos(day))][static_cast<std::size_t>(row)].edited;
}

bool QuickMonth::invalid(int row, int day) const {
    // Only edited cells are checked, so texts formatted from read values never count as invalid.
    return edited(row, day) && !quickCellValue(cellText(row, day));
}

bool QuickMonth::locked(int day) const {
    return hasDay(day) && pos(day) < static_cast<int>(read_.size()) && read_[static_cast<std::size_t>(pos(day))].locked();
}

bool QuickMonth::allLocked() const {
    // A month with no days read counts as all locked.
    if (read_.empty()) return true;
    return std::all_of(read_.begin(), read_.end(), [](const DayRecord& r) { return r.locked(); });
}

const std::string& QuickMonth::refusedText() const {
    static const std::string empty;
    return refused_ ? refused_->message : empty;
}

bool QuickMonth::outsideLimits(int row, int day) const {
    if (!cellInside(row, day)) return false;
    // An edited cell is judged by its typed value, any other cell by its read value. An invalid or
    // missing value is never outside.
    const auto v = edited(row, day) ? quickCellValue(cellText(row, day)) : std::optional<double>(readValue(row, day));
    if (!v || isMissing(*v)) return false;
    const int index = rows_[static_cast<std::size_t>(row)];
    const Catalogue& c = model_.catalogue();
    const IndexEntry& e = c.index(index);
    const SlotEntry& s = c.slotOf(index);
    // A limit pair applies only when low < high, so equal limits switch it off. With warnLow 5 and
    // warnHigh 10, the value 12 is outside.
    const bool warn = e.warnLow < e.warnHigh && (*v < e.warnLow || *v > e.warnHigh);
    const bool hard = s.hardLow < s.hardHigh && (*v < s.hardLow || *v > s.hardHigh);
    return warn || hard;
}

const DayRecord& QuickMonth::record(int day) const {
    static const DayRecord none;
    // Days outside the read span get a default-constructed record.
    if (!hasDay(day) || pos(day) >= static_cast<int>(read_.size())) return none;
    return read_[static_cast<std::size_t>(pos(day))];
}

// ---- Saving ----------------------------------------------------------------

void QuickMonth::evaluate(DayRecord& day, const DayRecord& previous) {
    const Catalogue& c = model_.catalogue();
    // The whole order, also under selective display: a computed parameter
    // outside the selection must not keep a stale value.
    for (int pass = 0; pass < 3; ++pass)
        for (int index : c.fullDisplayOrder()) {
            const SlotEntry& s = c.slotOf(index);
            // The formulas run in three passes over the same record. A formula that reads a
            // parameter evaluated later in the order gets that parameter's fresh value on the next
            // pass.
            if (!s.formula.empty()) evaluateFormula(index, s.formula, s.missingAsZero, day, previous, faults_);
        }
}

QuickSaveResult QuickMonth::Monat_Schreiben(bool ask, bool send) {
    QuickSaveResult result;
    guarded(log_, "Monat_Schreiben", [&] {
        Prompter& prompter = *model_.env().prompter;
        // A save that starts corrects what an earlier one found.
        errorFlag_ = false;
        // Answering No leaves confirmed false, which tells the caller nothing was attempted.
        if (ask && !prompter.askYesNo("Daten vom Monat " + Monatsname(month_) + " speichern ?")) return;
        result.confirmed = true;
        // With no month read, the save counts as confirmed but there is nothing to write.
        if (read_.empty()) return;

        // Every cell first: one that does not convert stops the save before any day is sent.
        int firstEdited = 0;
        for (int day = firstDay_; day <= lastDay_; ++day)
            for (std::size_t row = 0; row < rows_.size(); ++row) {
                const int r = static_cast<int>(row);
                if (!edited(r, day)) continue;
                // Remembers the first edited day. Days before it are untouched, and the save
                // starts there.
                if (!firstEdited) firstEdited = day;
                if (!quickCellValue(cellText(r, day))) {
                    errorFlag_ = true;
                    result.fault = QuickCellFault{day, rows_[row], cellText(r, day)};
                    prompter.message("Falsche Eingabe bei : Tag/Nr. > " + std::to_string(day) + "/" +
                                         std::to_string(rows_[row]),
                                     MessageKind::Error);
                    return;
                }
            }
        refused_.reset();
        // With no edited cell, nothing is sent and the month counts as unchanged.
        if (!firstEdited) {
            changed_ = false;
            return;
        }

        faults_.reset();
        // The first edited day's formulas read the day before it. That is the record read before
        // the month when it is the first day, otherwise the stored record of that day; for
        // firstEdited 5 it is read_ at day 4.
        DayRecord previous = firstEdited == firstDay_ ? previous_ : read_[static_cast<std::size_t>(pos(firstEdited - 1))];
        // The last day as read, compared at the end to decide whether the day after the month
        // needs a look.
        const DayRecord lastBefore = read_.back();
        DayRecord lastAfter = lastBefore;
        // Every day from the first edited one is recomputed, edited or not, because its formulas
        // read the previous day. An unedited day whose result changes is sent too.
        for (int day = firstEdited; day <= lastDay_; ++day) {
            const std::size_t p = static_cast<std::size_t>(pos(day));
            if (read_[p].locked()) {
                // Stored as read: the next day's formulas see what the server keeps.
                previous = read_[p];
                lastAfter = read_[p];
                continue;
            }
            DayRecord buffer = read_[p];
            for (std::size_t row = 0; row < rows_.size(); ++row)
                if (cells_[p][row].edited) buffer[rows_[row]] = *quickCellValue(cells_[p][row].text);
            evaluate(buffer, previous);
            // Without send, this is a trial. It lists the days whose record would change but sends
            // nothing and leaves the cells, read_ and changed_ as they are.
            if (!send) {
                if (!sameBits(buffer, read_[p])) result.sent.push_back(day);
                previous = buffer;
                lastAfter = buffer;
                continue;
            }
            // Only days whose record differs from the read one go to the server.
            if (!sameBits(buffer, read_[p])) {
                const double date = encodeDate(year_, month_, day);
                const ServerReply reply = model_.env().server->send({"DZ", model_.plant(), date, {}, buffer.encode()});
                // An error, or any status other than empty or "OK", refuses the day, with
                // reply.name as the reason. The save stops there: earlier days stay sent, this day
                // and later days keep their edits, and changed_ stays set.
                if (reply.error || (!reply.status.empty() && reply.status != "OK")) {
                    const std::string text = reply.name.empty() ? std::string("keine Antwort vom Server") : reply.name;
                    refused_ = QuickRefusal{day, text};
                    result.refused = refused_;
                    log_.timestamped("Schnelleingabe: Tag " + formatDate(date) + " wurde nicht gespeichert : " + text);
                    prompter.message("Tag " + std::to_string(day) + " wurde nicht gespeichert : " + text,
                                     MessageKind::Error);
                    return;
                }
                // read_ now holds what the server stored, so the next day's formulas and the final
                // comparison use it.
                read_[p] = buffer;
                result.sent.push_back(day);
            }
            // Saved (or unchanged): its cells are plain values again.
            for (std::size_t row = 0; row < rows_.size(); ++row) {
                cells_[p][row].edited = false;
                cells_[p][row].text = valueText(model_.catalogue(), rows_[row], read_[p][rows_[row]]);
            }
            previous = read_[p];
            lastAfter = read_[p];
        }
        if (send) changed_ = false;
        // Only a change to the month's last day can affect the day after the month. The result is
        // filled in trials too, but the warning appears only when sending.
        if (!sameBits(lastBefore, lastAfter)) {
            result.recompute = nextDayEffects(lastBefore, lastAfter);
            if (result.recompute && send) {
                std::string names;
                for (int index : result.recompute->parameters)
                    names += (names.empty() ? "" : ", ") + std::to_string(index);
                const std::string text = "Die Änderungen am letzten Tag wirken auf Formeln des Folgetags (Parameter " +
                                         names + ").\r\nBitte berechnen Sie das Tagebuch ab dem " +
                                         formatDate(result.recompute->from) + " neu.";
                log_.timestamped("Schnelleingabe: Neuberechnung ab " + formatDate(result.recompute->from) +
                                 " nötig, Parameter " + names);
                prompter.message(text, MessageKind::Warning);
            }
        }
    });
    return result;
}

std::optional<QuickRecompute> QuickMonth::nextDayEffects(const DayRecord& oldLast, const DayRecord& newLast) {
    // This is the day after lastDay_. When the data range cut the month short, that day lies past
    // the range's end, so the function returns nullopt.
    const double next = encodeDate(year_, month_, lastDay_) + 1;
    const DataRange& range = model_.dataRange();
    if (range.known && next > dateOnly(range.lastDate)) return std::nullopt;
    const ServerReply r = model_.env().server->send({"DR", model_.plant(), next, {}, {}});
    // Without a usable reply for the next day, no recompute is reported.
    if (r.error || r.payload.size() != kDayRecordSize) return std::nullopt;
    const DayRecord stored = DayRecord::decode(r.payload);
    DayRecord before = stored;
    DayRecord after = stored;
    FormulaFaults quiet;
    // Both trial evaluations run with a default-constructed FormulaFaults swapped in, so what they
    // find stays out of faults_. The second swap puts faults_ back.
    std::swap(quiet, faults_);
    // The same stored next day is computed once from the old last day and once from the new one;
    // only parameters that differ need recomputing.
    evaluate(before, oldLast);
    evaluate(after, newLast);
    std::swap(quiet, faults_);
    QuickRecompute out;
    out.from = next;
    for (int index : model_.catalogue().fullDisplayOrder())
        if (std::memcmp(&before[index], &after[index], sizeof(double)) != 0) out.parameters.push_back(index);
    std::sort(out.parameters.begin(), out.parameters.end());
    // Returns nullopt when the new last day changes nothing in the next day.
    if (out.parameters.empty()) return std::nullopt;
    return out;
}

// ---- Month switching and closing -------------------------------------------

bool QuickMonth::offerSave() {
    // With no changes, the caller goes ahead without a question. Cancel stops the caller and No
    // lets it go ahead unsaved. Yes lets it go ahead only when the save hit neither a bad cell nor
    // a refusal.
    if (!changed_) return true;
    const Answer a = model_.env().prompter->askYesNoCancel(kQuickUnsavedQuestion);
    if (a == Answer::Cancel) return false;
    if (a == Answer::No) return true;
    const QuickSaveResult r = Monat_Schreiben();
    return !r.fault && !r.refused;
}

bool QuickMonth::stepMonth(int delta, bool* closeWindow) {
    if (closeWindow) *closeWindow = false;
    Prompter& prompter = *model_.env().prompter;
    // Steps stay within the current year, and only the sign of a non-zero delta counts.
    if (delta < 0 && month_ == 1) {
        prompter.message("Sie sind schon im ersten Monat des Jahres !");
        return false;
    }
    if (delta > 0 && month_ == 12) {
        prompter.message("Sie sind schon im letzten Monat des Jahres !");
        return false;
    }
    const int month = month_ + (delta < 0 ? -1 : 1);
    const DataRange& range = model_.dataRange();
    if (range.known) {
        // Months that lie wholly outside the data range are refused without a message.
        if (delta > 0 && encodeDate(year_, month, 1) > dateOnly(range.lastDate)) return false;
        if (delta < 0 && encodeDate(year_, month, Tage_im_Monat(month, year_)) < dateOnly(range.firstDate))
            return false;
    }
    // Unsaved changes are settled before the read resets the month state.
    if (!offerSave()) return false;
    const QuickRead r = Monat_Lesen(month, year_);
    // A failed read has already cleared the month, so the caller is told it may close the window.
    if (r != QuickRead::Ok && closeWindow) *closeWindow = true;
    return r == QuickRead::Ok;
}

bool QuickMonth::confirmClose() {
    Prompter& prompter = *model_.env().prompter;
    // After a failed save the user chooses: Yes keeps the window open for corrections, and No
    // closes it without offering a save.
    if (errorFlag_ && prompter.askYesNo(kQuickErrorQuestion)) return false;
    if (errorFlag_) return true;
    return offerSave();
}

}  // namespace orv
