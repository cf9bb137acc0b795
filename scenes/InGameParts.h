#pragma once
// What the game scene's builder hands to the builders of the shop and of the gift popup, which
// add their pages to the same canvas. Everything here exists before they are called.
#include <vector>

#include "platform/GameObject.h"

class spinCheck;
class gamePlayHandler;
class ResultPage;
class AudioClipManager;

struct InGameParts {
    GameObject* canvas = nullptr;      // the 720 x 1280 canvas, origin at the centre, y up
    GameObject* root = nullptr;        // the scene's root object (parent of the canvas)
    spinCheck* spinner = nullptr;      // the spinner component (fidgets, newFidgetIndex filled)
    gamePlayHandler* controller = nullptr;  // spinnerPrices, playAreaObj filled
    ResultPage* result = nullptr;
    AudioClipManager* sounds = nullptr;
    // Where the popups go: a layer above the HUD and the result page, below the tutorial hand.
    GameObject* popupLayer = nullptr;
    int spinnerCount = 30;             // spinner numbers 1..spinnerCount, slots 0..spinnerCount-1
};

// Built by the shop's and the gift popup's builders (scenes/ShopScene.cpp,
// scenes/GiftPopupScene.cpp); the game scene's builder calls both, shop first.
void buildShop(InGameParts& parts);
void buildGiftPopup(InGameParts& parts);
