/*
 * Applies one process-control export file to a plant's stored days and coordinates importers
 * through leases and per-file claims. applyOnlineFile parses the source's mapping, reads the file
 * into plant days and hands each day in range to applyDay, which works in its own transaction and
 * commits only when not a dry run. For each source and day, a copy of the values this source last
 * imported is kept; a stored value still equal to it may be replaced. leaseOnlineSource and
 * releaseOnlineSource guard a whole source by owner and expiry, while claimOnlineFile and
 * finishOnlineFile mark one file as in progress and then as done with its problems.
 */
#include "online_import.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "core/clock.h"
#include "core/dates.h"
#include "core/numtext.h"
#include "day_history.h"
#include "journal/formula.h"
#include "net/dayrecord.h"
#include "online_file.h"
#include "recompute.h"
#include "records.h"

namespace orv::server {

namespace {

std::string dayText(std::int64_t day) { return formatDate(static_cast<double>(day)); }

// Stored bytes are decoded only at exactly kDayRecordSize; absent bytes or any other length give
// an empty record dated to the day.
DayRecord recordOr(const std::optional<Bytes>& bytes, std::int64_t day) {
    if (bytes && bytes->size() == kDayRecordSize) return DayRecord::decode(*bytes);
    DayRecord r;
    r.setDate(decodeDate(static_cast<double>(day)));
    return r;
}

// Limits as the quick entry applies them: a pair that is not ascending sets none.
bool outside(double v, double low, double high) { return low < high && (v < low || v > high); }

// Tallies over a file: accepted values, accepted values that differed from the stored one,
// accepted values outside the warning limits, and values left alone because the stored value was
// edited since the last import.
struct DayCounts {
    std::int64_t values = 0, changed = 0, warned = 0, kept = 0;
};

// One day of the file in one transaction. Problems and changes are appended;
// true when the stored day changed.
bool applyDay(Store& s, const OnlineSource& src, const OnlineMapping& mapping, const Catalogue& c, const OnlineDay& d,
              const std::string& fileName, bool dryRun, DayCounts& counts, OnlineFileImport& out) {
    const auto problem = [&](std::string reason) { out.problems.push_back({fileName, 0, std::move(reason)}); };
    Transaction tx(s);
    const auto plant = s.plant(src.plant);
    if (!plant) return false;
    const auto stored = s.day(src.plant, d.day);
    DayRecord rec = recordOr(stored, d.day);
    if (rec.locked()) {
        problem("Der " + dayText(d.day) + " ist gesperrt, seine Werte wurden nicht übernommen.");
        return false;
    }
    // What this source stored last: a value still equal to it was not typed by hand since.
    const DayRecord last = recordOr(s.onlineDay(src.plant, src.kind, d.day), d.day);
    // Starts from the last import so that parameters absent from this file keep their previously
    // imported value.
    DayRecord imported = last;
    const DayRecord before = rec;
    DayCounts here;
    for (const auto& [index, value] : d.values) {
        const auto tagIt = d.tags.find(index);
        const std::string tag = tagIt != d.tags.end() ? tagIt->second : std::string();
        const std::string who = "Kennung \"" + tag + "\", Index " + std::to_string(index) + ", " + dayText(d.day) + ": ";
        if (!isParameterIndex(index) || !c.exists(index)) {
            problem(who + "kein Parameter der Anlage.");
            continue;
        }
        if (isComputedFormula(c.slotOf(index).formula)) {
            problem(who + "der Wert wird berechnet, keine Eingabe erlaubt.");
            continue;
        }
        const SlotEntry& slot = c.slotOf(index);
        // Hard limits only apply when ascending: with 0..100, a value of 120 is refused; with
        // 100..0, no range check is made.
        if (!std::isfinite(value) || std::fabs(value) > kMaxValueMagnitude || outside(value, slot.hardLow, slot.hardHigh)) {
            problem(who + "Wert " + formatShortest(value) + " liegt nicht innerhalb der Grenzen von " +
                    formatShortest(slot.hardLow) + " bis " + formatShortest(slot.hardHigh) + ".");
            continue;
        }
        // The value's tag is looked up in the mapping; a tag not found there means overwrite is
        // false.
        const auto m = std::find_if(mapping.tags.begin(), mapping.tags.end(),
                                    [&](const TagMapping& t) { return t.tag == tag; });
        const bool overwrite = m != mapping.tags.end() && m->overwrite;
        const double old = rec[index];
        // Example: stored 5, last imported 5, new 7 replaces the value because nobody changed it
        // since; stored 6, last imported 5 keeps the 6 unless the tag allows overwrite.
        const bool mayReplace = isMissing(old) || overwrite || old == value || (!isMissing(last[index]) && old == last[index]);
        if (!mayReplace) {
            ++here.kept;
            continue;
        }
        ++here.values;
        // Values outside the warning limits are still stored, only counted.
        if (outside(value, c.index(index).warnLow, c.index(index).warnHigh)) ++here.warned;
        if (old != value) {
            ++here.changed;
            out.changes.push_back({d.day, index, tag, old, value});
        }
        rec[index] = value;
        imported[index] = value;
    }
    // Recompute runs only when an input changed and uses the previous day's record, empty if none
    // is stored.
    if (!(rec == before)) {
        const DayRecord previous = recordOr(s.day(src.plant, d.day - 1), d.day - 1);
        recomputeDay(c, rec, previous);
        // A fault returns before commit, so neither the day nor the imported copy is written.
        if (auto fault = dayValueFault(rec.values())) {
            problem("Der " + dayText(d.day) + " wurde nicht gespeichert: " + *fault);
            return false;
        }
    }
    // Compared again after recompute, since computed values may now differ too.
    const bool changed = !(rec == before);
    // A stored day outside the journal grows it, as a day import does.
    if (changed && d.day < plant->firstDay) {
        s.setRange(src.plant, d.day, plant->lastDay);
        s.addEvent("DATE", "");
        out.rangeChanged = true;
    } else if (changed && d.day > plant->lastDay && s.extendRangeTo(src.plant, d.day)) {
        s.addEvent("DATE", "");
        out.rangeChanged = true;
    }
    if (changed) {
        const ChangeOrigin origin{kOnlineUser, {}, "ONLINE " + fileName};
        writeDayRecorded(s, src.plant, d.day, rec.encode(), origin);
    }
    // The imported copy is written even when the stored day did not change, e.g. when the stored
    // value already equalled the new one.
    if (!(imported == last)) s.putOnlineDay(src.plant, src.kind, d.day, imported.encode());
    // A dry run leaves the transaction uncommitted, yet counts, changes, problems and rangeChanged
    // are still reported.
    if (!dryRun) tx.commit();
    // Counts reach the file total only on this path; the early returns drop the day's tallies.
    counts.values += here.values;
    counts.changed += here.changed;
    counts.warned += here.warned;
    counts.kept += here.kept;
    return changed;
}

}  // namespace

std::string problemText(const OnlineProblem& p) {
    return p.file + (p.line > 0 ? ", Zeile " + std::to_string(p.line) : std::string()) + ": " + p.reason;
}

std::string onlineKindName(std::string_view kind) {
    return kind == kOnlineSewerValues ? "Kanal-Daten" : "QUALIDAT-Daten";
}

// clock().now() is in days; multiplying by 86400 gives whole seconds.
std::int64_t onlineNow() { return std::llround(clock().now() * 86400.0); }

// Lowercase hex of the SHA-256 digest, two characters per byte, 64 in all.
std::string contentHash(std::span<const std::uint8_t> bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < n; ++i) {
        out += kHex[md[i] >> 4];
        out += kHex[md[i] & 15];
    }
    return out;
}

OnlineFileImport applyOnlineFile(Store& s, const OnlineSource& src, const std::string& fileName,
                                 std::span<const std::uint8_t> bytes, std::int64_t fromDay, std::int64_t today,
                                 bool dryRun) {
    OnlineFileImport out;
    out.file.name = fileName;
    out.file.size = static_cast<std::int64_t>(bytes.size());
    // A MappingError from parseMapping is not caught here and leaves the function.
    const OnlineMapping mapping = parseMapping(src.mapping);
    const OnlineFileResult read = readOnlineFile(bytes, mapping, src.dayEndsAtHour);
    out.file.lines = read.linesRead;
    for (const FileProblem& p : read.problems) out.problems.push_back({fileName, p.line, p.reason});
    if (!read.days.empty()) {
        out.file.firstDay = read.days.front().day;
        out.file.lastDay = read.days.back().day;
    }
    const Catalogue c = storedCatalogue(s, src.plant);
    DayCounts counts;
    for (const OnlineDay& d : read.days) {
        // Days before fromDay or without values are skipped without a problem.
        if (d.day < fromDay || d.values.empty()) continue;
        if (d.day > today) {
            out.problems.push_back({fileName, 0, "Der " + dayText(d.day) + " liegt in der Zukunft, nicht übernommen."});
            continue;
        }
        if (applyDay(s, src, mapping, c, d, fileName, dryRun, counts, out)) out.changedDays.push_back(d.day);
    }
    out.file.values = counts.values;
    out.file.changed = counts.changed;
    out.file.warned = counts.warned;
    out.file.kept = counts.kept;
    // Counts every problem, including file-level ones and those from applyDay.
    out.file.skipped = static_cast<std::int64_t>(out.problems.size());
    // Report rows in the order of the file; whole-day reasons first.
    std::stable_sort(out.problems.begin(), out.problems.end(),
                     [](const OnlineProblem& a, const OnlineProblem& b) { return a.line < b.line; });
    return out;
}

namespace {

// Returns a copy of the first source matching plant and kind.
std::optional<OnlineSource> sourceOf(Store& s, std::string_view plant, std::string_view kind) {
    for (auto& src : s.onlineSources())
        if (src.plant == plant && src.kind == kind) return src;
    return std::nullopt;
}

}  // namespace

bool leaseOnlineSource(Store& s, std::string_view plant, std::string_view kind, const std::string& owner) {
    Transaction tx(s);
    auto src = sourceOf(s, plant, kind);
    if (!src) return false;
    const std::int64_t now = onlineNow();
    // Refused only while another owner's lease is unexpired; the same owner renews its lease.
    if (!src->importer.empty() && src->importer != owner && src->importerUntil > now) return false;
    src->importer = owner;
    src->importerUntil = now + kOnlineLeaseSeconds;
    s.putOnlineSource(*src);
    tx.commit();
    return true;
}

void releaseOnlineSource(Store& s, std::string_view plant, std::string_view kind, const std::string& owner) {
    Transaction tx(s);
    auto src = sourceOf(s, plant, kind);
    // Only the current owner can release; otherwise nothing is written.
    if (!src || src->importer != owner) return;
    src->importer.clear();
    src->importerUntil = 0;
    s.putOnlineSource(*src);
    tx.commit();
}

std::optional<OnlineFileState> claimOnlineFile(Store& s, std::string_view plant, std::string_view kind,
                                               const std::string& name, std::int64_t size, const std::string& hash,
                                               const std::string& owner, bool again) {
    // Under the store's write lock: two importers cannot both find the file free.
    Transaction tx(s);
    if (!sourceOf(s, plant, kind)) return std::nullopt;
    OnlineFileState f;
    f.name = name;
    const auto files = s.onlineFiles(plant, kind);
    const auto it = std::find_if(files.begin(), files.end(), [&](const OnlineFileState& x) { return x.name == name; });
    const std::int64_t now = onlineNow();
    if (it != files.end()) {
        // A finished file with the same size and hash is not claimed again unless again is set.
        if (it->done && it->size == size && it->hash == hash && !again) return std::nullopt;
        // Another owner's unfinished claim blocks until its lease runs out, after which it is
        // taken over.
        if (!it->done && it->owner != owner && it->at + kOnlineLeaseSeconds > now) return std::nullopt;
        // Keeps the stored record's other fields, overwriting only those set below.
        f = *it;
    }
    f.size = size;
    f.hash = hash;
    f.done = false;
    f.owner = owner;
    f.at = now;
    s.putOnlineFile(plant, kind, f);
    tx.commit();
    return f;
}

void finishOnlineFile(Store& s, std::string_view plant, std::string_view kind, const OnlineFileImport& done) {
    Transaction tx(s);
    if (!sourceOf(s, plant, kind)) return;  // removed meanwhile
    OnlineFileState f = done.file;
    f.done = true;
    f.owner.clear();
    f.at = onlineNow();
    s.putOnlineFile(plant, kind, f);
    s.putOnlineProblems(plant, kind, f.name, done.problems);
    // The data event is added only when some day actually changed.
    if (!done.changedDays.empty()) s.addEvent(kOnlineDataEvent, plant);
    tx.commit();
}

}  // namespace orv::server
