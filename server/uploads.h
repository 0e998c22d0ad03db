#pragma once
// Which files a client may upload with "WX" / "WB", and what the upload needs.
// One table: a name the client has a reason to write is allowed under the
// rights entry of the function that writes it; every other name is refused,
// so a logged-in user cannot replace a plant's catalogue, the rights table or
// the server settings.
#include <optional>
#include <string>
#include <string_view>

namespace orv::server {

// File names the server settings (SERVER.INI [Dateien]) give to some uploads.
struct ConfiguredNames {
    std::string internalVariables = "ORVENTIX_VARIABLE.BDV";  // InterneVariable
    std::string selfMonitoringBase = "EigUebOnline";          // Eigenüberwachung (+ year + ".TXT")
    std::string selfMonitoringBinding = "EIGENUEB_BINDUNG.BDV";  // Eigenbindung
};
// Reads [Dateien] of SERVER.INI (its bytes, Windows-1252); defaults where absent.
ConfiguredNames configuredNames(std::string_view serverIni);

struct UploadPermit {
    // 0: a login suffices; otherwise the rights entry checked against RECHTE.BDV.
    int entry = 0;
    // The name of a saved selection ("NAME.CxP" / "NAME.CxG"): the list file
    // "CxP.TXT" / "CxG.TXT" gains NAME in the same write.
    std::optional<std::string> selectionList;
};

struct UploadRefusal {
    std::string text;  // German, fits the 40 characters of the reply's name field
};

// command "WX" or "WB"; scope "@_ANL0" or the frame's plant; name as received (UTF-8).
// Either what the upload needs, or why it is refused.
struct UploadDecision {
    std::optional<UploadPermit> permit;
    UploadRefusal refusal;
};
UploadDecision classifyUpload(std::string_view command, std::string_view scope, std::string_view name,
                              const ConfiguredNames& names);

}  // namespace orv::server
