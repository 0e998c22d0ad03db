#pragma once
// Thin RAII layer over SQLite: one connection, prepared statements, errors as
// exceptions (the callers turn them into German replies or messages).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orv::server {

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& o) noexcept;
    Statement& operator=(Statement&& o) noexcept;

    // Binding starts at 1, as in SQLite.
    Statement& bind(int i, std::int64_t v);
    Statement& bind(int i, double v);
    Statement& bind(int i, std::string_view v);
    Statement& bindBlob(int i, std::span<const std::uint8_t> v);

    // true = a row is available; false = done.
    bool step();
    // Runs to completion (statements without result rows).
    void run();
    void reset();

    std::int64_t int64(int col) const;
    double real(int col) const;
    std::string text(int col) const;
    std::vector<std::uint8_t> blob(int col) const;
    bool isNull(int col) const;
    bool prepared() const { return st_ != nullptr; }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
};

class Database {
public:
    // Opens (and with create, creates) the database file.
    Database(const std::string& path, bool create);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(std::string_view sql);
    Statement prepare(std::string_view sql) { return Statement(db_, sql); }
    sqlite3* handle() const { return db_; }
    // Rows changed by the last statement.
    int changes() const;

private:
    sqlite3* db_ = nullptr;
};

}  // namespace orv::server
