#pragma once
// The player's progress on disk: one SQLite file (progress.db) in the data folder, one row per key
// holding the value's kind and the value. Every set is its own committed transaction, so a killed
// process loses nothing that was set before the kill. Single-threaded, like the game.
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
    // Written and committed before it returns. When the write fails (disk full, file gone) the
    // value is kept in memory so this run stays consistent, and one error line says so.
    void set(const std::string& key, const StoreValue& value) override;
    bool has(const std::string& key) override;
    // Writes the values still waiting, folds the write-ahead log into progress.db (so that
    // file alone holds everything) and closes it.
    void close() override;

    const std::string& path() const { return path_; }

  private:
    friend std::unique_ptr<StoreBackend> openProgressStore(const std::string& dataDir);
    SqliteStore(sqlite3* db, std::string path, sqlite3_stmt* get, sqlite3_stmt* set);
    void reportFailure(const std::string& what);

    sqlite3* db_;
    std::string path_;
    sqlite3_stmt* get_;
    sqlite3_stmt* set_;
    // Values whose write failed; they win over the file for the rest of the run.
    std::unordered_map<std::string, StoreValue> unsaved_;
    bool failureReported_ = false;
    bool badValueReported_ = false;
};

// Opens or creates <dataDir>/progress.db (creating the folder as needed). A file that is not a
// readable progress store is moved aside as progress.db.corrupt-<UTC time> and a fresh one is
// started; a folder that cannot be written gives a MemoryStore. Either way one error line is
// logged. Never throws and never returns null.
std::unique_ptr<StoreBackend> openProgressStore(const std::string& dataDir);

// $XDG_DATA_HOME/twirl, else $HOME/.local/share/twirl, else ./twirl-data.
std::string defaultDataDir();
