#include "platform/backend/sdl/Fonts.h"

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "platform/Log.h"
#include "platform/backend/sdl/SdlPlatform.h"
#include "platform/backend/sdl/SdlRenderer.h"

GameFonts openGameFonts() {
    // Fontconfig always answers with its closest font, so the second pattern only matters on a
    // system without DejaVu where the first match is not a sans face SDL_ttf can read.
    auto open = [](std::initializer_list<const char*> patterns) -> TTF_Font* {
        for (const char* pattern : patterns) {
            const std::string file = findFontFile(pattern);
            if (file.empty()) continue;
            if (TTF_Font* font = TTF_OpenFont(file.c_str(), 32)) return font;
        }
        return nullptr;
    };
    GameFonts fonts;
    fonts.bold = open({"DejaVu Sans:bold", "sans-serif:bold"});
    fonts.regular = open({"DejaVu Sans", "sans-serif"});
    if (!fonts.bold && fonts.regular) {
        fonts.bold = fonts.regular;
        TTF_SetFontStyle(fonts.bold, TTF_STYLE_BOLD);
    }
    if (!fonts.regular) fonts.regular = fonts.bold;
    return fonts;
}

void closeGameFonts(GameFonts& fonts) {
    if (fonts.bold) TTF_CloseFont(fonts.bold);
    if (fonts.regular && fonts.regular != fonts.bold) TTF_CloseFont(fonts.regular);
    fonts = {};
}

namespace {
// Opens its own copy of the faces on first use, so that a script without a window lays text out
// as the window draws it.
class FontMeasure final : public TextMeasure {
public:
    ~FontMeasure() override {
        closeGameFonts(fonts_);
        if (ttfUp_) TTF_Quit();
        // Fontconfig's configuration, loaded to find the files, goes too (no leak at exit).
        if (tried_) FcFini();
    }
    float width(const std::string& text, float size, bool bold) override {
        if (!tried_) {
            tried_ = true;
            ttfUp_ = TTF_Init() == 0;
            if (ttfUp_) fonts_ = openGameFonts();
            if (!fonts_.bold) Log::warning("no font to measure text with: its width is estimated");
        }
        TTF_Font* font = bold ? fonts_.bold : fonts_.regular;
        if (!font || text.empty() || !std::isfinite(size) || size < 1) return 0;
        // At the size a label is drawn on the 720 x 1280 frame: the same pixels as a screenshot.
        const int pixels = int(std::lround(std::min(size, 1024.0f)));
        int w = 0, h = 0;
        if (TTF_SetFontSize(font, pixels) != 0 || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0)
            return 0;
        return float(w);
    }

private:
    GameFonts fonts_;
    bool tried_ = false, ttfUp_ = false;
};
}  // namespace

std::unique_ptr<TextMeasure> createFontMeasure() { return std::make_unique<FontMeasure>(); }
