#include "platform/backend/sdl/SdlPainter.h"

#include <algorithm>
#include <cmath>

#include "platform/backend/sdl/SdlConvert.h"
#include "platform/backend/sdl/SoftwareTriangles.h"

using sdlconv::sane;
using sdlconv::toSdl;

namespace {

// Two triangles that tile an axis-aligned rectangle, one colour, u following x and v following
// y (either way round): what SDL's software renderer can copy as a rectangle.
struct Quad {
    float x0, y0, x1, y1;  // logical pixels
    float u0, v0, u1, v1;  // at x0/y0 and x1/y1; a mirrored picture has u0 > u1
    Color color;
};

bool asQuad(const std::vector<DrawVertex>& v, Quad& q) {
    constexpr float eps = 1e-3f;
    auto same = [](float a, float b) { return std::fabs(a - b) <= eps; };
    for (const DrawVertex& p : v)
        if (!sane(p.x) || !sane(p.y) || !std::isfinite(p.u) || !std::isfinite(p.v)) return false;
    q.x0 = q.x1 = v[0].x;
    q.y0 = q.y1 = v[0].y;
    for (const DrawVertex& p : v) {
        q.x0 = std::min(q.x0, p.x), q.x1 = std::max(q.x1, p.x);
        q.y0 = std::min(q.y0, p.y), q.y1 = std::max(q.y1, p.y);
    }
    if (q.x1 - q.x0 < eps || q.y1 - q.y0 < eps) return false;
    int corner[6];
    bool seenU[2] = {false, false}, seenV[2] = {false, false};
    for (int i = 0; i < 6; ++i) {
        const DrawVertex& p = v[i];
        const bool right = same(p.x, q.x1), bottom = same(p.y, q.y1);
        if ((!right && !same(p.x, q.x0)) || (!bottom && !same(p.y, q.y0))) return false;
        if (!(p.color == v[0].color)) return false;
        corner[i] = int(right) | int(bottom) << 1;
        float& u = right ? q.u1 : q.u0;
        float& w = bottom ? q.v1 : q.v0;
        if (seenU[right] && !same(u, p.u)) return false;
        if (seenV[bottom] && !same(w, p.v)) return false;
        u = p.u, w = p.v;
        seenU[right] = seenV[bottom] = true;
    }
    // Each triangle has three different corners and they share a diagonal.
    auto mask = [&](int t) {
        return (1 << corner[t * 3]) | (1 << corner[t * 3 + 1]) | (1 << corner[t * 3 + 2]);
    };
    const int a = mask(0), b = mask(1);
    if (__builtin_popcount(a) != 3 || __builtin_popcount(b) != 3 || (a | b) != 0xF) return false;
    const int shared = a & b;
    if (shared != 0b1001 && shared != 0b0110) return false;
    q.color = v[0].color;
    return q.u0 != q.u1 && q.v0 != q.v1;
}

// Whole target pixels, rounded the same way at shared edges.
SDL_Rect targetRect(const Quad& q, float sx, float sy) {
    const int x = int(std::lround(q.x0 * sx)), y = int(std::lround(q.y0 * sy));
    return {x, y, int(std::lround(q.x1 * sx)) - x, int(std::lround(q.y1 * sy)) - y};
}

// The tint a picture's scaled copy carries, packed: a blended picture's copy carries its tint
// too, since SDL blends an untinted picture on a fast path, a tinted one per pixel through its
// generic one.
std::uint32_t scaledTint(SDL_BlendMode mode, SDL_Color c) {
    if (mode != SDL_BLENDMODE_BLEND) return TextureCache::kUntinted;
    return std::uint32_t(c.r) << 24 | std::uint32_t(c.g) << 16 | std::uint32_t(c.b) << 8 | c.a;
}

std::size_t triangleVertices(const DrawCommand& command) { return command.vertices.size() / 3 * 3; }

// Whether a triangle's corners are worth drawing (garbage ones are left out).
bool saneTriangle(const DrawVertex* v) {
    return sane(v[0].x) & sane(v[0].y) & sane(v[1].x) & sane(v[1].y) & sane(v[2].x) & sane(v[2].y);
}

// An added glow adds nothing where its texels, faded by the alpha, round to zero (SDL works in
// whole 1/255 steps): each run of its tiles that show, in the glow's own pixels (`dst` is where
// it lands), left to right, row by row, while `run` says go on.
template <class Run>
bool forRunsThatShow(const SDL_Rect& dst, const std::vector<std::uint8_t>& tiles, Uint8 alpha,
                     const Run& run) {
    const int tile = TextureCache::kGlowTile;
    const int across = (dst.w + tile - 1) / tile;
    auto shows = [&](int tx, int ty) {
        return int(tiles[std::size_t(ty * across + tx)]) * alpha >= 255;
    };
    for (int ty = 0; ty * tile < dst.h; ++ty)
        for (int tx = 0; tx < across;) {
            if (!shows(tx, ty)) {
                ++tx;
                continue;
            }
            int end = tx + 1;
            while (end < across && shows(end, ty)) ++end;
            const int x = tx * tile, y = ty * tile;
            if (!run(SDL_Rect{x, y, std::min(end * tile, dst.w) - x, std::min(tile, dst.h - y)}))
                return false;
            tx = end;
        }
    return true;
}

}  // namespace

struct Painter::Copy {
    Quad q;  // u0 <= u1 and v0 <= v1 (flip says which were swapped)
    SDL_Rect dst{0, 0, 0, 0};
    SDL_Rect src{0, 0, 0, 0};  // texels of the picture
    int flip = 0;              // SDL_RendererFlip
    bool whole = false;        // the whole picture
    bool filled = false;       // no picture (or a white one): a filled rectangle
    SDL_Color color{255, 255, 255, 255};
    // A whole picture at another size than its own: the scaled copy it is drawn from if made.
    std::optional<TextureCache::ScaledKey> scaled;
};

Painter::Painter(SDL_Renderer* renderer, TextureCache& textures, SdlText& text, bool software,
                 bool fillsTriangles)
    : renderer_(renderer),
      textures_(textures),
      text_(text),
      software_(software),
      fillsTriangles_(fillsTriangles) {}

void Painter::setTarget(SDL_Texture* target, int w, int h) {
    target_ = target;
    targetW_ = w;
    targetH_ = h;
    scaleX_ = w / float(kLogicalWidth);
    scaleY_ = h / float(kLogicalHeight);
}

void Painter::setClip(const Box* clip) {
    if (clip)
        clip_ = sdlconv::toSdl(*clip);
    else
        clip_.reset();
    SDL_RenderSetClipRect(renderer_, clip_ ? &*clip_ : nullptr);
}

bool Painter::describeCopy(const DrawCommand& command, const TextureCache::ImageTexture* entry,
                           SDL_BlendMode mode, Copy& copy) {
    Quad& q = copy.q;
    if (!asQuad(command.vertices, q)) return false;
    copy.color = toSdl(q.color);
    copy.dst = targetRect(q, scaleX_, scaleY_);
    copy.filled = !entry || entry->white;  // a white picture tinted is a filled rectangle
    if (copy.filled) return true;
    const auto image = entry->image.lock();
    if (!image) return false;
    copy.flip = (q.u0 > q.u1 ? SDL_FLIP_HORIZONTAL : 0) | (q.v0 > q.v1 ? SDL_FLIP_VERTICAL : 0);
    if (q.u0 > q.u1) std::swap(q.u0, q.u1);
    if (q.v0 > q.v1) std::swap(q.v0, q.v1);
    copy.whole = q.u0 <= 1e-4f && q.v0 <= 1e-4f && q.u1 >= 1 - 1e-4f && q.v1 >= 1 - 1e-4f;
    copy.src = {0, 0, image->width, image->height};
    if (!copy.whole) {
        copy.src.x = int(std::lround(std::max(0.0f, q.u0) * image->width));
        copy.src.y = int(std::lround(std::max(0.0f, q.v0) * image->height));
        copy.src.w = int(std::lround(std::min(1.0f, q.u1) * image->width)) - copy.src.x;
        copy.src.h = int(std::lround(std::min(1.0f, q.v1) * image->height)) - copy.src.y;
    } else if (copy.dst.w != image->width || copy.dst.h != image->height) {
        copy.scaled = TextureCache::ScaledKey{image->id.value(), copy.dst.w, copy.dst.h,
                                              scaledTint(mode, copy.color),
                                              fillsTriangles_ && mode == SDL_BLENDMODE_ADD && !copy.flip};
    }
    return true;
}

void Painter::prepare(const DrawCommand& command) {
    if (!command.texture) return;
    const TextureCache::ImageTexture* entry = textures_.image(command.texture);
    if (!entry || !software_ || triangleVertices(command) != 6) return;
    Copy copy;
    if (!describeCopy(command, entry, blendMode(command, entry), copy) || !copy.scaled) return;
    if (copy.dst.w <= 0 || copy.dst.h <= 0) return;
    // A layer of half the screen or more (the shop's backdrop and glow) stands still at the
    // frame's start and is kept with the copy of that start: a scaled copy would only take memory.
    if (long(copy.dst.w) * copy.dst.h * 2 >= long(targetW_) * targetH_) return;
    textures_.wantScaled(*copy.scaled, entry->texture);
}

bool Painter::drawnFromCopy(const DrawCommand& command) {
    if (!software_ || !command.texture || triangleVertices(command) != 6) return false;
    const TextureCache::ImageTexture* entry = textures_.image(command.texture);
    Copy copy;
    return entry && describeCopy(command, entry, blendMode(command, entry), copy) &&
           copy.scaled && textures_.madeScaled(*copy.scaled, entry->texture);
}

Box Painter::bounds(const DrawCommand& command) {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    auto add = [&](float x, float y) {
        if (!sane(x) || !sane(y)) return;  // such triangles are not drawn
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    };
    if (command.kind == DrawCommand::Kind::Mesh) {
        const MeshDraw& m = command.mesh;
        add(m.x0 * scaleX_, m.y0 * scaleY_);
        add(m.x1 * scaleX_, m.y1 * scaleY_);
    } else if (command.kind == DrawCommand::Kind::Text) {
        SDL_Vertex quad[6];
        if (text_.quad(command.text, scaleX_, scaleY_, textures_.frame(), quad))
            for (const SDL_Vertex& v : quad) add(v.position.x, v.position.y);
    } else {
        for (const DrawVertex& v : command.vertices) add(v.x * scaleX_, v.y * scaleY_);
    }
    if (x1 < x0 || y1 < y0) return {};
    const int left = int(std::floor(x0)) - 1, top = int(std::floor(y0)) - 1;
    return {left, top, int(std::ceil(x1)) + 1 - left, int(std::ceil(y1)) + 1 - top};
}

Box Painter::hides(const DrawCommand& command) {
    // Only the software renderer fills such a quad as a rectangle of whole pixels (drawQuad).
    if (!software_ || command.kind != DrawCommand::Kind::Triangles || command.vertices.size() != 6)
        return {};
    const TextureCache::ImageTexture* entry =
        command.texture ? textures_.image(command.texture) : nullptr;
    if (command.texture && !entry) return {};  // not drawn at all
    const SDL_BlendMode mode = blendMode(command, entry);
    Copy copy;
    if (mode != SDL_BLENDMODE_NONE || !describeCopy(command, entry, mode, copy) || !copy.filled)
        return {};
    return sdlconv::toBox(copy.dst);
}

bool Painter::clipsExactly(const DrawCommand& command) {
    // SDL clips geometry and fills pixel by pixel and a 1:1 copy texel by texel, but a scaled
    // copy that is clipped starts its sampling elsewhere, and SDL may turn a picture's or a
    // label's triangles into such a copy.
    if (!software_) return true;  // a GL scissor clips every pixel exactly
    if (command.kind == DrawCommand::Kind::Text) return labelCopiedOneToOne(command.text);
    if (!command.texture) return true;
    if (command.vertices.size() != 6) return false;
    const TextureCache::ImageTexture* entry = textures_.image(command.texture);
    Copy copy;
    if (!describeCopy(command, entry, blendMode(command, entry), copy)) return false;
    if (copy.filled) return true;  // a filled rectangle, or nothing drawn (no texture)
    // A mirrored picture is turned and scaled into a scratch surface first, which is copied 1:1.
    if (copy.flip) return true;
    if (!copy.scaled) return copy.src.w == copy.dst.w && copy.src.h == copy.dst.h;
    return textures_.scaled(*copy.scaled, entry->texture) != nullptr;
}

bool Painter::labelCopiedOneToOne(const TextDraw& text) {
    SDL_Vertex quad[6];
    const SdlText::Texture* tt = text_.quad(text, scaleX_, scaleY_, textures_.frame(), quad);
    if (!tt) return true;  // nothing drawn
    // The two triangles of a level label make an axis-aligned rectangle of one colour, which
    // SDL copies as a rectangle of the width and height it truncates to: 1:1 when those are the
    // texture's.
    const SDL_FPoint a = quad[0].position, b = quad[1].position, d = quad[2].position,
                     e = quad[5].position;
    if (!(a.y == b.y && a.x == e.x && b.x == d.x && d.y == e.y && a.x < b.x && a.y < e.y))
        return false;
    return int(d.x - a.x) == tt->width && int(d.y - a.y) == tt->height;
}

std::size_t Painter::firstVisible(const DrawList& list) {
    for (std::size_t i = list.commands.size(); i-- > 0;) {
        const DrawCommand& c = list.commands[i];
        if (c.kind != DrawCommand::Kind::Triangles || c.blend != BlendMode::Alpha ||
            c.vertices.size() != 6 || !c.texture)
            continue;
        Quad q;
        if (!asQuad(c.vertices, q) || q.color.a < 1) continue;
        if (q.x0 > 0 || q.y0 > 0 || q.x1 < float(kLogicalWidth) || q.y1 < float(kLogicalHeight))
            continue;
        // Only a picture of the whole texture, opaque in every texel, hides everything.
        if (std::min(q.u0, q.u1) > 1e-4f || std::min(q.v0, q.v1) > 1e-4f ||
            std::max(q.u0, q.u1) < 1 - 1e-4f || std::max(q.v0, q.v1) < 1 - 1e-4f)
            continue;
        const TextureCache::ImageTexture* entry = textures_.image(c.texture);
        if (entry && entry->opaque) return i;
    }
    return list.commands.size();
}

void Painter::draw(const DrawCommand& command) {
    if (command.kind == DrawCommand::Kind::Text) {
        drawText(command.text);
    } else if (command.kind == DrawCommand::Kind::Mesh) {
        if (!meshes_) return;
        const Box clip = clip_ ? sdlconv::toBox(*clip_) : Box{};
        meshes_->draw(renderer_, command, targetW_, targetH_, clip_ ? &clip : nullptr);
    } else {
        drawTriangles(command);
    }
}

SDL_BlendMode Painter::blendMode(const DrawCommand& command,
                                 const TextureCache::ImageTexture* entry) {
    bool opaque = command.blend == BlendMode::Alpha && (!entry || entry->opaque);
    const std::size_t count = triangleVertices(command);
    for (std::size_t i = 0; i < count && opaque; ++i) opaque = command.vertices[i].color.a >= 1;
    // Opaque triangles skip blending: the same pixels, and SDL's software rasterizer blends
    // through a scratch surface per triangle, which made a spinner cost tens of milliseconds.
    return opaque ? SDL_BLENDMODE_NONE : toSdl(command.blend);
}

void Painter::drawTriangles(const DrawCommand& command) {
    const std::size_t count = triangleVertices(command);
    if (count == 0) return;
    SDL_Texture* texture = nullptr;
    const TextureCache::ImageTexture* entry = nullptr;
    if (command.texture) {
        entry = textures_.image(command.texture);
        if (!entry) return;
        texture = entry->texture;
    }
    const SDL_BlendMode mode = blendMode(command, entry);
    const bool opaque = mode == SDL_BLENDMODE_NONE;
    if (software_ && count == 6 && drawQuad(command, entry, mode)) return;
    // On the software renderer a mesh with a fading outline is drawn in runs, in its order:
    // its opaque triangles unblended, only the band's blended.
    const bool runs = software_ && !opaque && command.blend == BlendMode::Alpha &&
                      (!entry || entry->opaque);
    auto triangleOpaque = [&](std::size_t i) {
        const DrawVertex* v = &command.vertices[i];
        return v[0].color.a >= 1 && v[1].color.a >= 1 && v[2].color.a >= 1;
    };
    if (!texture && (opaque || runs) && fillTriangles(command, runs, triangleOpaque)) return;
    if (!runs) {
        drawGeometry(command, 0, count, texture, mode);
        return;
    }
    // A run ends at the first drawn triangle of the other kind.
    bool runOpaque = triangleOpaque(0);
    std::size_t start = 0;
    for (std::size_t i = 0; i < count; i += 3) {
        if (!saneTriangle(&command.vertices[i]) || triangleOpaque(i) == runOpaque) continue;
        drawGeometry(command, start, i, texture, runOpaque ? SDL_BLENDMODE_NONE : mode);
        start = i;
        runOpaque = !runOpaque;
    }
    drawGeometry(command, start, count, texture, runOpaque ? SDL_BLENDMODE_NONE : mode);
}

void Painter::drawGeometry(const DrawCommand& command, std::size_t first, std::size_t last,
                           SDL_Texture* texture, SDL_BlendMode mode) {
    // One pass over the vertices into the arrays SDL reads: positions in target pixels, colours
    // as bytes and, for a picture, texture coordinates (a mesh of the shop's previews has
    // thousands of vertices a frame).
    const std::size_t count = last - first;
    xy_.resize(count * 2);
    colours_.resize(count);
    uv_.resize(texture ? count * 2 : 0);
    const DrawVertex* in = command.vertices.data() + first;
    float* xy = xy_.data();
    SDL_Color* colour = colours_.data();
    float* uv = uv_.data();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; i += 3) {
        const DrawVertex* v = in + i;
        if (!saneTriangle(v)) continue;
        for (int k = 0; k < 3; ++k, ++kept) {
            xy[kept * 2] = v[k].x * scaleX_;
            xy[kept * 2 + 1] = v[k].y * scaleY_;
            colour[kept] = toSdl(v[k].color);
        }
        if (texture)
            for (int k = 0; k < 3; ++k) {
                const std::size_t at = (kept - 3 + std::size_t(k)) * 2;
                uv[at] = std::isfinite(v[k].u) ? v[k].u : 0;
                uv[at + 1] = std::isfinite(v[k].v) ? v[k].v : 0;
            }
    }
    if (kept == 0) return;
    if (texture)
        SDL_SetTextureBlendMode(texture, mode);
    else
        SDL_SetRenderDrawBlendMode(renderer_, mode);
    // Without a picture SDL reads no texture coordinates.
    SDL_RenderGeometryRaw(renderer_, texture, xy, 2 * sizeof(float), colour, sizeof(SDL_Color),
                          texture ? uv : xy, 2 * sizeof(float), int(kept), nullptr, 0, 0);
}

template <class Opaque>
bool Painter::fillTriangles(const DrawCommand& command, bool runs, const Opaque& triangleOpaque) {
    if (!fillsTriangles_) return false;
    const std::size_t count = triangleVertices(command);
    scratch_.clear();
    blends_.clear();
    scratch_.reserve(count);
    for (std::size_t i = 0; i < count; i += 3) {
        const DrawVertex* v = &command.vertices[i];
        if (!saneTriangle(v)) continue;
        for (int k = 0; k < 3; ++k)
            scratch_.push_back({{v[k].x * scaleX_, v[k].y * scaleY_}, toSdl(v[k].color), {0, 0}});
        blends_.push_back(runs && !triangleOpaque(i));
    }
    const SDL_Rect clip = clip_ ? *clip_ : SDL_Rect{0, 0, targetW_, targetH_};
    SDL_Rect area;
    if (!swtri::drawnOneByOne(scratch_.data(), scratch_.size(), clip, area)) return false;
    if (area.w <= 0 || area.h <= 0) return true;  // SDL would draw no pixel of them either
    // The pixels under them, read back (which draws what is queued before), filled, put back.
    fillPixels_.resize(std::size_t(area.w) * std::size_t(area.h));
    if (SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_ARGB8888, fillPixels_.data(),
                             area.w * 4) != 0)
        return false;
    for (std::size_t t = 0; t < blends_.size(); ++t)
        swtri::fill(fillPixels_.data(), area.w, area, clip, &scratch_[t * 3], blends_[t] != 0);
    return SDL_UpdateTexture(target_, &area, fillPixels_.data(), area.w * 4) == 0;
}

bool Painter::drawQuad(const DrawCommand& command, const TextureCache::ImageTexture* entry,
                       SDL_BlendMode mode) {
    Copy copy;
    if (!describeCopy(command, entry, mode, copy)) return false;
    const SDL_Rect& dst = copy.dst;
    const SDL_Color c = copy.color;
    if (dst.w <= 0 || dst.h <= 0) return true;
    if (copy.filled) {
        // SDL 2.26 draws a one-colour quad as a rectangle but blends it even when asked to add;
        // its filled rectangle adds correctly.
        SDL_SetRenderDrawBlendMode(renderer_, mode);
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRect(renderer_, &dst);
        return true;
    }
    if (copy.src.w <= 0 || copy.src.h <= 0) return false;
    SDL_Texture* texture = entry->texture;
    SDL_Rect src = copy.src;
    bool tinted = false;  // drawn from a copy that carries the tint
    if (copy.scaled) {
        if (const auto* texels = textures_.scaledTexels(*copy.scaled, texture)) {
            const auto image = entry->image.lock();
            return image && addGlow(copy, *texels, textures_.glowTiles(*image, dst.w, dst.h));
        }
        if (SDL_Texture* scaled = textures_.scaled(*copy.scaled, texture)) {
            texture = scaled;
            src = {0, 0, dst.w, dst.h};
            tinted = std::get<3>(*copy.scaled) != TextureCache::kUntinted;
        }
    }
    SDL_SetTextureBlendMode(texture, mode);
    SDL_SetTextureColorMod(texture, tinted ? 255 : c.r, tinted ? 255 : c.g, tinted ? 255 : c.b);
    SDL_SetTextureAlphaMod(texture, tinted ? 255 : c.a);
    const bool oneToOne = copy.whole && !copy.flip && src.w == dst.w && src.h == dst.h;
    if (mode == SDL_BLENDMODE_ADD && oneToOne) {
        // An added glow adds nothing where its texels, faded by the alpha, round to zero (SDL
        // works in whole 1/255 steps): its empty corners and rim are not drawn at all.
        const auto image = entry->image.lock();
        forRunsThatShow(dst, textures_.glowTiles(*image, dst.w, dst.h), c.a, [&](const SDL_Rect& s) {
            const SDL_Rect d{dst.x + s.x, dst.y + s.y, s.w, s.h};
            SDL_RenderCopy(renderer_, texture, &s, &d);  // one copy per run
            return true;
        });
    } else if (mode == SDL_BLENDMODE_BLEND && c.a == 255 && oneToOne && entry->inside.w > 0) {
        // A panel with soft edges: its opaque inside is copied without blending (the same
        // pixels at full alpha), only the edges around it are blended.
        const auto image = entry->image.lock();
        const float fx = float(dst.w) / float(image->width);
        const float fy = float(dst.h) / float(image->height);
        const SDL_Rect& in = entry->inside;  // texels; one more texel of margin for filtering
        const int x0 = int(std::ceil(float(in.x + 1) * fx));
        const int x1 = int(std::floor(float(in.x + in.w - 1) * fx));
        const int y0 = int(std::ceil(float(in.y + 1) * fy));
        const int y1 = int(std::floor(float(in.y + in.h - 1) * fy));
        auto part = [&](int x, int y, int w, int h) {
            if (w <= 0 || h <= 0) return;
            const SDL_Rect s{x, y, w, h}, d{dst.x + x, dst.y + y, w, h};
            SDL_RenderCopy(renderer_, texture, &s, &d);
        };
        if (x1 - x0 > 0 && y1 - y0 > 0) {
            part(0, 0, dst.w, y0);
            part(0, y1, dst.w, dst.h - y1);
            part(0, y0, x0, y1 - y0);
            part(x1, y0, dst.w - x1, y1 - y0);
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
            part(x0, y0, x1 - x0, y1 - y0);
        } else {
            SDL_RenderCopy(renderer_, texture, &src, &dst);
        }
    } else if (copy.flip) {
        SDL_RenderCopyEx(renderer_, texture, &src, &dst, 0, nullptr, SDL_RendererFlip(copy.flip));
    } else {
        SDL_RenderCopy(renderer_, texture, &src, &dst);
    }
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    return true;
}

bool Painter::addGlow(const Copy& copy, const std::vector<std::uint32_t>& texels,
                      const std::vector<std::uint8_t>& tiles) {
    const SDL_Rect& dst = copy.dst;
    const SDL_Rect frame{0, 0, targetW_, targetH_};
    SDL_Rect open;  // what may be drawn on: the clip within the frame
    if (!SDL_IntersectRect(clip_ ? &*clip_ : &frame, &frame, &open)) return true;
    // Under each run of tiles that show: the pixels read back (which draws what is queued
    // before), added to, put back.
    return forRunsThatShow(dst, tiles, copy.color.a, [&](const SDL_Rect& s) {
        const SDL_Rect run{dst.x + s.x, dst.y + s.y, s.w, s.h};
        SDL_Rect part;
        if (!SDL_IntersectRect(&run, &open, &part)) return true;
        fillPixels_.resize(std::size_t(part.w) * std::size_t(part.h));
        if (SDL_RenderReadPixels(renderer_, &part, SDL_PIXELFORMAT_ARGB8888, fillPixels_.data(),
                                 part.w * 4) != 0)
            return false;
        swtri::add(fillPixels_.data(), part.w, part, part, texels.data(), dst.w, {dst.x, dst.y},
                   copy.color);
        return SDL_UpdateTexture(target_, &part, fillPixels_.data(), part.w * 4) == 0;
    });
}

void Painter::drawText(const TextDraw& text) {
    SDL_Vertex quad[6];
    const SdlText::Texture* tt = text_.quad(text, scaleX_, scaleY_, textures_.frame(), quad);
    if (!tt) return;
    SDL_SetTextureBlendMode(tt->texture, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer_, tt->texture, quad, 6, nullptr, 0);
}
