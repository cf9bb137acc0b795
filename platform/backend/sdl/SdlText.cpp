/*
 * Turns label strings into textured quads and measures text with the same faces. For drawing,
 * quad() picks a glyph size in target pixels, takes the rendered string from a cache or renders it
 * on a miss, and places two triangles around the label's centre. Each cache entry carries the
 * frame it was last asked for, which evictUnused() compares with the current one. FontMeasure
 * opens separate handles through the same openGameFonts(), so setting a size while measuring
 * leaves the drawing fonts and their remembered sizes alone.
 */
#include "platform/backend/sdl/SdlText.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "platform/Log.h"
#include "platform/backend/sdl/SdlConvert.h"
#include "platform/backend/sdl/SdlPlatform.h"

namespace {
constexpr std::uint64_t kTextIdleFrames = 120;
// Caps the glyph size for both drawing and measuring; a cap changed in only one of them would make
// large labels differ from their measured width.
constexpr int kMaxFontPixels = 1024;
}  // namespace

std::string findFontFile(const char* pattern) {
    if (!FcInit()) return {};
    std::string file;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!pat) return {};
    // Both substitutions have to come before FcFontMatch: they apply the configuration's rules and
    // fill in the properties the pattern leaves open.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    if (match) {
        // The path string belongs to the match, so it is copied into the result before the match
        // is destroyed.
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
            std::error_code ec;
            if (std::filesystem::is_regular_file(reinterpret_cast<const char*>(path), ec))
                file = reinterpret_cast<const char*>(path);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return file;
}

SdlText::SdlText(SDL_Renderer* renderer, bool fonts) : renderer_(renderer) {
    if (fonts) loadFonts();
}

SdlText::~SdlText() {
    // Textures go while the renderer still exists: SDL_DestroyRenderer frees its textures itself,
    // so this object must be destroyed before its renderer.
    reset();
    if (bold_) TTF_CloseFont(bold_);
    // Both members can hold one handle when a face stood in for the other; closing it twice would
    // free it twice.
    if (regular_ && regular_ != bold_) TTF_CloseFont(regular_);
}

void SdlText::loadFonts() {
    const GameFonts fonts = openGameFonts();
    bold_ = fonts.bold;
    regular_ = fonts.regular;
    if (!bold_)
        Log::error(
            "no font found: fontconfig offers no sans-serif font SDL_ttf can open, so "
            "text labels are not drawn");
}

GameFonts openGameFonts() {
    // Fontconfig always answers with its closest font, so the second pattern only matters on a
    // system without DejaVu where the first match is not a sans face SDL_ttf can read.
    auto open = [](std::initializer_list<const char*> patterns) -> TTF_Font* {
        for (const char* pattern : patterns) {
            const std::string file = findFontFile(pattern);
            if (file.empty()) continue;
            // The 32 is only the size at opening; setSize() or width() sets the real one before
            // text is rendered or measured.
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
        // Fonts are closed before TTF_Quit, since closing them needs SDL_ttf still up.
        closeGameFonts(fonts_);
        if (ttfUp_) TTF_Quit();
        // Fontconfig's configuration, loaded to find the files, goes too (no leak at exit).
        if (tried_) FcFini();
    }
    float width(const std::string& text, float size, bool bold) override {
        if (!tried_) {
            // Set before the attempt, so a failed start is neither retried nor logged again on
            // later calls.
            tried_ = true;
            ttfUp_ = TTF_Init() == 0;
            if (ttfUp_) fonts_ = openGameFonts();
            if (!fonts_.bold) Log::warning("no font to measure text with: its width is estimated");
        }
        TTF_Font* font = bold ? fonts_.bold : fonts_.regular;
        if (!font || text.empty() || !std::isfinite(size) || size < 1) return 0;
        // At the size a label is drawn on the 720 x 1280 frame: the same pixels as a screenshot.
        const int pixels = int(std::lround(std::min(size, float(kMaxFontPixels))));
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

bool SdlText::setSize(TTF_Font* font, int pixelSize) {
    // SDL_ttf lets go of the glyphs it keeps at every size set, even the same one again: a
    // counter that changes every frame would have its digits drawn anew each time.
    auto it = fontSizes_.find(font);
    if (it != fontSizes_.end() && it->second == pixelSize) return true;
    if (TTF_SetFontSize(font, pixelSize) != 0) {
        // After a failure the size is forgotten, so the next call sets it again instead of relying
        // on an old entry.
        fontSizes_.erase(font);
        return false;
    }
    fontSizes_[font] = pixelSize;
    return true;
}

const SdlText::Texture* SdlText::texture(const TextDraw& text, int pixelSize,
                                         std::uint64_t frame) {
    const bool multiline = text.text.find('\n') != std::string::npos;
    // Alignment changes the pixels only when there are several lines. A single line gets -1, so
    // its left, centred and right uses share one texture and differ only in where quad() puts it.
    Key key{text.text, pixelSize, text.bold, multiline ? int(text.align) : -1};
    auto it = texts_.find(key);
    if (it != texts_.end()) {
        it->second.lastFrame = frame;
        return it->second.texture ? &it->second : nullptr;
    }
    TTF_Font* font = text.bold ? bold_ : regular_;
    Texture entry;
    entry.lastFrame = frame;
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surface = nullptr;
    if (setSize(font, pixelSize)) {
        if (multiline) {
            // The alignment is a setting of the font, not of the call, so it is set before each
            // wrapped rendering. The wrap width 0 below breaks lines only at newlines.
            TTF_SetFontWrappedAlign(font, text.align == TextAlign::Left ? TTF_WRAPPED_ALIGN_LEFT
                                          : text.align == TextAlign::Right
                                              ? TTF_WRAPPED_ALIGN_RIGHT
                                              : TTF_WRAPPED_ALIGN_CENTER);
            surface = TTF_RenderUTF8_Blended_Wrapped(font, text.text.c_str(), white, 0);
        } else {
            surface = TTF_RenderUTF8_Blended(font, text.text.c_str(), white);
        }
    }
    if (surface) {
        entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
        entry.width = surface->w;
        entry.height = surface->h;
        SDL_FreeSurface(surface);
        if (entry.texture) SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
    }
    // A string that cannot be drawn (only blanks, too large) is remembered as nothing to draw.
    auto& stored = texts_[key] = entry;
    // The pointer leads into the map: it survives later insertions, but not the entry's eviction
    // or reset().
    return stored.texture ? &stored : nullptr;
}

const SdlText::Texture* SdlText::quad(const TextDraw& text, float scaleX, float scaleY,
                                      std::uint64_t frame, SDL_Vertex quad[6]) {
    using sdlconv::sane;
    // Checking bold_ covers regular_ too, because openGameFonts() leaves either both null or
    // neither.
    if (!bold_ || text.text.empty()) return nullptr;
    if (!std::isfinite(text.size) || text.size <= 0 || !sane(text.x) || !sane(text.y))
        return nullptr;
    const int pixelSize = std::clamp(int(std::lround(text.size * scaleY)), 1, kMaxFontPixels);
    const Texture* tt = texture(text, pixelSize, frame);
    if (!tt) return nullptr;
    // Back to logical units: size 20 at scale 1.5 renders at 30 pixels, and a texture 90 pixels
    // wide counts as 60.
    const float w = tt->width / scaleX, h = tt->height / scaleY;
    const float boxW = std::isfinite(text.width) ? text.width : 0;
    // Offsets from the label's centre. With a box of 200 and text 60 wide, left is -30 centred,
    // -100 left-aligned and 40 right-aligned.
    float left = -w / 2;
    if (text.align == TextAlign::Left) left = -boxW / 2;
    if (text.align == TextAlign::Right) left = boxW / 2 - w;
    const float top = -h / 2;
    const float rad =
        (std::isfinite(text.rotation) ? text.rotation : 0) * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(rad), s = std::sin(rad);
    const SDL_Color color = sdlconv::toSdl(text.color);
    // Counter-clockwise on a y-down screen.
    auto corner = [&](float x, float y, float u, float v) -> SDL_Vertex {
        // At 90 degrees c is 0 and s is 1, so (10, 0) turns to (0, -10), which is up. Rotating
        // before scaling keeps the angle in logical space.
        const float rx = x * c + y * s, ry = -x * s + y * c;
        return {{(text.x + rx) * scaleX, (text.y + ry) * scaleY}, color, {u, v}};
    };
    const SDL_Vertex a = corner(left, top, 0, 0), b = corner(left + w, top, 1, 0),
                     d = corner(left + w, top + h, 1, 1), e = corner(left, top + h, 0, 1);
    const SDL_Vertex corners[6] = {a, b, d, a, d, e};
    std::copy(corners, corners + 6, quad);
    return tt;
}

void SdlText::evictUnused(std::uint64_t frame) {
    for (auto it = texts_.begin(); it != texts_.end();) {
        // The subtraction is unsigned: a frame number lower than lastFrame would wrap to a huge
        // age and drop the entry, so callers must pass a counter that never goes back.
        if (frame - it->second.lastFrame > kTextIdleFrames) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlText::reset() {
    for (auto& [key, entry] : texts_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    texts_.clear();
}
