#pragma once
// The scripted runner: plays a script headless and deterministically, one line at a time.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Script.h"

class GameSetup;
// Called after every step the script runs (--timedemo draws and times each frame there).
using StepHook = std::function<void(GameSetup&)>;
// Called at each `phase NAME` line (--timedemo sums the frames up per phase).
using PhaseHook = std::function<void(const std::string&)>;

// Returns the process exit status: 0 when the script ran to its end, 2 for a malformed line or
// an unknown name (one error line naming the line on `err`), 1 when the script cannot be read.
int runScript(const Options& options, std::ostream& out, std::ostream& err,
              const StepHook& afterStep = {}, const PhaseHook& onPhase = {});

// Plays lines already parsed (app/Script.h); errors name the lines of `options.script`.
int runLines(const std::vector<script::Line>& lines, const Options& options, std::ostream& out,
             std::ostream& err, const StepHook& afterStep = {}, const PhaseHook& onPhase = {});

// Checks every line's shape without running anything: empty when fine, else "N: problem".
std::string checkScript(const std::string& text);
