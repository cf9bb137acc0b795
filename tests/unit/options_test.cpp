// The command line: every value an option cannot take is refused with one line, never taken in
// part or replaced by a default.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "app/Options.h"

namespace {

// The pointers in argv point into this function's own copy of the strings, so "twirl" goes in
// first: inserting later would move them. It fills the program-name slot, which makes the caller's
// first string the first option. No null pointer ends argv, so only the count marks its end.
std::optional<Options> parse(std::vector<std::string> args, std::string& error) {
    args.insert(args.begin(), "twirl");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return parseOptions(int(argv.size()), argv.data(), error);
}

TEST(Options, RefusesValuesAnOptionCannotTake) {
    // Each row is a whole command line. 18446744073709551616 is 2^64, one more than 64 bits hold,
    // and the last row is an option with its value left out.
    const std::vector<std::vector<std::string>> refused = {
        {"--report-writes", "abc"},   {"--report-writes", "-1"},    {"--report-writes", "3x"},
        {"--report-writes", "987654"}, {"--report-writes", ""},      {"--first-frame-fd", "1.5"},
        {"--window", "100x100junk"},  {"--window", "100"},          {"--window", "x100"},
        {"--window", "99x100"},       {"--window", "100x16385"},    {"--window", "+200x300"},
        {"--window", " 200x300"},     {"--supersample", "0x2"},     {"--supersample", "0"},
        {"--supersample", "4.5"},     {"--supersample", "1e0"},     {"--supersample", "nan"},
        {"--supersample", " 2"},      {"--supersample", "2."},      {"--seed", "18446744073709551616"},
        {"--seed", "-1"},             {"--seed", "12a"},            {"--seed", ""},
        {"--seed", "+5"},             {"--renderer", "vulkan"},     {"--seed"},
    };
    for (const auto& args : refused) {
        // Fresh for each row, so a message left by an earlier row cannot pass for this one's.
        std::string error;
        EXPECT_FALSE(parse(args, error)) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(Options, TakesTheValuesItShould) {
    std::string error;
    // The capital X is accepted as well, and the seed is 2^64 - 1, the largest that fits.
    auto o = parse({"--window", "720X1280", "--supersample", "2.5", "--seed", "18446744073709551615",
                    "--report-writes", "2"},
                   error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->windowWidth, 720);
    EXPECT_EQ(o->windowHeight, 1280);
    EXPECT_FLOAT_EQ(o->supersample, 2.5f);
    EXPECT_EQ(o->seed, 18446744073709551615ull);
    EXPECT_EQ(o->reportWrites, 2);
    // A descriptor that is not open is refused: writes must go where the caller reads them.
    int fd = open("/dev/null", O_WRONLY);
    ASSERT_GE(fd, 0);
    // From here on this string hides the function open(), so the descriptor has to be opened
    // before it.
    std::string open = std::to_string(fd);
    EXPECT_TRUE(parse({"--report-writes", open}, error));
    close(fd);
    // The same number is refused once closed. Nothing may open a descriptor in between, since the
    // system would hand out the freed number again.
    EXPECT_FALSE(parse({"--report-writes", open}, error));
}

}  // namespace
