/*
 * Builds, fetches and stores the monthly remarks documents and joins a year of them into one
 * overview. Each month travels as an RTF file in the program directory. fetchRemarks asks the
 * server for it with "RB" and reports by whether the file then exists. saveMonthRemarks writes the
 * file locally before sending its bytes with "WB". buildRemarksOverview reads each fetched month
 * with readRtf, cuts the prefix off its heading and appends its paragraphs below a shared heading,
 * then writes the annual file with writeRtf.
 */
#include "journal/remarks.h"

#include <filesystem>

#include "core/dates.h"
#include "core/files.h"
#include "core/ini.h"
#include "core/text.h"
#include "model/plant_model.h"
#include "core/log.h"
#include "core/prompter.h"
#include "model/model_env.h"
#include "model/server_access.h"

namespace orv {

namespace {

// Pads to two digits: 7 gives "07" and 12 stays "12", so the month part of the file name always
// has two characters.
std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// 0xRRGGBB as writeRtf splits it: red 0, green 0, blue 255.
constexpr std::uint32_t kHeadingBlue = 0x0000FF;

// Used for both the month heading and the year heading; halfPoints 28 is a 14-point font.
RtfParagraph heading(const std::string& text) {
    RtfParagraph p;
    p.align = RtfAlign::Center;
    RtfCharFormat f;
    f.colour = kHeadingBlue;
    f.bold = true;
    f.underline = true;
    f.halfPoints = 28;
    p.runs.push_back({f, text});
    return p;
}

// Removes the prefix from the start of the paragraph's text (across runs).
void dropPrefix(RtfParagraph& p, std::string_view prefix) {
    // A paragraph whose text does not start with the prefix is left unchanged.
    if (p.text().rfind(prefix, 0) != 0) return;
    std::size_t left = prefix.size();
    // The prefix may span runs and is counted in bytes ("ü" is two). With the 17-byte prefix and
    // runs "Bemerk" and "ungen für März", the first run is emptied and 11 bytes are cut from the
    // second, leaving "März".
    for (RtfRun& r : p.runs) {
        const std::size_t n = std::min(left, r.text.size());
        r.text.erase(0, n);
        left -= n;
        if (!left) break;
    }
    // Runs emptied above are removed, so no run without text remains.
    std::erase_if(p.runs, [](const RtfRun& r) { return r.text.empty(); });
}

}  // namespace

std::string remarksFooter(PlantModel& model) {
    const IniFile server = IniFile::fromText(readWholeFile(model.env().path("SERVER.INI")).bytes);
    // An empty or missing Anlage/Klaerwerk entry still leaves "Klärwerk " in front.
    std::string text = "Klärwerk " + server.readString("Anlage", "Klaerwerk", "");
    const std::string sub = trim(model.settings().teilanlage);
    // A blank sub-plant or the placeholder "----" adds nothing.
    if (!sub.empty() && sub != "----") text += " - " + sub;
    return text;
}

std::string remarksFileName(int month, int year, const std::string& plant) {
    return "B_" + twoDigits(month) + std::to_string(year) + plant + ".BDV";
}

std::string annualRemarksFileName(int year) { return "B_" + std::to_string(year) + ".BDV"; }

RemarksFetch fetchRemarks(ModelEnv& env, const std::string& plant, int month, int year) {
    const std::string name = remarksFileName(month, year, plant);
    std::error_code ec;
    // The local copy goes first, so only a file delivered by this request counts as Found. A file
    // that is not there is ignored through ec.
    std::filesystem::remove(env.path(name), ec);
    const ServerReply r = env.server->send({"RB", plant, encodeDate(year, month, 1), name, {}});
    if (r.error) return RemarksFetch::NetworkError;
    // No network error and no file means the server has no remarks for that month.
    return fileExists(env.path(name)) ? RemarksFetch::Found : RemarksFetch::None;
}

RtfDocument newMonthRemarks(int month, int year) {
    RtfDocument d;
    d.paragraphs.push_back(heading(kRemarksPrefix + Monatsname(month) + " " + std::to_string(year)));
    d.paragraphs.push_back({});
    return d;
}

bool saveMonthRemarks(ModelEnv& env, const std::string& plant, int month, int year, const RtfDocument& doc,
                      MessageLog& log) {
    const std::string name = remarksFileName(month, year, plant);
    const std::string bytes = writeRtf(doc);
    // The server is asked only once the local file is written. A failed local write skips "WB" and
    // goes straight to the message.
    bool ok = writeFileAtomic(env.path(name), bytes);
    if (ok) {
        ServerRequest req{"WB", plant, encodeDate(year, month, 1), name, {bytes.begin(), bytes.end()}};
        const ServerReply r = env.server->send(req);
        // An empty status counts as accepted, as does "OK"; any other status fails.
        ok = !r.error && (r.status.empty() || r.status == "OK");
        if (!ok) log.timestamped(std::string(kRemarksSaveError) + " (" + name + " : " + r.name + ")");
    }
    // The message is shown for both a local and a server failure; the log line is written only for
    // the server's.
    if (!ok) env.prompter->message(kRemarksSaveError, MessageKind::Error);
    return ok;
}

RemarksOverview buildRemarksOverview(ModelEnv& env, const std::string& plant, int year, MessageLog& log,
                                     std::optional<int> onlyMonth) {
    RemarksOverview out;
    out.year = year;
    out.doc.paragraphs.push_back(heading("Bemerkungen des Jahres " + std::to_string(year)));
    for (int month = 1; month <= 12; ++month) {
        if (onlyMonth && *onlyMonth != month) continue;
        const RemarksFetch f = fetchRemarks(env, plant, month, year);
        // Each failing month shows its own message, so a dead connection can show it up to twelve
        // times.
        if (f == RemarksFetch::NetworkError) {
            env.prompter->message(kRemarksReadError, MessageKind::Error);
            out.unread.push_back(month);
            continue;
        }
        if (f == RemarksFetch::None) continue;
        // The fetched file can still fail to read; that month is listed as unread too.
        const FileContents file = readWholeFile(env.path(remarksFileName(month, year, plant)));
        if (file.status != FileStatus::Ok) {
            out.unread.push_back(month);
            continue;
        }
        RemarksMonth m;
        m.month = month;
        m.doc = readRtf(file.bytes, &log);
        // A month whose file holds no paragraph is left out without being listed as unread.
        if (m.doc.paragraphs.empty()) continue;
        // Copied before the prefix is dropped, so original keeps the heading as the file holds it.
        m.original = m.doc;
        dropPrefix(m.doc.paragraphs.front(), kRemarksPrefix);
        // An empty paragraph separates each month from what comes before it.
        out.doc.paragraphs.push_back({});
        for (const RtfParagraph& p : m.doc.paragraphs) out.doc.paragraphs.push_back(p);
        out.months.push_back(std::move(m));
    }
    // A single month only fills the result; the annual file is written only for the full year.
    if (onlyMonth) return out;
    const std::string bytes = writeRtf(out.doc);
    // A failed write of the annual file is only logged, and the overview is still returned.
    if (!writeFileAtomic(env.path(annualRemarksFileName(year)), bytes))
        log.timestamped("Datei " + annualRemarksFileName(year) + " konnte nicht geschrieben werden.");
    return out;
}

}  // namespace orv
