#pragma once
// Monthly remarks: the files "B_" + month (2 digits) + year + plant + ".BDV",
// fetched with "RB" (the local copy is deleted first, so an old copy never
// passes for the server's) and stored with "WB"; the annual overview
// "B_" + year + ".BDV", built locally and never sent.
#include <optional>
#include <string>
#include <vector>

#include "journal/rtf.h"

namespace orv {

struct ModelEnv;
class PlantModel;
class MessageLog;

// The footer of printed remarks: "Klärwerk " + SERVER.INI Anlage/Klaerwerk and the sub-plant.
std::string remarksFooter(PlantModel& model);

std::string remarksFileName(int month, int year, const std::string& plant);
std::string annualRemarksFileName(int year);

inline constexpr const char* kRemarksReadError = "Netzwerkfehler ! Bemerkungen konnten nicht gelesen werden.";
inline constexpr const char* kRemarksSaveError = "Bemerkungen konnten nicht gespeichert werden !";
inline constexpr const char* kRemarksPrefix = "Bemerkungen für ";

enum class RemarksFetch { Found, None, NetworkError };

// "RB" for the month of `date` into the program directory. The network message
// is the caller's to show (the overview goes on with the next month).
RemarksFetch fetchRemarks(ModelEnv& env, const std::string& plant, int month, int year);

// The heading of a new month: "Bemerkungen für " + month name + " " + year,
// centred, blue, bold and underlined, then an empty normal line.
RtfDocument newMonthRemarks(int month, int year);

// Writes the monthly file and sends it with "WB". False (after the message
// "Bemerkungen konnten nicht gespeichert werden !") when the server did not take it.
bool saveMonthRemarks(ModelEnv& env, const std::string& plant, int month, int year, const RtfDocument& doc,
                      MessageLog& log);

struct RemarksMonth {
    int month = 0;
    RtfDocument doc;       // as it stands in the overview (heading without "Bemerkungen für ")
    RtfDocument original;  // as the file holds it
};

struct RemarksOverview {
    int year = 0;
    RtfDocument doc;                 // heading + every month found
    std::vector<RemarksMonth> months;
    std::vector<int> unread;         // months whose "RB" failed
};

// Fetches the twelve months (or only `onlyMonth`), joins them under the heading
// "Bemerkungen des Jahres " + year and removes "Bemerkungen für " from each
// month's heading line only. Network failures are shown and the next month is
// tried. The whole year is kept as the annual overview file "B_" + year + ".BDV".
RemarksOverview buildRemarksOverview(ModelEnv& env, const std::string& plant, int year, MessageLog& log,
                                     std::optional<int> onlyMonth = std::nullopt);

}  // namespace orv
