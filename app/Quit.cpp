#include "app/Quit.h"

#include <signal.h>

namespace {
volatile sig_atomic_t received = 0;

extern "C" void noteSignal(int sig) { received = sig; }
}  // namespace

void catchQuitSignals() {
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A file-size limit then fails the write like a full disk (the store keeps the value and
    // says so) instead of killing the game.
    signal(SIGXFSZ, SIG_IGN);
}

int quitSignal() { return received; }
