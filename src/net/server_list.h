#pragma once
// The list of data servers "SERVERS.BDV" (program directory): ten rows of
// eight TAB-separated fields, the checks of "In die Liste übernehmen" and the
// choices of "Verbinden". The dialog (net/ui) only shows what this decides.
#include <array>
#include <string>

#include "core/tablefile.h"

namespace orv {

class Prompter;

inline constexpr int kServerRows = 10;
inline constexpr int kServerFields = 8;
inline constexpr const char* kServerListFile = "SERVERS.BDV";
inline constexpr const char* kDefaultServerPort = "28160";

enum ServerField {
    kSrvSite = 0,       // "Standort"
    kSrvType = 1,       // "lokal" / "extern"
    kSrvDialEntry = 2,  // the dial-up connection's name, empty for "lokal"
    kSrvAddress = 3,
    kSrvPort = 4,
    kSrvUser = 5,       // "Anmelden als"
    kSrvPassword = 6,   // "Kennwort", plain text
    kSrvPhone = 7,      // "Telefon"
};

using ServerRow = std::array<std::string, kServerFields>;

class ServerList {
public:
    ServerList();
    // Missing file = empty list. Rows beyond ten and fields beyond eight are ignored.
    bool load(const std::string& path, Prompter* prompter = nullptr);
    // Ten lines of eight fields; the file is readable by its owner only (it
    // holds the dial-up password).
    bool save(const std::string& path, Prompter* prompter = nullptr) const;

    // row 0..9
    ServerRow row(int r) const;
    void setRow(int r, const ServerRow& values);
    void clearRow(int r);

private:
    TextTable table_;  // row 0 is the heading, rows 1..10 the list
};

// What the detail fields hold when "In die Liste übernehmen" is pressed.
struct ServerRowInput {
    ServerRow fields;           // password: the field's text
    bool passwordEdited = false;  // typed since the row was shown
};

struct ServerRowCheck {
    bool ok = false;
    std::string message;
    ServerRow row;  // the row to store, when ok
};

// The checks in order — site, "localhost" for "extern", address, port
// (empty = 28160; 1025..65535) — and the row to store: no dial-up entry for
// "lokal"; the stored password kept unless the field was edited.
ServerRowCheck checkServerRow(const ServerRowInput& in, const ServerRow& stored);

// The password field's text for a stored password: one "*" per character,
// " " when empty.
std::string maskedPassword(const std::string& password);

// The password to dial with: the stored one unless the field was edited.
std::string dialPassword(const ServerRowInput& in, const ServerRow& stored);

}  // namespace orv
