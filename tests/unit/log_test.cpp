// The game's log: lines go to twirl.log in the data folder (rotated at a size), to stderr only
// with --verbose, and the lines a player must read reach stderr in any case.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Log.h"

namespace fs = std::filesystem;

namespace {

fs::path scratch(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("twirl-log-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(LogFile, HoldsEveryLineWithItsLevelAndRotatesWhenFull) {
    const fs::path dir = scratch("rotate");
    const fs::path file = dir / "twirl.log";
    ASSERT_TRUE(Log::setFile(file.string(), 200));
    Log::info("first line");
    Log::warning("second line");
    std::string text = slurp(file);
    EXPECT_NE(text.find("Z info: first line\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Z warning: second line\n"), std::string::npos) << text;
    // About 40 bytes a line: past 200 bytes the file moves aside and a new one starts.
    for (int i = 0; i < 6; ++i) Log::info("filler " + std::to_string(i));
    Log::error("after the turn");
    ASSERT_TRUE(fs::exists(dir / "twirl.log.1"));
    EXPECT_NE(slurp(dir / "twirl.log.1").find("first line"), std::string::npos);
    EXPECT_LE(fs::file_size(dir / "twirl.log.1"), 260u);
    EXPECT_EQ(slurp(file).find("first line"), std::string::npos);
    EXPECT_NE(slurp(file).find("error: after the turn"), std::string::npos);
    // The next turn replaces the older file: at most two files, never a growing pile.
    for (int i = 0; i < 12; ++i) Log::info("more filler " + std::to_string(i));
    EXPECT_EQ(slurp(dir / "twirl.log.1").find("first line"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "twirl.log.2"));
    Log::setFile("");
    Log::info("no file now");
    EXPECT_EQ(slurp(file).find("no file now"), std::string::npos);
    Log::clear();
    fs::remove_all(dir);
}

TEST(LogFile, AFolderThatCannotBeWrittenGivesNoFile) {
    EXPECT_FALSE(Log::setFile("/nonexistent-twirl-folder/twirl.log"));
    Log::info("still kept for the runner");
    EXPECT_EQ(Log::take().back().text, "still kept for the runner");
    Log::setFile("");
}

TEST(LogEcho, StderrHearsTheLogOnlyWhenAskedButAlwaysHearsWhatThePlayerMustKnow) {
    struct Case {
        bool echo;
        bool forPlayer;
        bool onStderr;
    };
    for (Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true},
                   Case{true, true, true}}) {
        Log::setEcho(c.echo);
        testing::internal::CaptureStderr();
        if (c.forPlayer)
            Log::errorForPlayer("progress cannot be saved");
        else
            Log::error("progress cannot be saved");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, c.onStderr ? "error: progress cannot be saved\n" : "")
            << "echo " << c.echo << ", for the player " << c.forPlayer;
        EXPECT_EQ(Log::take().size(), 1u) << "every line is kept either way";
    }
    Log::setEcho(false);
}

// The game itself: a script with a data folder leaves its log in twirl.log and says nothing on
// stderr; --verbose adds stderr.
TEST(LogOfTheGame, GoesToTwirlLogInTheDataFolder) {
    const fs::path dir = scratch("game");
    const fs::path script = dir / "s.twirl";
    std::ofstream(script) << "start InGame\nframes 2\n";
    for (bool verbose : {false, true}) {
        const fs::path data = dir / (verbose ? "verbose" : "quiet");
        const fs::path err = dir / "stderr";
        std::string cmd = std::string(TWIRL_BINARY) + " --script " + script.string() +
                          " --data-dir " + data.string() + (verbose ? " --verbose" : "") +
                          " >/dev/null 2>" + err.string();
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        const std::string log = slurp(data / "twirl.log");
        EXPECT_NE(log.find("info: ---- gameplayHandler resetGameplay"), std::string::npos) << log;
        const std::string said = slurp(err);
        if (verbose)
            EXPECT_NE(said.find("info: ---- gameplayHandler resetGameplay"), std::string::npos);
        else
            EXPECT_EQ(said, "");
    }
    fs::remove_all(dir);
}

}  // namespace
