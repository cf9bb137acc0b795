#pragma once
// Internal to the SDL backend: the game's two faces (a bold and a regular sans), opened with
// SDL_ttf from the files fontconfig names. The renderer draws with them; the measure lays text
// out by the same glyphs.
#include <SDL_ttf.h>

struct GameFonts {
    TTF_Font* bold = nullptr;  // the regular face made bold when there is no bold one
    TTF_Font* regular = nullptr;  // the bold face when there is no regular one
};

// Both null when no sans face can be opened (SDL_ttf must be up). Close with closeGameFonts.
GameFonts openGameFonts();
void closeGameFonts(GameFonts& fonts);
