/*
 * Reads and writes one report's format section of the INI file, checks a typed scaling factor and
 * keeps the printer choice for the whole process. readReportFormat and writeReportFormat handle
 * the same eight keys, so a section written by one reads back unchanged through the other.
 * applyPrinter resolves a stored index and name through resolvePrinter and stores the result in
 * the single PrinterSelection that currentPrinter returns.
 */
#include "core/report_formats.h"

#include "core/ini.h"
#include "core/numtext.h"
#include "core/prompter.h"

namespace orv {

ReportFormat readReportFormat(const IniFile& ini, std::string_view s) {
    ReportFormat f;
    f.schriftgroesse = ini.readInteger(s, "Schriftgroesse", 7);
    // Read after Schriftgroesse, since its default is the value just read: a section holding only
    // Schriftgroesse=9 gives 9 for both.
    f.schriftgroesse2 = ini.readInteger(s, "Schriftgroesse2", f.schriftgroesse);
    f.bildspalten = ini.readInteger(s, "Bildspalten", 8);
    f.bildzeilen = ini.readInteger(s, "Bildzeilen", 1);
    f.druckgroesse = ini.readInteger(s, "Druckgroesse", 5);
    f.druckspalten = ini.readInteger(s, "Druckspalten", 1);
    f.druckzeilen = ini.readInteger(s, "Druckzeilen", 1);
    f.skalierung = ini.readString(s, "Skalierung", "1,0");
    return f;
}

void writeReportFormat(IniFile& ini, std::string_view s, const ReportFormat& f) {
    // The batch object lives until the function returns, so it spans all eight writes.
    IniFile::Batch batch(ini);
    ini.writeInteger(s, "Schriftgroesse", f.schriftgroesse);
    ini.writeInteger(s, "Schriftgroesse2", f.schriftgroesse2);
    ini.writeInteger(s, "Bildspalten", f.bildspalten);
    ini.writeInteger(s, "Bildzeilen", f.bildzeilen);
    ini.writeInteger(s, "Druckgroesse", f.druckgroesse);
    ini.writeInteger(s, "Druckspalten", f.druckspalten);
    ini.writeInteger(s, "Druckzeilen", f.druckzeilen);
    ini.writeString(s, "Skalierung", f.skalierung);
}

std::optional<double> parseSkalierung(std::string_view text) {
    auto v = parseNumber(text);
    // The negated comparison rejects NaN as well as zero and negative values.
    if (!v || !(*v > 0)) return std::nullopt;
    return v;
}

PrinterSelection& currentPrinter() {
    // A function-local static: one selection shared by every caller, created on first use.
    static PrinterSelection p;
    return p;
}

bool isFaxPrinter(std::string_view name) {
    return name.find("Fax") != std::string_view::npos || name.find("FAX") != std::string_view::npos;
}

std::optional<PrinterSelection> resolvePrinter(const std::vector<std::string>& installed, int index,
                                               const std::string& name) {
    // Neither an index nor a name stored means the system default, which is no failure.
    if (index < 0 && name.empty()) return PrinterSelection{};
    if (!name.empty()) {
        for (std::size_t i = 0; i < installed.size(); ++i)
            if (installed[i] == name) return PrinterSelection{static_cast<int>(i), name};
        return std::nullopt;
    }
    if (index >= 0 && static_cast<std::size_t>(index) < installed.size())
        return PrinterSelection{index, installed[static_cast<std::size_t>(index)]};
    return std::nullopt;
}

PrinterSelection applyPrinter(const std::vector<std::string>& installed, int index, const std::string& name,
                              Prompter& prompter) {
    // An index below -1 returns the current printer untouched, without resolving or prompting.
    if (index < -1) return currentPrinter();
    auto r = resolvePrinter(installed, index, name);
    if (!r) {
        prompter.message("Fehler ! Sektion \"[Programm] Drucker\" in ORVENTIX.INI überprüfen.", MessageKind::Error);
        r = PrinterSelection{};
    }
    currentPrinter() = *r;
    return *r;
}

}  // namespace orv
