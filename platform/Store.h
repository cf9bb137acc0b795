#pragma once
// The persistent key-value store: one typed value (int, float or string) per key. Each set is
// durable at once. Reads of a key that holds another type than asked give the default.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

using StoreValue = std::variant<std::int32_t, float, std::string>;

class StoreBackend {
public:
    virtual ~StoreBackend() = default;
    virtual std::optional<StoreValue> get(const std::string& key) = 0;
    virtual void set(const std::string& key, const StoreValue& value) = 0;
    virtual bool has(const std::string& key) = 0;
    // The game is ending: write what is still waiting, leave the saved progress in one file
    // and let go of it. Values set afterwards are kept in memory only.
    virtual void close() {}
};

// Keeps everything in memory: tests, and the fall-back when the save folder cannot be written.
class MemoryStore : public StoreBackend {
public:
    std::optional<StoreValue> get(const std::string& key) override;
    void set(const std::string& key, const StoreValue& value) override;
    bool has(const std::string& key) override;

private:
    std::unordered_map<std::string, StoreValue> values_;
};

// The game's view of the store, on the engine's current backend.
namespace Prefs {
int getInt(const std::string& key, int defaultValue);
int getInt(const std::string& key);  // 0 when absent
float getFloat(const std::string& key, float defaultValue);
std::string getString(const std::string& key, const std::string& defaultValue);
void setInt(const std::string& key, int value);
void setFloat(const std::string& key, float value);
void setString(const std::string& key, const std::string& value);
bool hasKey(const std::string& key);
}  // namespace Prefs
