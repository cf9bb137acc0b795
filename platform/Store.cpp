/*
 * Holds the in-memory store, the current problem text with its listener, and the typed access of
 * Prefs. Each Prefs call looks up the engine's current backend anew and passes values as a
 * StoreValue, whose alternative is the kind a later read must ask for. An empty problem text means
 * saving works, so the start and the end of a problem reach the same callback.
 */
#include "platform/Store.h"

#include <algorithm>
#include <limits>
#include <set>

#include "platform/Engine.h"
#include "platform/Log.h"

std::optional<StoreValue> MemoryStore::get(const std::string& key) {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}
void MemoryStore::set(const std::string& key, const StoreValue& value) { values_[key] = value; }
// True for a value of any kind, so a typed read of a present key can still give its default.
bool MemoryStore::has(const std::string& key) { return values_.count(key) != 0; }

// Replaces the previous listener; an empty function removes it.
void StoreBackend::onProblem(std::function<void(const std::string&)> fn) {
    onProblem_ = std::move(fn);
    if (onProblem_ && !problem_.empty()) onProblem_(problem_);
}

// The check comes before the log, so later problems stay off the terminal while the first one
// lasts.
void StoreBackend::reportProblem(const std::string& text) {
    if (!problem_.empty() || text.empty()) return;
    Log::errorForPlayer(text);  // the terminal gets the line the player sees
    passOnProblem(text);
}

// Does not log, and takes the empty text too, so a wrapping store can forward both kinds of
// notification unchanged.
void StoreBackend::passOnProblem(const std::string& text) {
    if (text.empty()) {
        problemSolved();
        return;
    }
    if (!problem_.empty()) return;
    problem_ = text;
    if (onProblem_) onProblem_(problem_);
}

void StoreBackend::problemSolved() {
    if (problem_.empty()) return;
    problem_.clear();
    if (onProblem_) onProblem_(problem_);
}

// The wider type holds the sum of two ints without overflow before the clamp: 2147483600 plus 100
// gives 2147483647.
int saturatingAdd(int value, long long increment) {
    long long sum = (long long)value + increment;
    return int(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

namespace {
StoreBackend& backend() { return Engine::current().store(); }

std::set<std::string>& reportedKeys() {
    // Built on first use, so it does not depend on the order in which statics are initialised.
    static std::set<std::string> keys;
    return keys;
}
StaticReset resetReported([] { reportedKeys().clear(); });

const char* kindName(const StoreValue& v) {
    return std::holds_alternative<std::int32_t>(v) ? "an int" : std::holds_alternative<float>(v) ? "a float" : "a string";
}

template <class T>
T read(const std::string& key, const T& def) {
    auto v = backend().get(key);
    if (!v) return def;
    // The kind must match exactly, with no conversion: a saved int 5 read as a float gives the
    // default, not 5.0.
    if (auto* p = std::get_if<T>(&*v)) return *p;
    // A value of another kind than asked (an edited or damaged save) reads as absent.
    if (reportedKeys().insert(key).second)
        Log::warning("saved value \"" + key + "\" is " + kindName(*v) + ", not " +
                     kindName(StoreValue(T{})) + "; using the default");
    return def;
}
}  // namespace

namespace Prefs {
int getInt(const std::string& key, int defaultValue) { return read<std::int32_t>(key, defaultValue); }
int getInt(const std::string& key) { return read<std::int32_t>(key, 0); }
float getFloat(const std::string& key, float defaultValue) { return read<float>(key, defaultValue); }
std::string getString(const std::string& key, const std::string& defaultValue) {
    return read<std::string>(key, defaultValue);
}
void setInt(const std::string& key, int value) { backend().set(key, std::int32_t(value)); }
void setFloat(const std::string& key, float value) { backend().set(key, value); }
void setString(const std::string& key, const std::string& value) { backend().set(key, value); }
bool hasKey(const std::string& key) { return backend().has(key); }
void transaction(const std::function<void()>& body) { backend().transaction(body); }
}  // namespace Prefs
