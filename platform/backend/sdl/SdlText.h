#pragma once
// Internal to the SDL backend (includes SDL): labels. Fonts found through fontconfig, each string
// rendered once into a texture of white glyphs (tinted when drawn, so a fading label reuses it),
// and the two triangles a label is drawn with.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "platform/Backend.h"

class SdlText {
  public:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        std::uint64_t lastFrame = 0;
    };

    // `fonts`: SDL_ttf is up, so fonts can be looked for.
    SdlText(SDL_Renderer* renderer, bool fonts);
    ~SdlText();
    SdlText(const SdlText&) = delete;
    SdlText& operator=(const SdlText&) = delete;

    bool hasFont() const { return bold_ != nullptr; }
    // The label's texture and the two triangles it is drawn with, in target pixels at `scale`
    // target pixels per logical pixel (null: nothing to draw). `frame` counts as its use.
    const Texture* quad(const TextDraw& text, float scaleX, float scaleY, std::uint64_t frame,
                        SDL_Vertex quad[6]);
    // Strings unseen for two seconds are let go (counters make a new string every frame).
    void evictUnused(std::uint64_t frame);
    // Every texture goes (the device was reset); the fonts stay.
    void reset();

  private:
    using Key = std::tuple<std::string, int, bool, int>;  // text, pixel size, bold, align
    const Texture* texture(const TextDraw& text, int pixelSize, std::uint64_t frame);
    void loadFonts();
    // Sets the font's size unless it has it already (false: it cannot be set).
    bool setSize(TTF_Font* font, int pixelSize);

    SDL_Renderer* renderer_;
    TTF_Font* bold_ = nullptr;
    TTF_Font* regular_ = nullptr;
    std::map<Key, Texture> texts_;
    std::map<TTF_Font*, int> fontSizes_;  // the size each font was last set to
};

// Fontconfig's best match for the pattern ("DejaVu Sans:bold"), or empty.
std::string findFontFile(const char* pattern);

// The game's two faces, a bold and a regular sans, opened with SDL_ttf (which must be up): the
// labels are drawn with them and the notices measured by them (createFontMeasure). Both null when
// no sans face can be opened.
struct GameFonts {
    TTF_Font* bold = nullptr;     // the regular face made bold when there is no bold one
    TTF_Font* regular = nullptr;  // the bold face when there is no regular one
};
GameFonts openGameFonts();
void closeGameFonts(GameFonts& fonts);
