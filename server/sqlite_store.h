#pragma once
// The embedded store: one SQLite database "orventix.db" in the data directory.
// WAL with synchronous=FULL, so a committed change survives a kill of the
// process right after the commit returns; transactions are BEGIN IMMEDIATE
// (one writer at a time across processes, reads inside see the latest commit).
#include <memory>
#include <string>

#include "sqlite_db.h"
#include "store.h"

namespace orv::server {

inline constexpr const char* kDatabaseFile = "orventix.db";

class SqliteStore final : public Store {
public:
    // The path of the database inside a data directory.
    static std::string databasePath(const std::string& dir);

    // Opens the database of a directory; with create, makes the file.
    SqliteStore(const std::string& dir, bool create);

    // The engine itself, for tests that make it fail on purpose.
    Database& database() { return *db_; }

    void begin() override;
    void commit() override;
    void rollback() override;

    std::optional<PlantInfo> plant(std::string_view id) override;
    std::vector<PlantInfo> plants() override;
    void putPlant(const PlantInfo& p) override;
    void removePlant(std::string_view id) override;
    void setRange(std::string_view id, std::int64_t firstDay, std::int64_t lastDay) override;
    bool extendRangeTo(std::string_view id, std::int64_t day) override;

    std::optional<Bytes> file(std::string_view scope, std::string_view name) override;
    void putFile(std::string_view scope, std::string_view name, std::span<const std::uint8_t> data) override;
    FileUsage fileUsage(std::string_view scope) override;

    std::optional<Bytes> day(std::string_view plant, std::int64_t day) override;
    void putDay(std::string_view plant, std::int64_t day, std::span<const std::uint8_t> data) override;
    std::vector<std::pair<std::int64_t, Bytes>> days(std::string_view plant, std::int64_t from,
                                                     std::int64_t to) override;
    void forEachDay(const DayVisitor& visit) override;

    ChainHead lockChain(std::string_view plant) override;
    std::optional<ChainHead> chainHead(std::string_view plant) override;
    std::vector<std::pair<std::string, ChainHead>> chainHeads() override;
    void putHistory(std::string_view plant, std::span<const HistoryRow> rows) override;
    void putChainHead(std::string_view plant, const ChainHead& head) override;
    std::vector<HistoryRow> history(std::string_view plant, std::int64_t fromDay, std::int64_t toDay,
                                    std::optional<int> index) override;
    void forEachHistory(std::string_view plant, const HistoryVisitor& visit) override;
    std::int64_t removeHistoryBefore(std::string_view plant, std::int64_t seq) override;

    std::optional<Bytes> result(std::string_view plant, ResultKind kind, std::int64_t period) override;
    void putResult(std::string_view plant, ResultKind kind, std::int64_t period,
                   std::span<const std::uint8_t> data) override;

    std::optional<UserInfo> user(std::string_view name) override;
    std::vector<UserInfo> users() override;
    void putUser(const UserInfo& u) override;
    bool removeUser(std::string_view name) override;

    std::int64_t addEvent(std::string_view kind, std::string_view text) override;
    std::vector<ServerEvent> eventsAfter(std::int64_t id) override;
    std::int64_t lastEventId() override;
    std::int64_t dataVersion() override;

    std::vector<OnlineSource> onlineSources() override;
    void putOnlineSource(const OnlineSource& src) override;
    void removeOnlineSource(std::string_view plant, std::string_view kind) override;
    std::vector<OnlineFileState> onlineFiles(std::string_view plant, std::string_view kind) override;
    void putOnlineFile(std::string_view plant, std::string_view kind, const OnlineFileState& f) override;
    std::vector<OnlineProblem> onlineProblems(std::string_view plant, std::string_view kind) override;
    void putOnlineProblems(std::string_view plant, std::string_view kind, std::string_view file,
                           std::span<const OnlineProblem> rows) override;
    std::optional<Bytes> onlineDay(std::string_view plant, std::string_view kind, std::int64_t day) override;
    void putOnlineDay(std::string_view plant, std::string_view kind, std::int64_t day,
                      std::span<const std::uint8_t> data) override;

    std::optional<std::string> meta(std::string_view key) override;
    void putMeta(std::string_view key, std::string_view value) override;

    void forEachFile(const FileVisitor& visit) override;
    void forEachResult(const ResultVisitor& visit) override;
    std::vector<std::pair<std::string, std::string>> allMeta() override;
    void putEvent(const ServerEvent& e) override;

    std::span<const std::string_view> migrations() const override;
    void runMigration(std::string_view statements) override;

    void backupTo(const std::string& file) override;

private:
    // The statements of the hot paths, prepared once the tables exist.
    void prepareStatements();

    std::unique_ptr<Database> db_;
    Statement getDay_, putDay_, getFile_, getPlant_, getHead_, putHead_, putHistory_;
};

// Copies a backup file made by backupTo into a new, empty data directory after
// checking it (integrity, an ORVENTIX schema). DbError with a German text.
void restoreSqliteBackup(const std::string& file, const std::string& dir);

}  // namespace orv::server
