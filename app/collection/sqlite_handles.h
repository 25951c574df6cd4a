#pragma once

// Owned SQLite handles: the connection and its prepared statements, each
// finished or closed when its holder goes, on every path.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vx {

struct SqliteCloser {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using SqliteDb = std::unique_ptr<sqlite3, SqliteCloser>;

// One prepared statement; binds count from 1 as SQLite's do.
class Statement {
  public:
    Statement() = default;
    Statement(sqlite3* db, std::string_view sql);

    explicit operator bool() const { return statement_ != nullptr; }

    Statement& bind(int index, std::string_view bytes);
    Statement& bind(int index, std::int64_t value);
    Statement& bind_null(int index);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // step() to the end: true when it ran to SQLITE_DONE.
    bool run();
    void reset();

    std::string text(int column) const;
    std::int64_t integer(int column) const;
    bool is_null(int column) const;

  private:
    struct Finisher {
        void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
    };
    std::unique_ptr<sqlite3_stmt, Finisher> statement_;
};

// Runs statements that return no rows; true when all ran.
bool execute(sqlite3* db, const char* sql);

}  // namespace vx
