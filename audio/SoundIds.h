#pragma once
// Sound ids: an id's value is its slot in the scene catalogue's `Sounds` array.
#include <cstdint>

// The menu scene's catalogue.
enum class MenuSounds : std::int32_t { BG = 0, Button = 1, RestBtn = 2 };

// The game scene's catalogue.
enum class InGameSounds : std::int32_t {
    BG = 0,
    Button,
    Swipe,
    RestBtn,
    SpinLoop1,
    SpinLoop2,
    SpinLoop3,
    SpinLoop4,
    SpinLoop5,
    SpinLoop6,
    SpinLoop7,
    SpinLoop8,
    CoinEffect,
    Result,
    MoneyCoinBtn,
    BestScore,
    CoinScore1,
    CoinScore2,
    CoinDeduct,
    Unlock
};

// The catalogues of the scenes are laid out by these values.
static_assert(int(MenuSounds::RestBtn) == 2);
static_assert(int(InGameSounds::RestBtn) == 3);
static_assert(int(InGameSounds::SpinLoop1) == 4 && int(InGameSounds::SpinLoop8) == 11);
static_assert(int(InGameSounds::CoinEffect) == 12);
static_assert(int(InGameSounds::Result) == 13);
static_assert(int(InGameSounds::Unlock) == 19);
static_assert(sizeof(MenuSounds) == 4 && sizeof(InGameSounds) == 4);

