#pragma once
// A headless game scene for the game's focused tests: the real "InGame" scene, built and past its
// first frame, on an in-memory store that a test may fill first.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Recording.h"
#include "platform/Registry.h"
#include "platform/Store.h"
#include "scenes/Scenes.h"

class InGameTest : public ::testing::Test {
protected:
    // Starts a new game (fresh statics and store) in the scene; `preset` may fill the store.
    void start(const std::function<void(StoreBackend&)>& preset = {}) {
        game.reset();
        game = std::make_unique<Engine>();
        sounds = &recordSounds(*game);
        if (preset) preset(game->store());
        registerScenes(*game);
        game->loadScene("InGame");
        game->step();
        takeSoundStarts();
        Log::take();
    }
    Engine& engine() { return *game; }
    // The sounds started since the last call.
    std::vector<SoundStart> takeSoundStarts() { return sounds->take(); }
    void steps(int n) {
        for (int i = 0; i < n; ++i) game->step();
    }
    GameObject* named(const std::string& name) {
        GameObject* o = Registry::find(name);
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    int storedInt(const std::string& key) {
        auto v = game->store().get(key);
        return v && std::holds_alternative<std::int32_t>(*v) ? std::get<std::int32_t>(*v) : -999999;
    }
    std::unique_ptr<Engine> game;
    RecordingAudio* sounds = nullptr;
};
