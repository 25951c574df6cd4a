/*
 * A failed prepare leaves an empty Statement: binds then do nothing and step reports
 * SQLITE_MISUSE, so callers can chain binds and check once, at step or run.
 */
#include "app/collection/sqlite_handles.h"

namespace vx {

Statement::Statement(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* prepared = nullptr;
    // sqlite3_prepare_v2 compiles only the first statement in sql; the tail is not asked for.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &prepared, nullptr) ==
        SQLITE_OK) {
        statement_.reset(prepared);
    }
}

Statement& Statement::bind(int index, std::string_view bytes) {
    if (statement_) {
        // SQLite keeps a text's bytes as given and compares them byte for byte.
        sqlite3_bind_text64(statement_.get(), index, bytes.empty() ? "" : bytes.data(),
                            bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (statement_) {
        sqlite3_bind_int64(statement_.get(), index, value);
    }
    return *this;
}

Statement& Statement::bind_null(int index) {
    if (statement_) {
        sqlite3_bind_null(statement_.get(), index);
    }
    return *this;
}

int Statement::step() {
    return statement_ ? sqlite3_step(statement_.get()) : SQLITE_MISUSE;
}

// Rows are stepped through and discarded; the reset clears the bindings so the statement can be
// bound and run again.
bool Statement::run() {
    int code = SQLITE_ROW;
    while (code == SQLITE_ROW) {
        code = step();
    }
    reset();
    return code == SQLITE_DONE;
}

void Statement::reset() {
    if (statement_) {
        sqlite3_reset(statement_.get());
        sqlite3_clear_bindings(statement_.get());
    }
}

std::string Statement::text(int column) const {
    // Reading the column as a blob gives its stored bytes with no text conversion; it is read only
    // after a step returned SQLITE_ROW.
    const void* bytes = sqlite3_column_blob(statement_.get(), column);
    const int size = sqlite3_column_bytes(statement_.get(), column);
    if (bytes == nullptr || size <= 0) {
        return {};
    }
    return std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(statement_.get(), column);
}

bool Statement::is_null(int column) const {
    return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

// Runs every semicolon-separated statement in sql, stopping at the first error.
bool execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace vx
