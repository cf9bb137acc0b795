// The SQLite progress store: exact typed round-trips, durability across a kill, and what happens
// with damaged files, unwritable folders and failing writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>
#include <chrono>
#include <thread>

#include "platform/Log.h"
#include "platform/Store.h"
#include "platform/store/sqlite/SqliteStore.h"

namespace fs = std::filesystem;

namespace {

class TempDir {
  public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "twirl-store-XXXXXX").string();
        char* made = mkdtemp(tmpl.data());
        if (!made) throw std::runtime_error("mkdtemp failed");
        path_ = made;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> errorLines() {
    std::vector<std::string> out;
    for (const LogLine& line : Log::take())
        if (line.level == LogLevel::Error) out.push_back(line.text);
    return out;
}

// Equal kind and equal value; floats by their bits so NaN and -0 count.
bool sameValue(const StoreValue& a, const StoreValue& b) {
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a))
        return std::bit_cast<std::uint32_t>(*fa) ==
               std::bit_cast<std::uint32_t>(std::get<float>(b));
    return a == b;
}

std::string describe(const std::optional<StoreValue>& v) {
    if (!v) return "absent";
    if (const auto* i = std::get_if<std::int32_t>(&*v)) return "int " + std::to_string(*i);
    if (const auto* f = std::get_if<float>(&*v))
        return "float bits " + std::to_string(std::bit_cast<std::uint32_t>(*f));
    const std::string& s = std::get<std::string>(*v);
    return "string of " + std::to_string(s.size()) + " bytes: " + s.substr(0, 40);
}

// Copies of damaged files moved aside in dir (not their -wal siblings).
std::vector<std::string> asideCopies(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with("progress.db.corrupt-") && !name.ends_with("-wal"))
            out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xff);
    return s;
}

// The bytes of a closed, real progress store holding a few hundred keys and a long string.
std::string realDatabaseBytes(const TempDir& tmp) {
    std::string dir = tmp / "source";
    {
        auto store = openProgressStore(dir);
        for (int k = 2; k < 300; ++k) store->set("s" + std::to_string(k), std::string("true"));
        store->set("long", std::string(100'000, 'x'));
    }
    return readBytes(dir + "/progress.db");
}

// A well-formed SQLite file that is not a progress store. With inLog the changes are still only in
// its write-ahead log, as after a crash: the second string is the log's bytes.
std::pair<std::string, std::string> foreignDatabase(const TempDir& tmp, const char* sql,
                                                    bool inLog = false) {
    std::string path = tmp / "foreign.db";
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    char* err = nullptr;
    std::string script = std::string(inLog ? "PRAGMA journal_mode=WAL;" : "") + sql;
    if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        ADD_FAILURE() << err;
        sqlite3_free(err);
    }
    std::pair<std::string, std::string> bytes{readBytes(path), readBytes(path + "-wal")};
    EXPECT_EQ(bytes.second.empty(), !inLog);
    sqlite3_close(db);
    fs::remove(path);
    return bytes;
}

// Runs body in a forked child and returns what it reports ("" when all is well).
std::string reportFromChild(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string report = body();
        if (write(fds[1], report.data(), report.size()) < 0) _exit(3);
        _exit(0);
    }
    close(fds[1]);
    std::string report;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) report.append(buf, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += " (child did not exit cleanly)";
    return report;
}

class SqliteStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { Log::clear(); }
    TempDir tmp;
};

TEST_F(SqliteStoreTest, EveryKindRoundTripsExactlyInTheRunAndAfterReopening) {
    const std::vector<std::pair<std::string, StoreValue>> cases = {
        {"STORECOINS", std::int32_t{1234}},
        {"zero", std::int32_t{0}},
        {"minusOne", std::int32_t{-1}},
        {"intMin", std::numeric_limits<std::int32_t>::min()},
        {"intMax", std::numeric_limits<std::int32_t>::max()},
        {"VideoCoins", 1.1f},
        {"negZero", -0.0f},
        {"nan", std::numeric_limits<float>::quiet_NaN()},
        {"inf", -std::numeric_limits<float>::infinity()},
        {"tiny", std::numeric_limits<float>::denorm_min()},
        {"huge", std::numeric_limits<float>::max()},
        {"empty", std::string()},
        {"showHelp1", std::string("true")},
        {"utf8", std::string("Grüße, 回転 🌀")},
        {"nul", std::string("a\0b", 3)},
        {"big", std::string(100'000, 'q') + "end"},
        {"x'); DROP TABLE prefs; --", std::string("'; DELETE FROM prefs; --")},
        {"", std::int32_t{7}},
    };
    // A folder that does not exist yet, several levels deep.
    const std::string dir = tmp / "deep/er/twirl";
    {
        auto store = openProgressStore(dir);
        ASSERT_NE(dynamic_cast<SqliteStore*>(store.get()), nullptr);
        for (const auto& [key, value] : cases) store->set(key, value);
        for (const auto& [key, value] : cases) {
            auto got = store->get(key);
            EXPECT_TRUE(got && sameValue(*got, value)) << key << ": " << describe(got);
        }
    }
    auto store = openProgressStore(dir);
    for (const auto& [key, value] : cases) {
        auto got = store->get(key);
        EXPECT_TRUE(got && sameValue(*got, value)) << key << " after reopening: " << describe(got);
    }
    EXPECT_TRUE(std::isnan(std::get<float>(*store->get("nan"))));
    EXPECT_EQ(errorLines(), std::vector<std::string>{});

    // The file keeps a write-ahead log.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/progress.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST_F(SqliteStoreTest, ASetReplacesTheKindAsWellAsTheValue) {
    const std::vector<StoreValue> sequence = {
        std::int32_t{5}, 2.5f, std::string("5"), std::int32_t{1}, std::string("true"), 1000.0f};
    const std::string dir = tmp / "data";
    for (const StoreValue& value : sequence) {
        {
            auto store = openProgressStore(dir);
            store->set("k", value);
            auto got = store->get("k");
            EXPECT_TRUE(got && sameValue(*got, value)) << describe(got);
        }
        auto got = openProgressStore(dir)->get("k");
        EXPECT_TRUE(got && sameValue(*got, value)) << "after reopening: " << describe(got);
    }
}

TEST_F(SqliteStoreTest, HasTellsAPresentKeyFromAnAbsentOne) {
    const std::string dir = tmp / "data";
    {
        auto store = openProgressStore(dir);
        EXPECT_FALSE(store->has("BestSpins"));
        EXPECT_FALSE(store->get("BestSpins").has_value());
        store->set("BestSpins", std::int32_t{0});
        EXPECT_TRUE(store->has("BestSpins"));
        EXPECT_FALSE(store->has("bestspins"));  // keys are case-sensitive
        EXPECT_FALSE(store->has("BestSpins "));
    }
    auto store = openProgressStore(dir);
    EXPECT_TRUE(store->has("BestSpins"));
    EXPECT_FALSE(store->has("mkey"));
}

TEST_F(SqliteStoreTest, AValueSetJustBeforeAKillIsThereAfterRestart) {
    const std::string dir = tmp / "data";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        auto store = openProgressStore(dir);
        store->set("STORECOINS", std::int32_t{1234});
        store->set("VideoCoins", 1100.0f);
        store->set("s2", std::string("true"));
        char done = 1;
        if (write(fds[1], &done, 1) != 1) _exit(1);
        for (;;) pause();  // killed here, the store still open
    }
    close(fds[1]);
    char done = 0;
    ssize_t n = read(fds[0], &done, 1);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[0]);
    ASSERT_EQ(n, 1) << "the child did not get to set the values";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    auto store = openProgressStore(dir);
    EXPECT_EQ(describe(store->get("STORECOINS")), describe(StoreValue{std::int32_t{1234}}));
    EXPECT_EQ(describe(store->get("VideoCoins")), describe(StoreValue{1100.0f}));
    EXPECT_EQ(describe(store->get("s2")), describe(StoreValue{std::string("true")}));
    EXPECT_EQ(errorLines(), std::vector<std::string>{});
}

TEST_F(SqliteStoreTest, ADamagedFileIsMovedAsideWithOneErrorAndAFreshStoreStarts) {
    const std::string real = realDatabaseBytes(tmp);
    std::string damagedPage = real;
    const std::string junk = randomBytes(4096, 7);
    damagedPage.replace(4096, 4096, junk);
    struct Case {
        const char* name;
        std::pair<std::string, std::string> bytes;  // the file and its -wal, if any
    };
    const std::vector<Case> cases = {
        {"random bytes", {randomBytes(8192, 1), ""}},
        {"zeros, with a stale log", {std::string(4096, '\0'), randomBytes(5000, 3)}},
        {"truncated real store", {real.substr(0, real.size() / 2), ""}},
        {"real store with a damaged page", {damagedPage, ""}},
        {"database of another program",
         foreignDatabase(tmp,
                         "CREATE TABLE scores(name TEXT, points INTEGER);"
                         "INSERT INTO scores VALUES('a', 3);")},
        {"prefs table with other columns",
         foreignDatabase(tmp,
                         "CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT);"
                         "INSERT INTO prefs VALUES('STORECOINS', '5');"
                         "PRAGMA user_version=1;")},
        {"store of another version, still in its log",
         foreignDatabase(tmp,
                         "CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT);"
                         "PRAGMA user_version=9;",
                         true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = tmp.path() / ("case-" + std::string(c.name));
        fs::create_directories(dir);
        const std::string file = (dir / "progress.db").string();
        writeBytes(file, c.bytes.first);
        if (!c.bytes.second.empty()) {
            writeBytes(file + "-wal", c.bytes.second);
            writeBytes(file + "-shm", randomBytes(32768, 4));
        }
        Log::clear();
        {
            auto store = openProgressStore(dir.string());
            std::vector<std::string> errors = errorLines();
            std::vector<std::string> copies = asideCopies(dir);
            ASSERT_EQ(copies.size(), 1u);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find("moved"), std::string::npos) << errors[0];
            EXPECT_NE(errors[0].find(copies[0]), std::string::npos) << errors[0];
            EXPECT_TRUE(readBytes(copies[0]) == c.bytes.first) << "the copy moved aside changed";
            EXPECT_TRUE(readBytes(copies[0] + "-wal") == c.bytes.second);

            ASSERT_NE(dynamic_cast<SqliteStore*>(store.get()), nullptr);
            EXPECT_FALSE(store->has("STORECOINS"));
            EXPECT_FALSE(store->has("s2"));
            store->set("STORECOINS", std::int32_t{42});
        }
        auto reopened = openProgressStore(dir.string());
        EXPECT_EQ(describe(reopened->get("STORECOINS")), describe(StoreValue{std::int32_t{42}}));
        EXPECT_EQ(errorLines(), std::vector<std::string>{});
        EXPECT_EQ(asideCopies(dir).size(), 1u);
    }
}

TEST_F(SqliteStoreTest, AnEarlierCopyMovedAsideIsNeverOverwritten) {
    const fs::path dir = tmp.path() / "data";
    fs::create_directories(dir);
    // Take the names the next few seconds would use, so the store has to pick another.
    std::vector<std::pair<std::string, std::string>> taken;
    for (int s = 0; s < 4; ++s) {
        std::time_t t = std::time(nullptr) + s;
        std::tm utc{};
        gmtime_r(&t, &utc);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
        std::string name = (dir / ("progress.db.corrupt-" + std::string(stamp))).string();
        taken.emplace_back(name, "earlier copy " + std::to_string(s));
        writeBytes(name, taken.back().second);
    }
    const std::string first = randomBytes(3000, 11), second = randomBytes(3000, 12);
    for (const std::string& bytes : {first, second}) {
        { openProgressStore(dir.string()); }  // creates a fresh file to damage next
        writeBytes((dir / "progress.db").string(), bytes);
        openProgressStore(dir.string());
    }
    for (const auto& [name, bytes] : taken) EXPECT_EQ(readBytes(name), bytes) << name;
    std::vector<std::string> found;
    for (const std::string& copy : asideCopies(dir)) {
        std::string bytes = readBytes(copy);
        if (bytes == first || bytes == second) found.push_back(bytes);
    }
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NE(found[0], found[1]);
}

TEST_F(SqliteStoreTest, AFolderThatCannotBeWrittenGivesAnErrorAndAStoreInMemory) {
    // A path under a regular file fails even for root, which ignores permission bits.
    writeBytes(tmp / "file", "not a folder");
    for (const std::string& dir : {tmp / "file/twirl", tmp / "file"}) {
        SCOPED_TRACE(dir);
        Log::clear();
        auto store = openProgressStore(dir);
        ASSERT_NE(store, nullptr);
        std::vector<std::string> errors = errorLines();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(dir), std::string::npos) << errors[0];
        EXPECT_NE(dynamic_cast<MemoryStore*>(store.get()), nullptr);
        store->set("STORECOINS", std::int32_t{9});
        EXPECT_EQ(describe(store->get("STORECOINS")), describe(StoreValue{std::int32_t{9}}));
        EXPECT_EQ(readBytes(tmp / "file"), "not a folder");
    }
}

TEST_F(SqliteStoreTest, AFailedWriteIsKeptForTheRunAndReportedOnce) {
    const std::string dir = tmp / "data";
    { openProgressStore(dir)->set("STORECOINS", std::int32_t{1}); }
    std::string report = reportFromChild([&]() -> std::string {
        auto store = openProgressStore(dir);
        store->set("BestSpins", std::int32_t{3});
        Log::clear();
        // No file may grow any more, as on a full disk.
        auto sizeOf = [&](const char* name) -> std::uintmax_t {
            std::error_code ec;
            std::uintmax_t n = fs::file_size(dir + name, ec);
            return ec ? 0 : n;
        };
        const std::uintmax_t limit = std::max(sizeOf("/progress.db"), sizeOf("/progress.db-wal"));
        signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit full{static_cast<rlim_t>(limit), saved.rlim_max};
        if (setrlimit(RLIMIT_FSIZE, &full) != 0) return "setrlimit failed";
        const std::string big(300'000, 'b');
        store->set("big", big);
        store->set("STORECOINS", std::int32_t{2});
        store->set("STORECOINS", 7.5f);
        std::string out;
        if (!store->get("big") || !sameValue(*store->get("big"), big)) out += " big lost;";
        if (describe(store->get("STORECOINS")) != describe(StoreValue{7.5f})) out += " coins lost;";
        if (!store->has("big")) out += " has(big) false;";
        if (describe(store->get("BestSpins")) != describe(StoreValue{std::int32_t{3}}))
            out += " saved value lost;";
        // One error line for the player, and the log says which value could not be saved.
        std::vector<std::string> errors, details;
        for (const LogLine& line : Log::take()) {
            if (line.level == LogLevel::Error) errors.push_back(line.text);
            if (line.level == LogLevel::Warning && (line.text.find("\"STORECOINS\"") != std::string::npos ||
                                                    line.text.find("\"big\"") != std::string::npos))
                details.push_back(line.text);
        }
        if (errors.size() != 1)
            out += " " + std::to_string(errors.size()) + " error lines;";
        else if (errors[0] != store->problem())
            out += " the error is not the player's line: " + errors[0];
        if (details.size() != 1) out += " " + std::to_string(details.size()) + " lines name the key;";
        // Space again: a later save of the same key goes to the file and wins over the memory.
        setrlimit(RLIMIT_FSIZE, &saved);
        store->set("STORECOINS", std::int32_t{8});
        if (describe(store->get("STORECOINS")) != describe(StoreValue{std::int32_t{8}}))
            out += " the later save is not read back;";
        return out;
    });
    EXPECT_EQ(report, "");
    // What could not be written waited in memory and was written once there was room again.
    auto store = openProgressStore(dir);
    EXPECT_TRUE(store->get("big") && sameValue(*store->get("big"), std::string(300'000, 'b')));
    EXPECT_EQ(describe(store->get("STORECOINS")), describe(StoreValue{std::int32_t{8}}));
    EXPECT_EQ(describe(store->get("BestSpins")), describe(StoreValue{std::int32_t{3}}));
}

TEST(DefaultDataDir, FollowsXdgThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"/xdg/data", "/home/p", "/xdg/data/twirl"},
        {"/xdg/data/", "/home/p", "/xdg/data/twirl"},
        {nullptr, "/home/p", "/home/p/.local/share/twirl"},
        {"", "/home/p", "/home/p/.local/share/twirl"},
        {"relative/data", "/home/p", "/home/p/.local/share/twirl"},
        {nullptr, nullptr, "./twirl-data"},
        {nullptr, "", "./twirl-data"},
    };
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto put = [](const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    const auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
    for (const Case& c : cases) {
        put("XDG_DATA_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_EQ(defaultDataDir(), c.expected) << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)")
                                                << " HOME=" << (c.home ? c.home : "(unset)");
    }
    put("XDG_DATA_HOME", xdg ? xdg->c_str() : nullptr);
    put("HOME", home ? home->c_str() : nullptr);
}

}  // namespace

namespace {

// A purchase-like pair of values in one transaction: when the disk is full, neither reaches the
// file, both wait in memory and read back, and the next save that works takes both along.
TEST_F(SqliteStoreTest, ATransactionIsSavedWholeOrNotAtAll) {
    const std::string dir = tmp / "data";
    { openProgressStore(dir)->set("STORECOINS", std::int32_t{1000}); }
    std::string report = reportFromChild([&]() -> std::string {
        auto store = openProgressStore(dir);
        std::string out;
        signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit full{0, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &full);
        store->transaction([&] {
            store->set("STORECOINS", std::int32_t{600});
            store->set("s3", std::string("true"));
        });
        if (store->saved("STORECOINS") || store->saved("s3")) out += " reported as saved;";
        if (describe(store->get("STORECOINS")) != describe(StoreValue{std::int32_t{600}})) out += " coins not kept;";
        if (describe(store->get("s3")) != describe(StoreValue{std::string("true")})) out += " spinner not kept;";
        if (store->problem().empty()) out += " no problem reported;";
        // Nothing of it in the file.
        {
            sqlite3* db = nullptr;
            sqlite3_open_v2((dir + "/progress.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs WHERE key = 's3' OR (key = 'STORECOINS' AND value = 600)", -1, &st, nullptr);
            if (sqlite3_step(st) != SQLITE_ROW || sqlite3_column_int(st, 0) != 0) out += " part of it is in the file;";
            sqlite3_finalize(st);
            sqlite3_close(db);
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        store->close();  // the quit tries what waits once more
        if (!store->problem().empty()) out += " the problem stays after a save that worked;";
        return out;
    });
    EXPECT_EQ(report, "");
    auto store = openProgressStore(dir);
    EXPECT_EQ(describe(store->get("STORECOINS")), describe(StoreValue{std::int32_t{600}}));
    EXPECT_EQ(describe(store->get("s3")), describe(StoreValue{std::string("true")}));
}

// Another connection to the save that holds its write lock, as a backup tool would (null if it
// cannot be taken).
sqlite3* holdWriteLock(const std::string& dir) {
    sqlite3* other = nullptr;
    if (sqlite3_open((dir + "/progress.db").c_str(), &other) != SQLITE_OK ||
        sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(other);
        return nullptr;
    }
    return other;
}

void releaseWriteLock(sqlite3* other) {
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

// Another program holding the write lock (a backup tool): the save does not wait for it, the
// value waits in memory, and a later save after the lock is gone takes it to the file.
TEST_F(SqliteStoreTest, ABusyFileDoesNotHoldTheSaveAndTheValueFollowsLater) {
    const std::string dir = tmp / "data";
    auto store = openProgressStore(dir);
    store->set("STORECOINS", std::int32_t{1});
    sqlite3* other = holdWriteLock(dir);
    ASSERT_NE(other, nullptr);
    Log::clear();
    store->set("STORECOINS", std::int32_t{2});
    EXPECT_FALSE(store->saved("STORECOINS"));
    EXPECT_EQ(describe(store->get("STORECOINS")), describe(StoreValue{std::int32_t{2}}));
    EXPECT_EQ(errorLines(), std::vector<std::string>{});  // busy is not a failure to tell the player
    EXPECT_TRUE(store->problem().empty());
    releaseWriteLock(other);
    // The next save once the file is free again (saves right after a busy one wait a moment
    // in memory, so a busy file is not asked at every save).
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    store->set("BestSpins", std::int32_t{5});
    EXPECT_TRUE(store->saved("STORECOINS"));
    EXPECT_TRUE(store->saved("BestSpins"));
    store.reset();
    auto reopened = openProgressStore(dir);
    EXPECT_EQ(describe(reopened->get("STORECOINS")), describe(StoreValue{std::int32_t{2}}));
}

// A value that waits after a busy save reaches the file by itself once the wait is over, while
// the game saves nothing new (a kill then would otherwise lose it).
TEST_F(SqliteStoreTest, AWaitingValueIsSavedLaterWithoutAnotherSave) {
    const std::string dir = tmp / "data";
    auto store = openProgressStore(dir);
    sqlite3* other = holdWriteLock(dir);
    ASSERT_NE(other, nullptr);
    store->set("STORECOINS", std::int32_t{7});
    ASSERT_FALSE(store->saved("STORECOINS"));
    store->retryWaiting();  // still inside the wait, and the file still busy
    EXPECT_FALSE(store->saved("STORECOINS"));
    releaseWriteLock(other);
    store->retryWaiting();  // the file is free, but the wait is not over: nothing is asked yet
    EXPECT_FALSE(store->saved("STORECOINS"));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    store->retryWaiting();
    EXPECT_TRUE(store->saved("STORECOINS"));
    // In the file now, as another connection (or the game after a kill) reads it.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/progress.db").c_str(), &reader), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT value FROM prefs WHERE key = 'STORECOINS'", -1, &q, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(q, 0), 7);
    sqlite3_finalize(q);
    sqlite3_close(reader);
    store.reset();
    auto reopened = openProgressStore(dir);
    EXPECT_EQ(describe(reopened->get("STORECOINS")), describe(StoreValue{std::int32_t{7}}));
}

// After the quit, progress.db alone holds everything: a copy of that one file is the backup.
// After a kill, progress.db with progress.db-wal is.
TEST_F(SqliteStoreTest, AfterCloseTheFileAloneHoldsEverything) {
    const std::string dir = tmp / "data";
    auto store = openProgressStore(dir);
    for (int i = 0; i < 50; ++i) store->set("k" + std::to_string(i), std::int32_t{i});
    store->set("STORECOINS", std::int32_t{1089000});
    EXPECT_TRUE(fs::exists(dir + "/progress.db-wal"));
    store->close();
    EXPECT_FALSE(fs::exists(dir + "/progress.db-wal") && fs::file_size(dir + "/progress.db-wal") > 0);
    fs::create_directories(tmp / "backup");
    fs::copy_file(dir + "/progress.db", tmp / "backup/progress.db");
    auto copy = openProgressStore(tmp / "backup");
    EXPECT_EQ(describe(copy->get("STORECOINS")), describe(StoreValue{std::int32_t{1089000}}));
    EXPECT_EQ(describe(copy->get("k49")), describe(StoreValue{std::int32_t{49}}));
    // A value set after the quit is kept in memory only, with a warning.
    store->set("late", std::int32_t{1});
    EXPECT_FALSE(store->saved("late"));
}

// Another program holding the file as the game starts (the sqlite3 shell in BEGIN EXCLUSIVE, a
// backup tool) costs nothing: the save is opened and read, and what the game saves meanwhile
// follows once the file is free, as during play.
TEST_F(SqliteStoreTest, AFileHeldByAnotherProgramAtTheStartIsReadAndSavedOnceFree) {
    const std::string dir = tmp / "data";
    { openProgressStore(dir)->set("STORECOINS", std::int32_t{500}); }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/progress.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    Log::clear();
    auto store = openProgressStore(dir);
    EXPECT_NE(dynamic_cast<SqliteStore*>(store.get()), nullptr) << "the session went to memory";
    EXPECT_EQ(store->problem(), "");
    EXPECT_EQ(errorLines(), std::vector<std::string>{});
    EXPECT_EQ(describe(store->get("STORECOINS")), describe(StoreValue{std::int32_t{500}}));
    store->set("TotalSpins", std::int32_t{9});
    EXPECT_FALSE(store->saved("TotalSpins"));
    EXPECT_EQ(describe(store->get("TotalSpins")), describe(StoreValue{std::int32_t{9}}));
    releaseWriteLock(other);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    store->retryWaiting();
    EXPECT_TRUE(store->saved("TotalSpins"));
    store.reset();
    auto reopened = openProgressStore(dir);
    EXPECT_EQ(describe(reopened->get("TotalSpins")), describe(StoreValue{std::int32_t{9}}));
    EXPECT_EQ(describe(reopened->get("STORECOINS")), describe(StoreValue{std::int32_t{500}}));
}

// A save file is data: one that passes the version and the columns but carries code (triggers, a
// view, a table of the same name with constraints of its own) or objects of its own is moved aside
// unrun, as a damaged file, and the game starts fresh. Each case runs in a child with an alarm, so
// a save that hangs the store fails the test instead of hanging it.
TEST_F(SqliteStoreTest, ASaveThatCarriesCodeIsMovedAsideWithoutRunningIt) {
    const std::string withGameTable =
        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value ANY NOT NULL, "
        "CHECK ((kind = 0 AND typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647)"
        " OR (kind = 1 AND typeof(value) = 'integer' AND value BETWEEN 0 AND 4294967295)"
        " OR (kind = 2 AND typeof(value) = 'text'))) STRICT;"
        "INSERT INTO prefs VALUES('STORECOINS', 0, 500);"
        "PRAGMA user_version=1;";
    struct Case {
        const char* name;
        std::string sql;
    };
    const std::vector<Case> cases = {
        {"trigger that never ends",
         withGameTable +
             "CREATE TRIGGER t AFTER UPDATE ON prefs BEGIN SELECT count(*) FROM (WITH RECURSIVE "
             "c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT x FROM c); END;"},
        {"trigger that refuses every save",
         withGameTable + "CREATE TRIGGER t BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'no'); END;"},
        {"trigger that rewrites values",
         withGameTable +
             "CREATE TRIGGER t AFTER UPDATE ON prefs BEGIN UPDATE prefs SET value = 0 WHERE "
             "key = 'STORECOINS' AND value <> 0; END;"},
        {"view beside the table", withGameTable + "CREATE VIEW v AS SELECT * FROM prefs;"},
        {"index of its own", withGameTable + "CREATE INDEX i ON prefs(value);"},
        {"table of its own", withGameTable + "CREATE TABLE extra(x);"},
        {"the table with a check that fails every save",
         "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value ANY NOT NULL, "
         "CHECK(0)) STRICT; PRAGMA user_version=1;"},
        {"a view in the table's place",
         "CREATE TABLE p(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value ANY NOT NULL) STRICT;"
         "CREATE VIEW prefs AS SELECT * FROM p; PRAGMA user_version=1;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = tmp.path() / ("case-" + std::string(c.name));
        fs::create_directories(dir);
        const std::string original = foreignDatabase(tmp, c.sql.c_str()).first;
        writeBytes((dir / "progress.db").string(), original);
        std::string report = reportFromChild([&]() -> std::string {
            alarm(30);
            Log::clear();
            auto store = openProgressStore(dir.string());
            std::string out;
            if (!dynamic_cast<SqliteStore*>(store.get())) out += " not a store on the file;";
            if (!store->problem().empty()) out += " problem: " + store->problem() + ";";
            std::vector<std::string> copies = asideCopies(dir);
            if (copies.size() != 1) out += " " + std::to_string(copies.size()) + " copies aside;";
            else if (readBytes(copies[0]) != original) out += " the copy aside changed;";
            if (store->has("STORECOINS")) out += " the old coins are still read;";
            store->set("STORECOINS", std::int32_t{42});
            store->set("STORECOINS", std::int32_t{43});
            if (!store->saved("STORECOINS")) out += " a save failed;";
            store.reset();
            auto reopened = openProgressStore(dir.string());
            if (describe(reopened->get("STORECOINS")) != describe(StoreValue{std::int32_t{43}}))
                out += " reopened: " + describe(reopened->get("STORECOINS")) + ";";
            return out;
        });
        EXPECT_EQ(report, "");
    }
}

// A save reached through a link is not used: a link to a save elsewhere would have the game write
// that file, a dangling one would create the file it names outside the data folder. The game plays
// in memory from the start and says why; the file the link names is never touched.
TEST_F(SqliteStoreTest, ASaveThatIsALinkIsNeitherReadNorWritten) {
    const std::string elsewhere = tmp / "elsewhere";
    { openProgressStore(elsewhere)->set("STORECOINS", std::int32_t{500}); }
    const std::string target = elsewhere + "/progress.db";
    const std::string targetBytes = readBytes(target);
    struct Case {
        const char* name;
        const char* link;    // the name in the data folder
        std::string points;  // where it points
        const char* why;     // in the player's line; empty: the save is used as usual
    };
    const std::vector<Case> cases = {
        {"save linked to another", "progress.db", target, "progress.db is a symbolic link"},
        {"dangling link", "progress.db", tmp / "nowhere/progress.db", "progress.db is a symbolic link"},
        {"dangling link in the folder", "progress.db", tmp / "made-by-the-link.db", "progress.db is a symbolic link"},
        {"log linked to another file", "progress.db-wal", target, "progress.db-wal is not a file"},
        {"index linked to another file", "progress.db-shm", target, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = tmp.path() / ("case-" + std::string(c.name));
        fs::create_directories(dir);
        if (std::string(c.link) != "progress.db") {
            openProgressStore(dir.string())->set("BestSpins", std::int32_t{3});
        }
        fs::create_symlink(c.points, dir / c.link);
        Log::clear();
        {
            auto store = openProgressStore(dir.string());
            if (*c.why) {
                EXPECT_NE(dynamic_cast<MemoryStore*>(store.get()), nullptr);
                EXPECT_NE(store->problem().find(c.why), std::string::npos) << store->problem();
            } else {
                EXPECT_NE(dynamic_cast<SqliteStore*>(store.get()), nullptr) << store->problem();
            }
            EXPECT_FALSE(store->has("STORECOINS")) << "read the save the link names";
            store->set("STORECOINS", std::int32_t{7});
            store->close();
        }
        EXPECT_TRUE(readBytes(target) == targetBytes) << "the file the link names changed";
        EXPECT_FALSE(fs::exists(tmp / "nowhere"));
        EXPECT_FALSE(fs::exists(tmp / "made-by-the-link.db"));
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(fs::exists(target + suffix)) << suffix;
    }
    EXPECT_EQ(describe(openProgressStore(elsewhere)->get("STORECOINS")), describe(StoreValue{std::int32_t{500}}));
}

// SQLite connections opened from now on answer "string or blob too big" to anything longer than
// `length` bytes (the schema's text included), the first `connections` of them; the others are
// as usual. The store's own file never holds anything that long.
class TooBigFromSqlite {
  public:
    TooBigFromSqlite(int connections, int length) {
        left() = connections;
        limit() = length;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&onOpen));
    }
    ~TooBigFromSqlite() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&onOpen)); }
    TooBigFromSqlite(const TooBigFromSqlite&) = delete;
    TooBigFromSqlite& operator=(const TooBigFromSqlite&) = delete;

  private:
    static int& left() {
        static int n = 0;
        return n;
    }
    static int& limit() {
        static int n = 0;
        return n;
    }
    static int onOpen(sqlite3* db, const char**, const sqlite3_api_routines*) {
        if (left() > 0) {
            --left();
            sqlite3_limit(db, SQLITE_LIMIT_LENGTH, limit());
        }
        return SQLITE_OK;
    }
};

std::vector<std::string> linesAt(LogLevel level, const std::vector<LogLine>& lines) {
    std::vector<std::string> out;
    for (const LogLine& line : lines)
        if (line.level == level) out.push_back(line.text);
    return out;
}

// A start at which SQLite once answers what the store's small file cannot give ("string or blob
// too big", as the page once got in WebKit) tries the file once more: the progress is read and
// saved as usual, and the log says what failed first, with SQLite's code and call. When it
// answers so every time, the game plays on without saving, the log line says exactly what
// failed, and the file is left as it was.
TEST_F(SqliteStoreTest, AStartRefusedOnceIsTriedAgainAndAlwaysSaysWhatFailed) {
    struct Case {
        const char* name;
        int refusedOpens;
        bool saves;
    };
    const std::vector<Case> cases = {{"refused once", 1, true}, {"refused every time", 1000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = tmp / ("data-" + std::string(c.refusedOpens == 1 ? "once" : "always"));
        {
            auto store = openProgressStore(dir);
            store->set("STORECOINS", std::int32_t{500});
            store->set("BG", std::int32_t{2});
        }
        const std::string before = readBytes(dir + "/progress.db");
        Log::clear();
        {
            TooBigFromSqlite refusing(c.refusedOpens, 10);
            auto store = openProgressStore(dir);
            const std::vector<LogLine> lines = Log::take();
            const std::string detail =
                "string or blob too big) [SQLite result 18 (string or blob too big) from "
                "sqlite3_prepare_v2 of the read of the schema]";
            if (c.saves) {
                ASSERT_NE(dynamic_cast<SqliteStore*>(store.get()), nullptr) << store->problem();
                EXPECT_EQ(store->problem(), "");
                EXPECT_EQ(linesAt(LogLevel::Error, lines), std::vector<std::string>{});
                const std::vector<std::string> warnings = linesAt(LogLevel::Warning, lines);
                ASSERT_EQ(warnings.size(), 1u);
                EXPECT_NE(warnings[0].find("did not open (" + detail + "; trying once more"),
                          std::string::npos)
                    << warnings[0];
                EXPECT_EQ(describe(store->get("STORECOINS")), describe(StoreValue{std::int32_t{500}}));
                store->set("STORECOINS", std::int32_t{505});
                EXPECT_TRUE(store->saved("STORECOINS"));
            } else {
                EXPECT_NE(dynamic_cast<MemoryStore*>(store.get()), nullptr);
                EXPECT_NE(store->problem().find("the save file progress.db cannot be written (string or blob too big)"),
                          std::string::npos)
                    << store->problem();
                EXPECT_EQ(store->problem().find("SQLite result"), std::string::npos)
                    << "the player's sentence carries the log's detail";
                // The player's sentence, and the line for the log.
                std::vector<std::string> errors = linesAt(LogLevel::Error, lines);
                std::erase(errors, store->problem());
                ASSERT_EQ(errors.size(), 1u);
                EXPECT_TRUE(errors[0].starts_with("progress store " + dir + "/progress.db: the save file "
                                                  "progress.db cannot be written (string or blob too big)"))
                    << errors[0];
                EXPECT_TRUE(errors[0].ends_with(detail.substr(detail.find(" ["))))
                    << errors[0];
            }
        }
        EXPECT_EQ(asideCopies(dir), std::vector<std::string>{});
        if (!c.saves) {
            EXPECT_TRUE(readBytes(dir + "/progress.db") == before) << "the file changed";
        }
        auto reopened = openProgressStore(dir);
        EXPECT_EQ(describe(reopened->get("STORECOINS")),
                  describe(StoreValue{std::int32_t{c.saves ? 505 : 500}}));
        EXPECT_EQ(describe(reopened->get("BG")), describe(StoreValue{std::int32_t{2}}));
    }
}

// A value SQLite refuses to take is never saved as no value: the save fails with SQLite's own
// reason and the call that refused, the value waits in memory, and the row keeps its last value.
TEST_F(SqliteStoreTest, AValueSqliteRefusesIsNotSavedAsNothing) {
    const std::string dir = tmp / "data";
    { openProgressStore(dir)->set("name", std::string("short")); }
    TooBigFromSqlite refusing(1, 2000);
    auto store = openProgressStore(dir);
    ASSERT_NE(dynamic_cast<SqliteStore*>(store.get()), nullptr) << store->problem();
    Log::clear();
    const std::string longName(5000, 'n');
    store->set("name", longName);
    EXPECT_FALSE(store->saved("name"));
    EXPECT_EQ(describe(store->get("name")), describe(StoreValue{longName}));
    const std::vector<std::string> warnings = linesAt(LogLevel::Warning, Log::take());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("cannot be written (string or blob too big) saving \"name\""), std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[0].find("[SQLite result 18 (string or blob too big) from sqlite3_bind_text of the "
                               "value for \"name\"]"),
              std::string::npos)
        << warnings[0];
    store.reset();
    EXPECT_EQ(describe(openProgressStore(dir)->get("name")), describe(StoreValue{std::string("short")}));
}

}  // namespace
