#pragma once
// What the administration commands of orventix-server share: argument parsing,
// refusals, plant and date arguments; and the command groups kept in their own
// files (plants, catalogue, backup).
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/args.h"
#include "store.h"

namespace orv::server::admin {

// A refusal with its German message; exit code 1.
struct AdminError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Wrong arguments; exit code 2 with the usage text.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Args = ParsedArgs;

// The arguments after in[from - 1]: `valued` options take a value ("--port 1" or
// "--port=1"), `flags` stand alone; anything else starting with "--" is a UsageError.
Args parseArgs(const std::vector<std::string>& in, std::size_t from, std::initializer_list<std::string_view> valued,
               std::initializer_list<std::string_view> flags);
std::int64_t todaySerial();
std::string dayText(std::int64_t day);
std::int64_t parseDay(const std::string& text);
int parseInt(const std::string& text, int lo, int hi, const std::string& what);
// "1" or "@_ANL1" -> "@_ANL1".
std::string plantId(const std::string& arg);
PlantInfo requirePlant(Store& s, const std::string& arg);
// The store of a command: the data directory's, or the database of "--db".
StoreLocation storeLocation(const Args& a, const std::string& dir);
// Opens it for a command; refuses one that is not set up or has a newer schema.
std::unique_ptr<Store> openStore(const Args& a, const std::string& dir);
// A libpq URI without a password in it (UsageError / AdminError otherwise).
void checkDatabaseUri(const std::string& uri);
// The lock a serving server holds on its data directory, for commands that
// must not run beside one: AdminError with `busy` when a server holds it.
class DirectoryLock {
public:
    DirectoryLock(const std::string& dir, const std::string& busy);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

private:
    int fd_ = -1;
};
std::string readWholeFile(const std::string& path);
std::vector<std::uint8_t> toBytes(std::string_view s);
// Characters of UTF-8 text.
std::size_t characterCount(std::string_view utf8);

// ---- plants (admin_plants.cpp)
std::string plantName(const std::string& arg);
std::string designCapacity(const Args& a, std::istream& in, std::ostream& out, std::ostream& err);
void createPlant(Store& s, int number, const std::string& name, bool pump, std::int64_t firstDay,
                 std::int64_t today, const std::string& ausbaugroesse);
int cmdPlant(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
int cmdFile(const std::vector<std::string>& args, std::ostream& out);

// ---- catalogue and backup (admin_catalogue.cpp)
int cmdCatalogue(const std::vector<std::string>& args, std::ostream& out);
int cmdBackup(const std::vector<std::string>& args, std::ostream& out);
int cmdRestore(const std::vector<std::string>& args, std::ostream& out);

// ---- online-data sources (admin_online.cpp)
int cmdOnline(const std::vector<std::string>& args, std::ostream& out);

// ---- moving a data directory's journals into PostgreSQL (admin_move.cpp)
int cmdMove(const std::vector<std::string>& args, std::ostream& out);

// ---- the change history of the days (admin_history.cpp)
int cmdHistory(const std::vector<std::string>& args, std::ostream& out);
// Writes the plant's history to a file (removal of a plant, export).
void writeHistoryFile(Store& s, std::string_view plant, const std::string& file);

}  // namespace orv::server::admin
