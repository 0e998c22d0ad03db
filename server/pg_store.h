#pragma once
// The central store: a PostgreSQL database through libpq, shared by any number
// of server processes and admin commands. Same semantics as the SQLite store:
// synchronous_commit on, so a commit has reached the disk (WAL) when it
// returns; transactions take one advisory lock first, so writers follow one
// another as in SQLite's BEGIN IMMEDIATE and reads inside see the latest commit.
//
// A lost connection is re-established at the next call; a call that finds it
// lost in the middle fails with StoreUnavailable, as do calls while the
// database cannot be reached. One object serves one thread at a time.
#include <chrono>
#include <string>
#include <unordered_map>

#include "store.h"

struct pg_conn;

namespace orv::server {

// libpq's last message of a connection on one line.
std::string libpqFault(pg_conn* c);

// The channel addEvent notifies with the new event's id (server/pg_listener.h).
inline constexpr const char* kEventChannel = "orventix_events";

class PostgresStore final : public Store {
public:
    // `uri`: a libpq connection URI without a password.
    explicit PostgresStore(const std::string& uri);
    ~PostgresStore() override;
    PostgresStore(const PostgresStore&) = delete;
    PostgresStore& operator=(const PostgresStore&) = delete;

    // Runs statements as they are (tests that make the database fail on purpose).
    void execute(std::string_view sql);
    // Tables of any schema but PostgreSQL's own: 0 for an empty database.
    std::int64_t tableCount();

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
    class Result;
    struct Param;
    Result run(std::string_view sql, std::initializer_list<Param> params);
    // The name of `sql` prepared on this connection (prepared on first use).
    const std::string& prepared(std::string_view sql, int params);
    // `prepare` false: parsed for this one call (statements built for one use).
    Result run(std::string_view sql, std::span<const Param> params, bool prepare = true);
    // Connects (again) when there is no working connection.
    void ensureConnected();
    bool closedWhileIdle();

    std::string uri_;
    pg_conn* conn_ = nullptr;
    bool inTransaction_ = false;
    // Statements prepared on conn_, by their text; gone with the connection.
    std::unordered_map<std::string, std::string> statements_;
    // The last failed connect: its message, and when to try again.
    std::string lastFault_;
    std::chrono::steady_clock::time_point retryAfter_;
};

}  // namespace orv::server
