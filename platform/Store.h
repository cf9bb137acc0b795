#pragma once
// The persistent key-value store: one typed value (int, float or string) per key. Each set is
// durable at once. Reads of a key that holds another type than asked give the default.
#include <cstdint>
#include <functional>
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
    // Runs body so that the values it sets are saved together or not at all (a purchase takes
    // the coins and gives the spinner in one go). Calls inside body join the outer one.
    virtual void transaction(const std::function<void()>& body) { body(); }
    // Whether the value last set under key has reached lasting storage (false while it only
    // waits in memory, and always for a store in memory).
    virtual bool saved(const std::string& key) {
        (void)key;
        return false;
    }
    // Values that wait in memory (their save failed) are tried again once their wait is over;
    // the engine asks at every step, so this must cost nothing while nothing waits.
    virtual void retryWaiting() {}
    // The game is ending: write what is still waiting, leave the saved progress in one file
    // and let go of it. Values set afterwards are kept in memory only.
    virtual void close() {}

    // Why progress is not being saved, in one sentence for the player; empty while it is.
    const std::string& problem() const { return problem_; }
    // fn hears of the first problem (at once, if there is one already), and of its end with an
    // empty text when saving works again.
    void onProblem(std::function<void(const std::string&)> fn);
    // fn runs after every commit that reached lasting storage (a host that mirrors the file
    // elsewhere copies it then).
    void onCommit(std::function<void()> fn) { onCommit_ = std::move(fn); }

protected:
    void reportProblem(const std::string& text);  // the first one stays; also on the terminal
    void passOnProblem(const std::string& text);  // the same, for a store that wraps another
                                                  // (empty: the problem is over)
    void problemSolved();  // saving works again
    void committed() {
        if (onCommit_) onCommit_();
    }

private:
    std::string problem_;
    std::function<void(const std::string&)> onProblem_;
    std::function<void()> onCommit_;
};

// Keeps everything in memory: tests and scripts, and the fall-back when progress cannot be
// saved (then with the problem to tell the player, and what the save held, if it could be read).
class MemoryStore : public StoreBackend {
public:
    MemoryStore() = default;
    explicit MemoryStore(const std::string& problem) { reportProblem(problem); }
    std::optional<StoreValue> get(const std::string& key) override;
    void set(const std::string& key, const StoreValue& value) override;
    bool has(const std::string& key) override;

private:
    std::unordered_map<std::string, StoreValue> values_;
};

// Counters that only grow stop at the largest int instead of wrapping round to negative.
int saturatingAdd(int value, long long increment);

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
// The sets made by body are saved together or not at all.
void transaction(const std::function<void()>& body);
}  // namespace Prefs
