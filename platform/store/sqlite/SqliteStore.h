#pragma once
// The player's progress on disk: one SQLite file (progress.db) in the data folder, one row per key
// holding the value's kind and the value. Every set is committed before it returns (alone, or
// with the others of its transaction), so a killed process loses nothing that was set before
// the kill. Single-threaded, like the game.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/Store.h"

struct sqlite3;
struct sqlite3_stmt;

class SqliteStore : public StoreBackend {
  public:
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    // The value as stored, with its kind; nothing when the key is absent.
    std::optional<StoreValue> get(const std::string& key) override;
    // Written and committed before it returns (one transaction, or part of the one running).
    // When the write fails (disk full, file gone, another program holding the file) the value
    // waits in memory, wins over the file for reads, and goes with the next save that works.
    void set(const std::string& key, const StoreValue& value) override;
    bool has(const std::string& key) override;
    void transaction(const std::function<void()>& body) override;
    bool saved(const std::string& key) override;
    // The waiting values go to the file once their wait after the failure is over, also when
    // the game saves nothing new meanwhile.
    void retryWaiting() override;
    // Writes the values still waiting, folds the write-ahead log into progress.db (so that
    // file alone holds everything) and closes it.
    void close() override;

    const std::string& path() const { return path_; }

  private:
    friend std::unique_ptr<StoreBackend> openProgressStore(const std::string& dataDir);
    SqliteStore(sqlite3* db, std::string path, sqlite3_stmt* get, sqlite3_stmt* set);
    void begin();
    void end();
    bool writeRow(const std::string& key, const StoreValue& value);
    // The save's failure: SQLite's code, the call that gave it and SQLite's reason.
    void noteFailure(int rc, std::string call);
    // `detail` (SQLite's code and call) goes to the log only, after the text.
    void reportFailure(const std::string& what, const std::string& keys, bool lasting,
                       const std::string& detail);

    sqlite3* db_;
    std::string path_;
    sqlite3_stmt* get_;
    sqlite3_stmt* set_;
    // Values whose save failed; they win over the file until a later save takes them along.
    std::unordered_map<std::string, StoreValue> unsaved_;
    // The values set in the running transaction.
    std::unordered_map<std::string, StoreValue> inTransaction_;
    int depth_ = 0;
    bool writing_ = false;  // the running transaction is writing to the file
    int failedCode_ = 0;
    std::string failedCall_;
    std::string failureText_;
    std::chrono::steady_clock::time_point retryAt_{};
    bool failureReported_ = false;
    bool busyReported_ = false;
    bool badValueReported_ = false;
};

// Opens or creates <dataDir>/progress.db (creating the folder as needed). A file that is not a
// readable progress store is moved aside as progress.db.corrupt-<UTC time> and a fresh one is
// started, with one error line. Where progress cannot be written (a read-only file or folder, a
// full disk, a log that is not a file) the store is in memory, holding what the file holds if
// it can be read, and its problem() says so in a sentence for the player (also logged as an
// error). Never throws and never returns null.
std::unique_ptr<StoreBackend> openProgressStore(const std::string& dataDir);

// $XDG_DATA_HOME/twirl, else $HOME/.local/share/twirl, else ./twirl-data.
std::string defaultDataDir();
