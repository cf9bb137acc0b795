// Fuzz target: any bytes as the progress file. Opening the store must never crash, and the
// game's reads and a write must work on whatever store comes back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/store/sqlite/SqliteStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    static const fs::path dir = fs::temp_directory_path() / ("twirl-store-fuzz-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "progress.db", std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    {
        Engine engine;
        bool saved = false;
        {
            auto store = openProgressStore(dir.string());
            for (const char* key : {"STORECOINS", "TotalSpins", "VideoCoins", "spinner", "BG", "s2", "showHelp1"}) {
                store->get(key);
                store->has(key);
            }
            store->set("STORECOINS", std::int32_t(5));
            auto back = store->get("STORECOINS");
            if (!back || std::get<std::int32_t>(*back) != 5) __builtin_trap();  // the run sees its write
            saved = store->saved("STORECOINS");
            // A write that did not reach the file is never silent.
            if (!saved && store->problem().empty()) __builtin_trap();
        }
        if (saved) {
            // What the store said it saved is in the file for the next run.
            auto back = openProgressStore(dir.string())->get("STORECOINS");
            if (!back || !std::holds_alternative<std::int32_t>(*back) || std::get<std::int32_t>(*back) != 5)
                __builtin_trap();
        }
        Log::clear();
    }
    fs::remove_all(dir);
    return 0;
}
