#include "platform/store/sqlite/SqliteStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/Log.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSchemaVersion = 1;
constexpr const char* kFileName = "progress.db";

// The kind column. Floats are kept as their 32-bit pattern in an integer: SQLite's REAL is a
// double and it stores NaN as NULL, so only the bits round-trip every float exactly.
enum Kind : int { kInt = 0, kFloat = 1, kString = 2 };

constexpr const char* kCreateTable =
    "CREATE TABLE prefs("
    "key TEXT PRIMARY KEY NOT NULL, "
    "kind INTEGER NOT NULL, "
    "value ANY NOT NULL, "
    "CHECK ((kind = 0 AND typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647)"
    " OR (kind = 1 AND typeof(value) = 'integer' AND value BETWEEN 0 AND 4294967295)"
    " OR (kind = 2 AND typeof(value) = 'text'))"
    ") STRICT";

struct Column {
    const char* name;
    const char* type;
    int notNull;
    int pk;
};
constexpr Column kColumns[] = {
    {"key", "TEXT", 1, 1}, {"kind", "INTEGER", 1, 0}, {"value", "ANY", 1, 0}};

enum class Verdict { Ok, Damaged, Unusable };

struct Outcome {
    Verdict verdict = Verdict::Ok;
    std::string reason;
};

// What a failed call says about the file: damaged content is moved aside; anything else
// (permissions, I/O, locks, memory) leaves the file alone.
Outcome failure(int rc, sqlite3* db) {
    int primary = rc & 0xff;
    Verdict v = (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) ? Verdict::Damaged
                                                                        : Verdict::Unusable;
    return {v, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
}

class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() {
        if (rc_ != SQLITE_OK) return rc_;
        return sqlite3_step(stmt_);
    }
    std::string text(int col) const {
        const unsigned char* p = sqlite3_column_text(stmt_, col);
        return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, col))
                 : std::string();
    }
    sqlite3_int64 integer(int col) const { return sqlite3_column_int64(stmt_, col); }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
};

// Runs a query that yields one row with one value (the pragmas below).
bool queryOne(sqlite3* db, const char* sql, std::string* textOut, sqlite3_int64* intOut,
              Outcome& out) {
    Statement s(db, sql);
    int rc = s.step();
    if (rc != SQLITE_ROW) {
        out = rc == SQLITE_DONE ? Outcome{Verdict::Damaged, std::string("no answer to ") + sql}
                                : failure(rc, db);
        return false;
    }
    if (textOut) *textOut = s.text(0);
    if (intOut) *intOut = s.integer(0);
    return true;
}

// Reads the file without writing to it, so a damaged file is moved aside byte for byte.
Outcome checkFile(sqlite3* db, bool& fresh) {
    Outcome out;
    std::string integrity;
    if (!queryOne(db, "PRAGMA integrity_check(1)", &integrity, nullptr, out)) return out;
    if (sqlite3_db_readonly(db, "main") == 1) return {Verdict::Unusable, "the file is read-only"};
    if (integrity != "ok") {
        // The first finding, on the one line the log gets.
        const std::string header = "*** in database main ***";
        if (integrity.starts_with(header)) integrity.erase(0, header.size());
        for (char& c : integrity)
            if (c == '\n' || c == '\r') c = ' ';
        integrity.erase(0, integrity.find_first_not_of(' '));
        return {Verdict::Damaged, "integrity check failed: " + integrity};
    }

    sqlite3_int64 version = 0, objects = 0;
    if (!queryOne(db, "PRAGMA user_version", nullptr, &version, out)) return out;
    if (!queryOne(db,
                  "SELECT count(*) FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                  nullptr, &objects, out))
        return out;
    if (version == 0 && objects == 0) {
        fresh = true;
        return out;
    }
    if (version == 0) return {Verdict::Damaged, "it holds another program's tables"};
    if (version != kSchemaVersion)
        return {Verdict::Damaged, "schema version " + std::to_string(version) + ", expected " +
                                      std::to_string(kSchemaVersion)};

    Statement cols(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info('prefs')");
    std::size_t n = 0;
    bool match = true;
    int rc;
    while ((rc = cols.step()) == SQLITE_ROW) {
        if (n < std::size(kColumns)) {
            const Column& c = kColumns[n];
            match = match && cols.text(0) == c.name && cols.text(1) == c.type &&
                    cols.integer(2) == c.notNull && cols.integer(3) == c.pk;
        }
        ++n;
    }
    if (rc != SQLITE_DONE) return failure(rc, db);
    if (n == 0) return {Verdict::Damaged, "table prefs is missing"};
    if (!match || n != std::size(kColumns))
        return {Verdict::Damaged, "table prefs has unexpected columns"};
    return out;
}

Outcome exec(sqlite3* db, const char* sql) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return {};
    Outcome out = failure(rc, db);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);  // harmless when none is open
    return out;
}

Outcome prepareForWrites(sqlite3* db, const std::string& path, bool fresh) {
    Outcome out;
    std::string mode;
    if (!queryOne(db, "PRAGMA journal_mode=WAL", &mode, nullptr, out)) return out;
    // Without WAL every set is still durable (rollback journal, full sync), only slower.
    if (mode != "wal")
        Log::warning("progress store " + path + " runs without a write-ahead log (journal mode " +
                     mode + ")");
    if (out = exec(db, "PRAGMA synchronous=FULL"); out.verdict != Verdict::Ok) return out;
    if (fresh) {
        std::string sql = std::string("BEGIN IMMEDIATE; ") + kCreateTable +
                          "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; COMMIT";
        return exec(db, sql.c_str());
    }
    // Rewriting the version is a write: a file or folder we cannot write shows up now, not at
    // the first save.
    return exec(db, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
}

void closeDb(sqlite3* db, bool keepFileAsIs) {
    if (!db) return;
    // A file about to be moved aside must not be rewritten by a checkpoint on close.
    if (keepFileAsIs) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(db);
}

struct Opened {
    sqlite3* db = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* set = nullptr;
    Outcome outcome;
};

Opened tryOpen(const std::string& path) {
    Opened r;
    std::error_code ec;
    if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) {
        r.outcome = {Verdict::Damaged, "it is not a regular file"};
        return r;
    }
    // SQLite reads names starting with "file:" as URIs; a path is only ever a path.
    std::string name = path.starts_with('/') ? path : "./" + path;
    int rc = sqlite3_open_v2(name.c_str(), &r.db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE,
                             nullptr);
    if (rc != SQLITE_OK) {
        r.outcome = failure(rc, r.db);
        closeDb(r.db, true);
        r.db = nullptr;
        return r;
    }
    sqlite3_busy_timeout(r.db, 2000);  // a second copy of the game briefly holding the lock

    bool fresh = false;
    r.outcome = checkFile(r.db, fresh);
    if (r.outcome.verdict == Verdict::Ok) r.outcome = prepareForWrites(r.db, path, fresh);
    if (r.outcome.verdict == Verdict::Ok) {
        const char* getSql = "SELECT kind, value FROM prefs WHERE key = ?1";
        const char* setSql =
            "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
            "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
        rc = sqlite3_prepare_v3(r.db, getSql, -1, SQLITE_PREPARE_PERSISTENT, &r.get, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v3(r.db, setSql, -1, SQLITE_PREPARE_PERSISTENT, &r.set, nullptr);
        if (rc != SQLITE_OK) r.outcome = failure(rc, r.db);
    }
    if (r.outcome.verdict != Verdict::Ok) {
        sqlite3_finalize(r.get);
        sqlite3_finalize(r.set);
        r.get = r.set = nullptr;
        closeDb(r.db, r.outcome.verdict == Verdict::Damaged);
        r.db = nullptr;
    }
    return r;
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
    return buf;
}

// Renames without ever replacing an existing file; false with errno set otherwise.
bool renameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without RENAME_NOREPLACE: check, then rename.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to, ec))) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// Moves a damaged file (and its journal files) aside; returns the new name, or empty with a
// reason. A stale -wal must not stay next to the fresh file: SQLite would replay it into it.
std::string moveAside(const std::string& path, std::string& error) {
    std::string base = path + ".corrupt-" + utcStamp();
    std::string aside;
    for (int n = 1; n < 1000 && aside.empty(); ++n) {
        std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
        if (renameNoReplace(path, candidate))
            aside = candidate;
        else if (errno != EEXIST) {
            error = std::strerror(errno);
            return {};
        }
    }
    if (aside.empty()) {
        error = "too many earlier copies";
        return {};
    }
    for (const char* suffix : {"-wal", "-journal", "-shm"}) {
        std::string sibling = path + suffix;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(sibling, ec))) continue;
        // The shared-memory index is rebuilt from the log; the logs go with the file.
        if (std::strcmp(suffix, "-shm") != 0 && renameNoReplace(sibling, aside + suffix)) continue;
        if (!fs::remove(sibling, ec) || ec) {
            error = "cannot remove " + sibling + ": " + ec.message();
            return {};
        }
    }
    return aside;
}

std::unique_ptr<StoreBackend> inMemory(const std::string& dir, const std::string& reason) {
    Log::errorForPlayer("progress store folder " + dir + " cannot be written (" + reason +
               "); progress is kept in memory for this run only");
    return std::make_unique<MemoryStore>();
}

}  // namespace

SqliteStore::SqliteStore(sqlite3* db, std::string path, sqlite3_stmt* get, sqlite3_stmt* set)
    : db_(db), path_(std::move(path)), get_(get), set_(set) {}

SqliteStore::~SqliteStore() { close(); }

void SqliteStore::close() {
    if (!db_) return;
    std::vector<std::pair<std::string, StoreValue>> waiting(unsaved_.begin(), unsaved_.end());
    for (auto& [key, value] : waiting) set(key, value);
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK)
        Log::warning("progress store " + path_ + ": the write-ahead log could not be folded in (" +
                     sqlite3_errmsg(db_) + "); keep progress.db-wal with progress.db");
    sqlite3_finalize(get_);
    sqlite3_finalize(set_);
    get_ = set_ = nullptr;
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SqliteStore::reportFailure(const std::string& what) {
    if (failureReported_) return;
    failureReported_ = true;
    Log::errorForPlayer("progress store " + path_ + " " + what +
               "; changes that cannot be saved are kept in memory for this run only");
}

std::optional<StoreValue> SqliteStore::get(const std::string& key) {
    if (auto it = unsaved_.find(key); it != unsaved_.end()) return it->second;
    if (!db_) return std::nullopt;
    sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    std::optional<StoreValue> result;
    bool readable = true;
    int rc = sqlite3_step(get_);
    if (rc == SQLITE_ROW) {
        sqlite3_int64 kind = sqlite3_column_int64(get_, 0);
        bool isInteger = sqlite3_column_type(get_, 1) == SQLITE_INTEGER;
        sqlite3_int64 number = sqlite3_column_int64(get_, 1);
        if (kind == kInt && isInteger && number >= INT32_MIN && number <= INT32_MAX) {
            result = static_cast<std::int32_t>(number);
        } else if (kind == kFloat && isInteger && number >= 0 && number <= UINT32_MAX) {
            result = std::bit_cast<float>(static_cast<std::uint32_t>(number));
        } else if (kind == kString && sqlite3_column_type(get_, 1) == SQLITE_TEXT) {
            const unsigned char* p = sqlite3_column_text(get_, 1);
            int bytes = sqlite3_column_bytes(get_, 1);
            result = p ? std::string(reinterpret_cast<const char*>(p), bytes) : std::string();
        } else {
            readable = false;
        }
    } else if (rc != SQLITE_DONE) {
        reportFailure("could not read \"" + key + "\" (" + sqlite3_errmsg(db_) + ")");
    }
    sqlite3_reset(get_);
    sqlite3_clear_bindings(get_);
    if (!readable && !badValueReported_) {
        badValueReported_ = true;
        Log::warning("progress store " + path_ + " holds a value of unknown form for \"" + key +
                     "\"; it reads as absent");
    }
    return result;
}

void SqliteStore::set(const std::string& key, const StoreValue& value) {
    if (!db_) {
        unsaved_.insert_or_assign(key, value);
        reportFailure("is closed; \"" + key + "\" came after the end of the game");
        return;
    }
    sqlite3_bind_text(set_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        sqlite3_bind_int(set_, 2, kInt);
        sqlite3_bind_int64(set_, 3, *i);
    } else if (const auto* f = std::get_if<float>(&value)) {
        sqlite3_bind_int(set_, 2, kFloat);
        sqlite3_bind_int64(set_, 3, std::bit_cast<std::uint32_t>(*f));
    } else {
        const std::string& s = std::get<std::string>(value);
        sqlite3_bind_int(set_, 2, kString);
        sqlite3_bind_text(set_, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    }
    int rc = sqlite3_step(set_);
    std::string message = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db_);
    sqlite3_reset(set_);
    sqlite3_clear_bindings(set_);
    if (rc == SQLITE_DONE) {
        unsaved_.erase(key);
    } else {
        unsaved_.insert_or_assign(key, value);
        reportFailure("could not save \"" + key + "\" (" + message + ")");
    }
}

bool SqliteStore::has(const std::string& key) { return get(key).has_value(); }

std::unique_ptr<StoreBackend> openProgressStore(const std::string& dataDir) {
    const std::string dir = dataDir.empty() ? std::string(".") : dataDir;
    try {
        std::error_code created, probed;
        fs::create_directories(dir, created);
        if (!fs::is_directory(dir, probed))
            return inMemory(dir, created ? created.message() : "not a folder");
        const std::string path = (fs::path(dir) / kFileName).string();

        Opened first = tryOpen(path);
        if (first.outcome.verdict == Verdict::Ok)
            return std::unique_ptr<StoreBackend>(
                new SqliteStore(first.db, path, first.get, first.set));
        if (first.outcome.verdict == Verdict::Unusable)
            return inMemory(dir, kFileName + std::string(": ") + first.outcome.reason);

        std::string error;
        std::string aside = moveAside(path, error);
        if (aside.empty())
            return inMemory(dir, kFileName + std::string(" is unreadable (") +
                                     first.outcome.reason + ") and cannot be moved aside (" +
                                     error + ")");
        Opened fresh = tryOpen(path);
        if (fresh.outcome.verdict != Verdict::Ok)
            return inMemory(dir,
                            kFileName + std::string(" was unreadable (") + first.outcome.reason +
                                ") and was moved aside to " + aside +
                                ", but a fresh one cannot be started: " + fresh.outcome.reason);
        Log::errorForPlayer("progress store " + path + " is unreadable (" + first.outcome.reason +
                   "); moved it aside to " + aside + " and started fresh");
        return std::unique_ptr<StoreBackend>(new SqliteStore(fresh.db, path, fresh.get, fresh.set));
    } catch (const std::exception& e) {
        return inMemory(dir, e.what());
    }
}

std::string defaultDataDir() {
    // Relative values of XDG_DATA_HOME are invalid by its own rules and are ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "twirl").string();
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return (fs::path(home) / ".local/share/twirl").string();
    return "./twirl-data";
}
