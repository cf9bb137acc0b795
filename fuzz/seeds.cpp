// Seed inputs of the fuzz targets, made in code (no binary files in the repository).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/store/sqlite/SqliteStore.h"

#ifdef TWIRL_FUZZ_STORE
// Builds a real progress file by writing four values through the store, then derives four seeds
// from its bytes. The directory name carries the process id, so two runs at the same time don't
// share a file.
std::vector<std::string> fuzzSeeds() {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("twirl-store-seed-" + std::to_string(getpid()));
    fs::remove_all(dir);
    std::string file;
    {
        // The block ends the store, then the engine, before the file is read back below, so
        // nothing still holds the database open at that point.
        Engine engine;
        auto store = openProgressStore(dir.string());
        store->set("STORECOINS", std::int32_t(1200));
        store->set("VideoCoins", 1100.0f);
        store->set("showHelp1", std::string("true"));
        store->set("s2", std::string("true"));
        Log::clear();
    }
    std::ifstream in(dir / "progress.db", std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove_all(dir);
    // Whole file, its first half, 4096 zero bytes, and the 15 visible header characters without
    // the zero byte that ends them in a real file.
    return {file, file.substr(0, file.size() / 2), std::string(4096, '\0'), "SQLite format 3"};
}
#else
// Besides ordinary scripts, these probe number limits: 2147483648 is one past the largest 32-bit
// int, 1e39 is too big for a float and 1e-50 too small.
std::vector<std::string> fuzzSeeds() {
    return {
        "start InGame\ndrag 500 300 500 900 10\nup\nwait 6\ntext gamePlayHandler.spinsTxt\n",
        "set STORECOINS int 500\nset name string \"hello\"\nset f float 1.5\nget STORECOINS\n",
        "frames 10\ndown 1 2\nmove 3 4\nup\ntap ResultPage.collect\nlog\nsounds\nlinks\nscene\n",
        "pos spinCheck\nscale x\nrot y\nshown z\nscreenshot a.png\n# comment\n\n",
        "set k int 2147483648\n", "drag 0 0 1 1 0\n", "wait -1\n", "frames 99999999999\n",
        "start Menu\ntap menuPageHandler.guestClick\nframes 30\nscene\nsounds\n",
        "wait 1e-50\n", "down 1e39 100\n", "set k float 1e99\n", "drag 1 1 1e40 1 2\n",
        "down inf 0\nmove nan 1\nset k float nan\n",
    };
}
#endif
