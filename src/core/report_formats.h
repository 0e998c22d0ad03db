#pragma once
// The format sections of the self-drawn reports in ORVENTIX.INI (font sizes,
// value columns and rows per screen and printed page, screen scaling) and the
// printer all of them use.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class IniFile;
class Prompter;

inline constexpr const char* kReportFormatSections[] = {"Tagesprotokoll", "Statistik", "Monatsbericht",
                                                         "Jahresbericht"};

struct ReportFormat {
    int schriftgroesse = 7;   // 3..10
    int schriftgroesse2 = 7;  // 3..10; defaults to schriftgroesse
    int bildspalten = 8;      // 1..15
    int bildzeilen = 1;       // 1..120
    int druckgroesse = 5;     // 3..10
    int druckspalten = 1;     // 1..15
    int druckzeilen = 1;      // 1..120
    std::string skalierung = "1,0";
};

// The section's keys with the format dialog's defaults.
ReportFormat readReportFormat(const IniFile& ini, std::string_view section);
// All eight keys, in one write.
void writeReportFormat(IniFile& ini, std::string_view section, const ReportFormat& f);
// A scaling factor as typed: a number above 0 (comma or point), else nullopt.
std::optional<double> parseSkalierung(std::string_view text);

// ---- Printer choice ----------------------------------------------------------

// The printer of all later print jobs: -1 / empty name = the system's default.
struct PrinterSelection {
    int index = -1;
    std::string name;
};
PrinterSelection& currentPrinter();

// A fax is no printer: the name contains "Fax" or "FAX" (case-sensitive, as
// "fax" alone is a different word in printer names).
bool isFaxPrinter(std::string_view name);

// Resolves a stored choice against the installed printers: by name when a name
// is stored (an index names another printer once printers change), the index only
// for a choice stored without a name. nullopt: the stored printer is gone.
std::optional<PrinterSelection> resolvePrinter(const std::vector<std::string>& installed, int index,
                                               const std::string& name);

// Makes the stored choice the current printer (index -1 or more). When it cannot
// be found shows "Fehler ! Sektion "[Programm] Drucker" in ORVENTIX.INI
// überprüfen." and selects the default printer. Returns the selection.
PrinterSelection applyPrinter(const std::vector<std::string>& installed, int index, const std::string& name,
                              Prompter& prompter);

}  // namespace orv
