#pragma once
// A plant's catalogue (XNAM32.BDV, XGRUP.BDV, JPARM32.BDV) as three semicolon
// files a plant engineer edits in a spreadsheet, and back. The way back checks
// everything with the code every client runs when it loads a catalogue, so a
// catalogue the server stores is one every client can open.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv {
class IniFile;
}

namespace orv::server {

// A refusal: names the file, the line and the field, in German.
struct CatalogueError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct CatalogueFiles {
    std::vector<std::uint8_t> xnam, xgrup, jparm;
};

// The three texts, Windows-1252 with CR LF: "parameter.csv", "gruppen.csv", "jahreszeilen.csv".
struct CatalogueTexts {
    std::string parameter, gruppen, jahreszeilen;
};

inline constexpr const char* kParameterCsv = "parameter.csv";
inline constexpr const char* kGruppenCsv = "gruppen.csv";
inline constexpr const char* kJahreszeilenCsv = "jahreszeilen.csv";

// Throws CatalogueError when a stored file cannot be read.
CatalogueTexts exportCatalogue(const CatalogueFiles& files);

// Reads the texts (Windows-1252 or UTF-8) and checks them all before anything is
// returned; `limits` is the plant's LIMITS.INI (formula settings of D/S/V).
CatalogueFiles importCatalogue(const CatalogueTexts& texts, const IniFile& limits);

// The journal indices a catalogue gives a parameter (1..249 without 181..189).
std::vector<int> journalIndices(const std::vector<std::uint8_t>& xnam);

}  // namespace orv::server
