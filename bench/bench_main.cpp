// Benchmarks of the game step and of a drawn frame (Google Benchmark), run by `make bench`.
//
//   game_step        one headless frame of the game scene with the top-speed spinner coasting
//                    (the HUD updating and the clicks firing)
//   spin_draw_list   that frame and its draw list: what every build computes before drawing
//   shop_draw_list   the same with the shop open over the scene, its previews turning
//   drawn_frame/*    the same scene drawn offscreen at 720 x 1280 and read back, with the
//                    renderer the game picks and with the software one
//   bare_frame/*     the floor: clear, read back and present a frame of the same size with the
//                    same renderer, in the same run
#include <benchmark/benchmark.h>

#include <memory>

#include "app/Setup.h"
#include "platform/Log.h"
#include "platform/backend/sdl/SdlPlatform.h"
#include "platform/Render.h"
#include "screens/upgradePage.h"
#include "spinner/spinCheck.h"

namespace {

std::unique_ptr<GameSetup> gameScene(bool render, const std::string& renderer = "auto",
                                     float supersample = 0) {
    Options o;
    o.render = render;
    o.renderer = renderer;
    o.supersample = supersample;
    auto game = std::make_unique<GameSetup>(o, /*headless=*/true);
    if (!game->ok()) return nullptr;
    game->engine().store().set("spinner", std::int32_t(29));  // the fastest spinner
    game->engine().store().set("showHelp1", std::string("true"));
    game->engine().store().set("showHelp2", std::string("true"));
    game->start("InGame");
    for (int i = 0; i < 30; ++i) game->engine().step();
    return game;
}

// Keeps the spinner turning at top speed, as after a fresh hard swipe.
void keepSpinning() {
    if (auto* s = spinCheck::Instance) {
        s->offsetValue = 1.0f;
        s->startedSpin = true;
        s->shownLevelComplete = false;
    }
}

void game_step(benchmark::State& state) {
    auto game = gameScene(false);
    if (!game) {
        state.SkipWithError("no game");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        if (++n % 60 == 0) keepSpinning();  // a coast of a second, then another push
        game->engine().step();
    }
    Log::clear();
}
BENCHMARK(game_step)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// A frame and its draw list, the spinner kept turning, or the shop open over it.
void drawListFrames(benchmark::State& state, bool shop) {
    auto game = gameScene(false);
    if (!game || (shop && !upgradePage::Instance)) {
        state.SkipWithError(shop ? "no shop" : "no game");
        return;
    }
    if (shop) {
        upgradePage::Instance->open();
        for (int i = 0; i < 90; ++i) game->engine().step();  // its entrance
    }
    DrawList list;
    int n = 0;
    for (auto _ : state) {
        if (!shop && ++n % 60 == 0) keepSpinning();
        game->engine().step();
        game->engine().buildDrawList(list);
        benchmark::DoNotOptimize(list.commands.data());
    }
    // What a frame hands the renderer: its commands and their corners.
    std::size_t corners = 0;
    for (const DrawCommand& c : list.commands) corners += c.vertices.size();
    state.counters["commands"] = double(list.commands.size());
    state.counters["corners"] = double(corners);
    Log::clear();
}
void spin_draw_list(benchmark::State& state) { drawListFrames(state, false); }
void shop_draw_list(benchmark::State& state) { drawListFrames(state, true); }
BENCHMARK(spin_draw_list)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(shop_draw_list)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void drawn(benchmark::State& state, const std::string& renderer, bool bare, float supersample = 0) {
    auto game = gameScene(true, renderer, supersample);
    if (!game || !game->platform()) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    keepSpinning();
    DrawList list;
    for (auto _ : state) {
        game->engine().step();
        if (bare) {
            state.SetIterationTime(measureBareFrameMicros(*game->platform(), 1) * 1e-6);
        } else {
            game->engine().buildDrawList(list);
            // measureFrameMicros renders, reads the pixels back and presents.
            state.SetIterationTime(measureFrameMicros(*game->platform(), list, 1) * 1e-6);
        }
    }
    state.SetLabel(game->platform()->rendererName());
    Log::clear();
}
void drawn_frame_auto(benchmark::State& s) { drawn(s, "auto", false); }
void bare_frame_auto(benchmark::State& s) { drawn(s, "auto", true); }
void drawn_frame_software(benchmark::State& s) { drawn(s, "software", false); }
void bare_frame_software(benchmark::State& s) { drawn(s, "software", true); }
// The renderer the game picks, drawing at the window's own resolution (no supersampling).
void drawn_frame_auto_x1(benchmark::State& s) { drawn(s, "auto", false, 1); }
void bare_frame_auto_x1(benchmark::State& s) { drawn(s, "auto", true, 1); }
BENCHMARK(drawn_frame_auto_x1)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(bare_frame_auto_x1)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(drawn_frame_auto)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(bare_frame_auto)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(drawn_frame_software)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(bare_frame_software)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
