#include "platform/store/sqlite/SqliteStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sqlite3.h>
#include <stdio.h>

#include <bit>
#include <cctype>
#include <chrono>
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
constexpr int kBusyMillis = 4;
// Opening reads the file before the first frame; a reader is rarely kept waiting, and never long.
constexpr int kBusyMillisAtOpen = 1000;
// At the end of the game a little longer is fine.
constexpr int kBusyMillisAtClose = 1000;
// After a failed save, later saves wait in memory this long before the file is tried again.
constexpr auto kRetryAfterBusy = std::chrono::milliseconds(500);
constexpr auto kRetryAfterFailure = std::chrono::seconds(5);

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

// The index SQLite makes for the table's key: with the table, all a save file may hold.
constexpr const char* kKeyIndex = "sqlite_autoindex_prefs_1";

enum class Verdict { Ok, Damaged, Unusable };

struct Outcome {
    Verdict verdict = Verdict::Ok;
    std::string reason;
    bool busy = false;  // another program held the file
    int code = 0;       // SQLite's extended result code, when SQLite said no
    std::string call;   // what was asked of SQLite then
};

// The call and SQLite's exact code, for the log after the reason ("" when SQLite said nothing).
std::string sqliteDetail(int code, const std::string& call) {
    if (code == 0) return "";
    return " [SQLite result " + std::to_string(code) + " (" + sqlite3_errstr(code) + ") from " +
           call + "]";
}
std::string sqliteDetail(const Outcome& o) { return sqliteDetail(o.code, o.call); }

// What a failed call says about the file: damaged content is moved aside; anything else
// (permissions, I/O, locks, memory) leaves the file alone. `call` names what was asked.
Outcome failure(int rc, sqlite3* db, const std::string& call) {
    int primary = rc & 0xff;
    Verdict v = (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) ? Verdict::Damaged
                                                                        : Verdict::Unusable;
    // Every connection is opened with extended result codes: rc is the exact one.
    return {v, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc),
            primary == SQLITE_BUSY || primary == SQLITE_LOCKED, rc, call};
}

// A failure at the start that says nothing lasting about the file or its place: SQLite handed
// back an answer that the store's own small file cannot give (a string or blob too big, memory,
// misuse, a plain error or I/O error). Such an open is tried once more before the game gives
// up saving; the file is only read until an open works, so trying again risks nothing.
bool worthAnotherTry(const Outcome& o) {
    if (o.verdict != Verdict::Unusable || o.code == 0 || o.busy) return false;
    switch (o.code & 0xff) {
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_FULL:
        case SQLITE_NOLFS:
            return false;
        default:
            return true;
    }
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
        stepped_ = true;
        return sqlite3_step(stmt_);
    }
    // Which call gave the last error, for the log.
    std::string call(const std::string& what) const {
        return (stepped_ ? "sqlite3_step of " : "sqlite3_prepare_v2 of ") + what;
    }
    std::string text(int col) const {
        const unsigned char* p = sqlite3_column_text(stmt_, col);
        return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, col))
                 : std::string();
    }
    sqlite3_int64 integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    bool isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
    bool stepped_ = false;
};

// Runs a query that yields one row with one value (the pragmas below).
bool queryOne(sqlite3* db, const char* sql, std::string* textOut, sqlite3_int64* intOut,
              Outcome& out) {
    Statement s(db, sql);
    int rc = s.step();
    if (rc != SQLITE_ROW) {
        out = rc == SQLITE_DONE ? Outcome{Verdict::Damaged, std::string("no answer to ") + sql}
                                : failure(rc, db, s.call(sql));
        return false;
    }
    if (textOut) *textOut = s.text(0);
    if (intOut) *intOut = s.integer(0);
    return true;
}

// A save file is data, never code: it may hold the game's table, exactly as the game makes it,
// and the index of its key, and nothing else (no trigger, view, other index or table, and no
// table of the same name with other columns, constraints or defaults). Read before anything
// else touches the file, so nothing of a hostile schema ever runs. `empty`: no object at all.
Outcome checkSchema(sqlite3* db, bool& empty) {
    Statement s(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema");
    bool table = false, index = false, foreignTable = false, other = false;
    std::size_t objects = 0;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        ++objects;
        const std::string type = s.text(0), name = s.text(1), owner = s.text(2);
        if (type == "table" && name == "prefs" && owner == "prefs" && !s.isNull(3) && s.text(3) == kCreateTable)
            table = true;
        else if (type == "index" && name == kKeyIndex && owner == "prefs" && s.isNull(3))
            index = true;
        else if (name == "prefs")
            foreignTable = true;
        else
            other = true;
    }
    if (rc != SQLITE_DONE) return failure(rc, db, s.call("the read of the schema"));
    empty = objects == 0;
    if (empty) return {};
    // Object names come from the file: the reason names none of them (it reaches the terminal).
    if (foreignTable) return {Verdict::Damaged, "its table prefs is not the game's"};
    if (other) return {Verdict::Damaged, "it holds objects that are not the game's"};
    if (!table) return {Verdict::Damaged, "table prefs is missing"};
    if (!index) return {Verdict::Damaged, "the index of table prefs is missing"};
    return {};
}

// Reads the file without writing to it, so a damaged file is moved aside byte for byte.
Outcome checkFile(sqlite3* db, bool& fresh) {
    Outcome out;
    bool empty = false;
    if (out = checkSchema(db, empty); out.verdict != Verdict::Ok) return out;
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

    sqlite3_int64 version = 0;
    if (!queryOne(db, "PRAGMA user_version", nullptr, &version, out)) return out;
    if (version == 0 && empty) {
        fresh = true;
        return out;
    }
    if (version == 0) return {Verdict::Damaged, "it holds another program's tables"};
    if (version != kSchemaVersion)
        return {Verdict::Damaged, "schema version " + std::to_string(version) + ", expected " +
                                      std::to_string(kSchemaVersion)};
    if (empty) return {Verdict::Damaged, "table prefs is missing"};
    return out;
}

Outcome exec(sqlite3* db, const char* sql, const char* what = nullptr) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return {};
    Outcome out = failure(rc, db, std::string("sqlite3_exec of ") + (what ? what : sql));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);  // harmless when none is open
    return out;
}

// A file that another program holds at the start (a backup tool, the sqlite3 shell) is still the
// player's progress: it is opened and read, and what the game saves meanwhile waits in memory
// and follows with a later save, as during play (`busy` then tells). Only a fresh file, which
// has no table yet, waits for it a little.
Outcome prepareForWrites(sqlite3* db, const std::string& path, bool fresh, bool& busy) {
    Outcome out;
    busy = false;
    if (out = exec(db, "PRAGMA synchronous=FULL"); out.verdict != Verdict::Ok) return out;
    std::string mode;
    if (!queryOne(db, "PRAGMA journal_mode=WAL", &mode, nullptr, out)) {
        if (!out.busy || fresh) return out;
        busy = true;  // switching an old file to the log needs it alone; next time
        return {};
    }
    // Without WAL every set is still durable (rollback journal, full sync), only slower.
    if (mode != "wal")
        Log::warning("progress store " + path + " runs without a write-ahead log (journal mode " +
                     mode + ")");
    if (fresh) {
        std::string sql = std::string("BEGIN IMMEDIATE; ") + kCreateTable +
                          "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; COMMIT";
        return exec(db, sql.c_str(), "the making of table prefs");
    }
    // Rewriting the version is a write: a file or folder we cannot write shows up now, not at
    // the first save. It waits no longer than a save does.
    sqlite3_busy_timeout(db, kBusyMillis);
    out = exec(db, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
    if (out.busy) {
        busy = true;
        return {};
    }
    return out;
}

// What a save file may do to the connection that reads it: nothing. No trigger or view runs, no
// function of the schema has effects, and the file cannot rewrite its own schema.
void distrustSchema(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

// The name SQLite opens: the data folder as it really is (it may be reached through a link the
// player made) with the save's own name, which must not be a link; SQLite refuses a link in the
// name it is given.
std::string nameToOpen(const std::string& path) {
    std::error_code ec;
    fs::path p(path);
    fs::path dir = fs::canonical(p.has_parent_path() ? p.parent_path() : fs::path("."), ec);
    if (ec) return path.starts_with('/') ? path : "./" + path;
    return (dir / p.filename()).string();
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
    bool busy = false;  // opened while another program held the file
};

Opened tryOpen(const std::string& path) {
    Opened r;
    std::error_code ec;
    fs::file_status st = fs::symlink_status(path, ec);
    if (fs::is_symlink(st)) {
        r.outcome = {Verdict::Unusable, "it is a symbolic link"};
        return r;
    }
    if (fs::exists(st) && !fs::is_regular_file(st)) {
        r.outcome = {Verdict::Damaged, "it is not a regular file"};
        return r;
    }
    // An absolute name: SQLite reads names starting with "file:" as URIs, and a path is only
    // ever a path.
    std::string name = nameToOpen(path);
    int rc = sqlite3_open_v2(name.c_str(), &r.db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE |
                                 SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    if (rc != SQLITE_OK) {
        r.outcome = failure(rc, r.db, "sqlite3_open_v2");
        closeDb(r.db, true);
        r.db = nullptr;
        return r;
    }
    distrustSchema(r.db);
    sqlite3_busy_timeout(r.db, kBusyMillisAtOpen);

    bool fresh = false;
    r.outcome = checkFile(r.db, fresh);
    if (r.outcome.verdict == Verdict::Ok) r.outcome = prepareForWrites(r.db, path, fresh, r.busy);
    // Another program holding the write lock (a backup tool) must not freeze a frame: a save
    // that finds the file busy waits a few milliseconds, then waits in memory for a later try.
    sqlite3_busy_timeout(r.db, kBusyMillis);
    if (r.outcome.verdict == Verdict::Ok) {
        const char* getSql = "SELECT kind, value FROM prefs WHERE key = ?1";
        const char* setSql =
            "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
            "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
        const char* preparing = "sqlite3_prepare_v3 of the read";
        rc = sqlite3_prepare_v3(r.db, getSql, -1, SQLITE_PREPARE_PERSISTENT, &r.get, nullptr);
        if (rc == SQLITE_OK) {
            preparing = "sqlite3_prepare_v3 of the save";
            rc = sqlite3_prepare_v3(r.db, setSql, -1, SQLITE_PREPARE_PERSISTENT, &r.set, nullptr);
        }
        if (rc != SQLITE_OK) r.outcome = failure(rc, r.db, preparing);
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


// The value of a row, if it has one of the three forms the store writes.
std::optional<StoreValue> decode(sqlite3_stmt* row, int kindCol, int valueCol) {
    sqlite3_int64 kind = sqlite3_column_int64(row, kindCol);
    int type = sqlite3_column_type(row, valueCol);
    sqlite3_int64 number = sqlite3_column_int64(row, valueCol);
    if (kind == kInt && type == SQLITE_INTEGER && number >= INT32_MIN && number <= INT32_MAX)
        return static_cast<std::int32_t>(number);
    if (kind == kFloat && type == SQLITE_INTEGER && number >= 0 && number <= UINT32_MAX)
        return std::bit_cast<float>(static_cast<std::uint32_t>(number));
    if (kind == kString && type == SQLITE_TEXT) {
        const unsigned char* p = sqlite3_column_text(row, valueCol);
        int bytes = sqlite3_column_bytes(row, valueCol);
        return p ? std::string(reinterpret_cast<const char*>(p), bytes) : std::string();
    }
    return std::nullopt;
}

// A file of its own: not a link to one (a save never points the game elsewhere).
bool isFile(const std::string& path, std::error_code& ec) {
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

// Why the game may not write progress here, checked before SQLite opens anything (so a file
// that is only readable gets no journal files made beside it); empty when it may. The folder
// must take new files (the write-ahead log), the file and its log must be writable.
std::string whyUnwritable(const std::string& dir, const std::string& path) {
    auto accessible = [](const std::string& p, int mode) {
        return faccessat(AT_FDCWD, p.c_str(), mode, AT_EACCESS) == 0;
    };
    auto because = [](const std::string& what) {
        return what + (errno == EROFS ? " is on a read-only disk" : " is read-only");
    };
    if (!accessible(dir, W_OK | X_OK)) return because("the data folder " + dir);
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        return "the save file " + std::string(kFileName) + " cannot be opened (" + std::strerror(errno) + ")";
    }
    // A link, to a save elsewhere or to nothing yet, would have the game read and write a file
    // outside the data folder: it is used neither way.
    if (S_ISLNK(st.st_mode)) return "the save file " + std::string(kFileName) + " is a symbolic link";
    if (!S_ISREG(st.st_mode)) return {};  // not a store at all: moved aside like a damaged one
    if (!accessible(path, R_OK)) return "the save file " + std::string(kFileName) + " cannot be read";
    if (!accessible(path, W_OK)) return because("the save file " + std::string(kFileName));
    const std::string wal = path + "-wal";
    std::error_code ec;
    if (fs::exists(fs::symlink_status(wal, ec))) {
        if (!isFile(wal, ec)) return "the save file's log " + std::string(kFileName) + "-wal is not a file";
        if (!accessible(wal, R_OK | W_OK)) return because("the save file's log " + std::string(kFileName) + "-wal");
    }
    return {};
}

// A -shm that cannot be written (left by an earlier run on a read-only file) would keep the
// store read-only for good. It is only an index of the log, rebuilt on open, and no other copy
// of the game can be using it, so it goes.
void dropStaleIndex(const std::string& path) {
    const std::string shm = path + "-shm";
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(shm, ec))) return;
    if (isFile(shm, ec) && faccessat(AT_FDCWD, shm.c_str(), R_OK | W_OK, AT_EACCESS) == 0) return;
    if (fs::remove(shm, ec))
        Log::warning("progress store: removed " + shm + ", which could not be written");
}

std::string uriEscaped(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
            out += char(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

// Reads every value of a progress file without writing anything beside it. A file with a
// write-ahead log is read through a private copy of both (reading the log in place would need
// its index file made next to it); one without is opened as unchangeable.
bool readAll(const std::string& path, std::unordered_map<std::string, StoreValue>& values,
             std::string& error) {
    std::error_code ec;
    if (!isFile(path, ec)) {
        // A link is not followed (the reason says so already).
        error = fs::is_symlink(fs::symlink_status(path, ec)) ? "" : "it is not a file";
        return false;
    }
    const std::string wal = path + "-wal";
    std::string source = path;
    fs::path copyDir;
    if (isFile(wal, ec) && fs::file_size(wal, ec) > 0 && !ec) {
        std::string tmpl = (fs::temp_directory_path(ec) / "twirl-read-XXXXXX").string();
        if (mkdtemp(tmpl.data())) {
            copyDir = tmpl;
            source = (copyDir / kFileName).string();
            if (!fs::copy_file(path, source, ec) || !fs::copy_file(wal, source + "-wal", ec)) {
                fs::remove_all(copyDir, ec);
                copyDir.clear();
                source = path;
            }
        }
        if (copyDir.empty())
            Log::warning("progress store " + path + ": its write-ahead log cannot be read (no " +
                         "room for a copy); reading the file alone");
    }
    std::string name = copyDir.empty() ? "file:" + uriEscaped(nameToOpen(path)) + "?immutable=1"
                                       : "file:" + uriEscaped(nameToOpen(source));
    int flags = SQLITE_OPEN_URI | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOFOLLOW |
                (copyDir.empty() ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    bool ok = false;
    if (rc != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    } else {
        distrustSchema(db);
        bool fresh = false;
        Outcome checked = checkFile(db, fresh);
        if (checked.verdict == Verdict::Unusable && checked.reason == "the file is read-only")
            checked = {};  // expected here
        if (checked.verdict != Verdict::Ok) {
            error = checked.reason;
        } else if (fresh) {
            ok = true;
        } else {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &stmt, nullptr);
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                const unsigned char* k = sqlite3_column_text(stmt, 0);
                std::string key = k ? std::string(reinterpret_cast<const char*>(k),
                                                  sqlite3_column_bytes(stmt, 0))
                                    : std::string();
                if (auto v = decode(stmt, 1, 2)) values.insert_or_assign(key, *v);
            }
            ok = rc == SQLITE_DONE;
            if (!ok) error = sqlite3_errmsg(db);
            sqlite3_finalize(stmt);
        }
    }
    closeDb(db, true);
    if (!copyDir.empty()) fs::remove_all(copyDir, ec);
    return ok;
}

// Progress that cannot be saved: the player is told at once, and plays with what the file holds
// if it can be read, else from the start. `detail` (SQLite's code and call) is for the log only.
std::unique_ptr<StoreBackend> unsaved(const std::string& path, const std::string& why,
                                      const std::string& detail = "") {
    std::unordered_map<std::string, StoreValue> values;
    std::string error;
    std::error_code ec;
    bool exists = fs::exists(fs::symlink_status(path, ec));
    bool read = exists && readAll(path, values, error);
    std::string problem = exists && !read ? "Progress cannot be loaded or saved: " + why +
                                                (error.empty() || why.find(error) != std::string::npos
                                                     ? ""
                                                     : " (" + error + ")") +
                                                ". This game starts from the beginning."
                                          : "Progress cannot be saved: " + why +
                                                ". Changes last until the game ends.";
    Log::error("progress store " + path + ": " + why + (error.empty() ? "" : " (" + error + ")") +
               detail);
    auto store = std::make_unique<MemoryStore>(problem);
    for (auto& [k, v] : values) store->set(k, v);
    return store;
}

}  // namespace

SqliteStore::SqliteStore(sqlite3* db, std::string path, sqlite3_stmt* get, sqlite3_stmt* set)
    : db_(db), path_(std::move(path)), get_(get), set_(set) {}

SqliteStore::~SqliteStore() { close(); }

void SqliteStore::close() {
    if (!db_) return;
    if (!unsaved_.empty()) {
        sqlite3_busy_timeout(db_, kBusyMillisAtClose);
        retryAt_ = {};
        transaction([] {});
    }
    if (!unsaved_.empty())
        Log::errorForPlayer("progress store " + path_ + ": " + std::to_string(unsaved_.size()) +
                            " changes could not be saved before the end");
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

void SqliteStore::reportFailure(const std::string& what, const std::string& keys, bool lasting,
                                const std::string& detail) {
    std::string saving = keys.empty() ? "" : " saving " + keys;
    if (!lasting) {
        if (!busyReported_)
            Log::warning("progress store " + path_ + " " + what + saving +
                         "; the change waits in memory and is saved at the next chance" + detail);
        busyReported_ = true;
        return;
    }
    if (failureReported_) return;
    failureReported_ = true;
    // The details for the log; the player's line follows as the error.
    Log::warning("progress store " + path_ + " " + what + saving +
                 "; changes wait in memory and are tried again" + detail);
    reportProblem("Progress cannot be saved: the save file " + std::string(kFileName) + " " + what +
                  ". The game tries again.");
}

std::optional<StoreValue> SqliteStore::get(const std::string& key) {
    if (auto it = inTransaction_.find(key); it != inTransaction_.end()) return it->second;
    if (auto it = unsaved_.find(key); it != unsaved_.end()) return it->second;
    if (!db_) return std::nullopt;
    int rc = sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const char* call = "sqlite3_bind_text of the key";
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(get_);
        call = "sqlite3_step of the read";
    }
    std::optional<StoreValue> result;
    bool readable = true;
    if (rc == SQLITE_ROW) {
        result = decode(get_, 0, 1);
        readable = result.has_value();
    } else if (rc != SQLITE_DONE) {
        Log::error("progress store " + path_ + " could not read \"" + key + "\" (" +
                   sqlite3_errmsg(db_) + ")" + sqliteDetail(rc, call));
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

void SqliteStore::noteFailure(int rc, std::string call) {
    failedCode_ = rc;
    failedCall_ = std::move(call);
    failureText_ = db_ && (sqlite3_errcode(db_) & 0xff) == (rc & 0xff) ? sqlite3_errmsg(db_)
                                                                        : sqlite3_errstr(rc);
}

bool SqliteStore::writeRow(const std::string& key, const StoreValue& value) {
    // A value SQLite does not take (one too long for it) never leaves the row saved without it:
    // the save fails with SQLite's reason.
    int rc = SQLITE_OK;
    const char* refused = "";
    auto bind = [&](int result, const char* call) {
        if (rc != SQLITE_OK || result == SQLITE_OK) return;
        rc = result;
        refused = call;
    };
    bind(sqlite3_bind_text(set_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC),
         "sqlite3_bind_text of the key");
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        bind(sqlite3_bind_int(set_, 2, kInt), "sqlite3_bind_int of the kind");
        bind(sqlite3_bind_int64(set_, 3, *i), "sqlite3_bind_int64 of the value");
    } else if (const auto* f = std::get_if<float>(&value)) {
        bind(sqlite3_bind_int(set_, 2, kFloat), "sqlite3_bind_int of the kind");
        bind(sqlite3_bind_int64(set_, 3, std::bit_cast<std::uint32_t>(*f)),
             "sqlite3_bind_int64 of the value");
    } else {
        const std::string& s = std::get<std::string>(value);
        bind(sqlite3_bind_int(set_, 2, kString), "sqlite3_bind_int of the kind");
        bind(sqlite3_bind_text(set_, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC),
             "sqlite3_bind_text of the value");
    }
    const std::string of = " for \"" + key + "\"";
    if (rc != SQLITE_OK)
        noteFailure(rc, refused + of);
    else if ((rc = sqlite3_step(set_)) != SQLITE_DONE)
        noteFailure(rc, "sqlite3_step of the save" + of);
    sqlite3_reset(set_);
    sqlite3_clear_bindings(set_);
    return rc == SQLITE_DONE;
}

void SqliteStore::set(const std::string& key, const StoreValue& value) {
    transaction([&] {
        inTransaction_.insert_or_assign(key, value);
        if (writing_ && !writeRow(key, value)) writing_ = false;
    });
}

bool SqliteStore::has(const std::string& key) { return get(key).has_value(); }

bool SqliteStore::saved(const std::string& key) {
    return db_ && depth_ == 0 && !unsaved_.count(key);
}

void SqliteStore::retryWaiting() {
    if (unsaved_.empty() || !db_ || depth_ > 0 || std::chrono::steady_clock::now() < retryAt_) return;
    transaction([] {});
}

void SqliteStore::transaction(const std::function<void()>& body) {
    if (depth_++ == 0) begin();
    body();
    if (--depth_ == 0) end();
}

// Every save is one transaction that also carries what is still waiting from earlier saves, so
// the waiting values reach the file together, in one piece.
void SqliteStore::begin() {
    writing_ = false;
    failedCode_ = SQLITE_OK;
    if (!db_ || std::chrono::steady_clock::now() < retryAt_) return;
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        noteFailure(sqlite3_extended_errcode(db_), "sqlite3_exec of BEGIN IMMEDIATE");
        return;
    }
    writing_ = true;
    for (auto& [key, value] : unsaved_)
        if (!writeRow(key, value)) {
            writing_ = false;
            break;
        }
}

void SqliteStore::end() {
    bool committed = false;
    if (writing_) {
        if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
            committed = true;
        } else {
            noteFailure(sqlite3_extended_errcode(db_), "sqlite3_exec of COMMIT");
        }
    }
    if (db_ && sqlite3_get_autocommit(db_) == 0)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    writing_ = false;
    if (committed) {
        unsaved_.clear();
        inTransaction_.clear();
        busyReported_ = false;
        if (failureReported_) {
            failureReported_ = false;
            Log::info("progress store " + path_ + " is saved again");
            problemSolved();
        }
        StoreBackend::committed();
        return;
    }
    bool hadChanges = !inTransaction_.empty();
    std::string keys;
    for (auto& [key, value] : inTransaction_) {
        keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
        unsaved_.insert_or_assign(key, std::move(value));
    }
    inTransaction_.clear();
    if (!db_) {
        if (hadChanges) Log::warning("progress store " + path_ + " is closed; a change came after the end");
        return;
    }
    if (failedCode_ == SQLITE_OK) return;  // waiting for the next try
    int primary = failedCode_ & 0xff;
    bool busy = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    retryAt_ = std::chrono::steady_clock::now() +
               (busy ? std::chrono::duration_cast<std::chrono::steady_clock::duration>(kRetryAfterBusy)
                     : std::chrono::duration_cast<std::chrono::steady_clock::duration>(kRetryAfterFailure));
    reportFailure(busy ? "is busy (another program holds it)"
                       : "cannot be written (" + failureText_ + ")",
                  keys, !busy, sqliteDetail(failedCode_, failedCall_));
}

std::unique_ptr<StoreBackend> openProgressStore(const std::string& dataDir) {
    const std::string dir = dataDir.empty() ? std::string(".") : dataDir;
    const std::string path = (fs::path(dir) / kFileName).string();
    try {
        std::error_code created, probed;
        fs::create_directories(dir, created);
        if (!fs::is_directory(dir, probed)) {
            std::string problem = "Progress cannot be saved: the data folder " + dir +
                                  " cannot be made (" +
                                  (created ? created.message() : std::string("not a folder")) +
                                  "). Changes last until the game ends.";
            return std::make_unique<MemoryStore>(problem);
        }

        std::string why = whyUnwritable(dir, path);
        if (!why.empty()) return unsaved(path, why);
        dropStaleIndex(path);

        Opened first = tryOpen(path);
        if (worthAnotherTry(first.outcome)) {
            Log::warning("progress store " + path + " did not open (" + first.outcome.reason + ")" +
                         sqliteDetail(first.outcome) + "; trying once more");
            first = tryOpen(path);
        }
        if (first.outcome.verdict == Verdict::Ok) {
            if (first.busy)
                Log::warning("progress store " + path +
                             " is busy at the start (another program holds it); its values are "
                             "read, and changes wait in memory until it is free");
            return std::unique_ptr<StoreBackend>(
                new SqliteStore(first.db, path, first.get, first.set));
        }
        if (first.outcome.verdict == Verdict::Unusable)
            return unsaved(path, "the save file " + std::string(kFileName) + " cannot be written (" +
                                     first.outcome.reason + ")", sqliteDetail(first.outcome));

        std::string error;
        std::string aside = moveAside(path, error);
        if (aside.empty())
            return unsaved(path, "the save file " + std::string(kFileName) + " is damaged (" + first.outcome.reason +
                                     ") and cannot be moved aside (" + error + ")");
        Opened fresh = tryOpen(path);
        if (fresh.outcome.verdict != Verdict::Ok)
            return unsaved(path, "the save file " + std::string(kFileName) + " was damaged and was moved aside to " +
                                     aside + ", but a fresh one cannot be started (" +
                                     fresh.outcome.reason + ")", sqliteDetail(fresh.outcome));
        Log::errorForPlayer("progress store " + path + " is unreadable (" + first.outcome.reason +
                   "); moved it aside to " + aside + " and started fresh" + sqliteDetail(first.outcome));
        return std::unique_ptr<StoreBackend>(new SqliteStore(fresh.db, path, fresh.get, fresh.set));
    } catch (const std::exception& e) {
        std::string problem = std::string("Progress cannot be saved: ") + e.what() +
                              ". Changes last until the game ends.";
        return std::make_unique<MemoryStore>(problem);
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
