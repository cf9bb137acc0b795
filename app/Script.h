#pragma once
// A runner script read into typed commands. Every line is parsed once, here: its words, numbers
// and ranges are checked, so running a script never meets a malformed value. The runner
// (app/Runner.cpp) executes the commands.
//
// Adding a command: a struct below, its place in `Command`, one row in the table of
// app/Script.cpp, and the runner's overload that executes it (the compiler asks for it).
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

#include "platform/Store.h"
#include "platform/Types.h"

namespace script {

// `set KEY int|float|string VALUE`: writes a persisted key (before the game starts too).
struct Set {
    std::string key;
    StoreValue value;
};
// `start SCENE`: starts in SCENE; only `set` may come before it.
struct Start {
    std::string scene;
};
// `frames N`, and `wait SECONDS` as round(60 x SECONDS) frames.
struct Frames {
    long count;
};
// `down X Y`, `move X Y`, `up`: the pointer on the logical screen, origin bottom-left.
struct Down {
    float x, y;
};
struct Move {
    float x, y;
};
struct Up {};
// `drag X1 Y1 X2 Y2 N`: down and one frame, then N frames moving the pointer a step before each.
struct Drag {
    float x1, y1, x2, y2;
    long steps;
};
// `tap NAME`: pointer-down, pointer-up and click on a button, then that frame runs.
struct Tap {
    std::string name;
};
// `key NAME`: a key press (Escape, AC_Back, PageUp, PageDown, Up, Down, Home, End, F11, F12), then
// one frame runs.
struct KeyPress {
    Key key;
};
// `wheel NOTCHES`: the mouse wheel (up positive), then one frame runs.
struct Wheel {
    float notches;
};
// Queries, each printing one line (or a line per record for `log`, `sounds`, `links`).
struct Get {
    std::string key;
};
struct Text {
    std::string name;
};
struct Shown {
    std::string name;
};
struct Pos {
    std::string name;
};
struct Scale {
    std::string name;
};
struct Rot {
    std::string name;
};
struct Scene {};
struct Log {};
struct Sounds {};
struct Links {};
// `screenshot FILE`: with --render, a PNG of the screen.
struct Screenshot {
    std::string file;
};
// `phase NAME`: with --timedemo the frames from here on are summed up under NAME as well (a line
// of their own); otherwise it does nothing.
struct Phase {
    std::string name;
};

using Command = std::variant<Set, Start, Frames, Down, Move, Up, Drag, Tap, KeyPress, Wheel, Get, Text,
                             Shown, Pos, Scale, Rot, Scene, Log, Sounds, Links, Screenshot, Phase>;

struct Line {
    int number;  // 1-based, in the script's text
    Command command;
};

// The whole script, or the first malformed line's problem as "N: problem".
struct Parsed {
    std::vector<Line> lines;
    std::string problem;  // empty when every line is fine
};
Parsed parse(std::istream& in);
Parsed parse(const std::string& text);

// The frames a line runs (start, tap, key and wheel run one).
long framesOf(const Command& command);

}  // namespace script
