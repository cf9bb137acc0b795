#include "platform/Render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace {
constexpr float kPi = 3.14159265358979f;

// Inlined: a mesh clamps three corners of every triangle it draws.
[[gnu::always_inline]] inline Color clampColor(Color c) {
    return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
            std::clamp(c.a, 0.0f, 1.0f)};
}

// A triangle's place in the back-to-front order: its depth's bits, made to order as the depths
// do (the sign bit turned, negative depths' bits all turned), and where it is in the list.
struct DepthKey {
    std::uint32_t order;
    std::uint32_t at;
};
std::uint32_t depthOrder(float depth) {
    std::uint32_t u;
    std::memcpy(&u, &depth, sizeof u);
    return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

// Sorts by depth, a byte at a time from the lowest (a radix sort): equal depths keep their
// order, so every build draws the same, and it takes a fraction of a comparison sort's time on
// the thousand triangles a mesh shows.
void sortByDepth(std::vector<DepthKey>& keys, std::vector<DepthKey>& scratch) {
    const std::size_t n = keys.size();
    if (n < 2) return;
    std::uint32_t count[4][256] = {};
    for (const DepthKey& k : keys)
        for (int b = 0; b < 4; ++b) ++count[b][(k.order >> (8 * b)) & 0xFF];
    scratch.resize(n);
    DepthKey* from = keys.data();
    DepthKey* to = scratch.data();
    for (int b = 0; b < 4; ++b) {
        std::uint32_t* c = count[b];
        if (c[(from[0].order >> (8 * b)) & 0xFF] == n) continue;  // one value: nothing moves
        std::uint32_t sum = 0;
        for (int v = 0; v < 256; ++v) {
            const std::uint32_t here = c[v];
            c[v] = sum;
            sum += here;
        }
        for (std::size_t i = 0; i < n; ++i) to[c[(from[i].order >> (8 * b)) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != keys.data()) std::copy(from, from + n, keys.data());
}
}  // namespace

Color Material::getColor(const std::string& property) const {
    auto it = colors.find(property);
    return it == colors.end() ? Color::white() : it->second;
}

Color Material::drawColor() const {
    return drawColorProperty.empty() ? color : getColor(drawColorProperty);
}

Vec2 DrawContext::toScreen(const Vec3& w) const {
    float f = cameraDistance / std::max(1.0f, cameraDistance - w.z);
    return {kLogicalWidth / 2.0f + w.x * f, kLogicalHeight / 2.0f - w.y * f};
}

Text* findLabel(GameObject& object) { return object.getComponentInChildren<Text>(true); }

// ---- UIImage -------------------------------------------------------------------------------

void UIImage::setFillAmount(float f) {
    if (std::isnan(f)) f = 0;
    fillAmount_ = std::clamp(f, 0.0f, 1.0f);
}

namespace {
// A rectangle on screen turned in its plane (a, b along its top, d below a, e opposite a)
// becomes the same rectangle unturned. A tilted one (a trapezoid in perspective) stays as it is.
void unturn(DrawVertex& a, DrawVertex& b, DrawVertex& d, DrawVertex& e) {
    const Vec2 top{b.x - a.x, b.y - a.y}, side{d.x - a.x, d.y - a.y};
    const float w = glm::length(top), h = glm::length(side);
    if (w < 1e-3f || h < 1e-3f) return;
    const Vec2 diagonal{e.x - a.x, e.y - a.y};
    if (std::abs(glm::dot(top, side)) > 1e-3f * w * h ||
        glm::length(diagonal - top - side) > 1e-3f * (w + h))
        return;
    // On a grid of 1/64 pixel: a picture that only turns then draws the very same rectangle
    // frame after frame (which the renderer can keep), not one that wobbles in the last bits.
    auto grid = [](float v) { return std::round(v * 64) / 64; };
    const float cx = grid((a.x + e.x) / 2), cy = grid((a.y + e.y) / 2);
    const float hw = grid(w / 2), hh = grid(h / 2);
    a.x = d.x = cx - hw;
    b.x = e.x = cx + hw;
    a.y = b.y = cy - hh;
    d.y = e.y = cy + hh;
}
}  // namespace

void UIImage::draw(DrawContext& ctx) const {
    Color c = clampColor(material.drawColor());
    if (c.a <= 0.002f || size.x == 0 || size.y == 0) return;
    Mat4 m = transform().localToWorld();
    auto vert = [&](float lx, float ly) {
        Vec3 w = Vec3(m * glm::vec4(lx, ly, 0, 1));
        Vec2 s = ctx.toScreen(w);
        return DrawVertex{s.x, s.y, lx / size.x + 0.5f, 0.5f - ly / size.y, c};
    };
    DrawCommand cmd;
    cmd.texture = material.mainTexture;
    cmd.blend = blend;
    float hw = size.x / 2, hh = size.y / 2;
    if (fillMethod == FillMethod::Radial && fillAmount_ < 1) {
        if (fillAmount_ <= 0) return;
        // A fan from the centre, clockwise from the top, clipped to the rectangle.
        int segments = std::max(2, int(std::ceil(64 * fillAmount_)));
        auto edge = [&](float a) {
            float dx = std::sin(a), dy = std::cos(a);
            float t = std::min(std::abs(dx) > 1e-6f ? hw / std::abs(dx) : 1e9f,
                               std::abs(dy) > 1e-6f ? hh / std::abs(dy) : 1e9f);
            return vert(dx * t, dy * t);
        };
        DrawVertex centre = vert(0, 0);
        float total = 2 * kPi * fillAmount_;
        for (int i = 0; i < segments; ++i) {
            float a0 = total * i / segments, a1 = total * (i + 1) / segments;
            cmd.vertices.push_back(centre);
            cmd.vertices.push_back(edge(a0));
            cmd.vertices.push_back(edge(a1));
        }
    } else {
        float right = hw;
        if (fillMethod == FillMethod::Horizontal) {
            if (fillAmount_ <= 0) return;
            right = -hw + size.x * fillAmount_;
        }
        DrawVertex a = vert(-hw, hh), b = vert(right, hh), d = vert(-hw, -hh), e = vert(right, -hh);
        if (round && fillMethod == FillMethod::None) unturn(a, b, d, e);
        cmd.vertices = {a, b, e, a, e, d};
    }
    ctx.list.commands.push_back(std::move(cmd));
}

bool ScreenRect::holdsScreen() const {
    return holds(0, 0, float(kLogicalWidth), float(kLogicalHeight));
}

bool UIImage::opaqueCover(const DrawContext& ctx, ScreenRect& out) const {
    const ImagePtr& picture = material.mainTexture;
    if (blend != BlendMode::Alpha || !picture || !picture->opaque) return false;
    if (fillMethod != FillMethod::None && fillAmount_ < 1) return false;
    if (clampColor(material.drawColor()).a < 1) return false;
    // Its corners as draw() places them: an unturned rectangle.
    const Mat4 m = transform().localToWorld();
    const float hw = size.x / 2, hh = size.y / 2;
    Vec2 corner[4];
    int i = 0;
    for (float ly : {hh, -hh})
        for (float lx : {-hw, hw}) corner[i++] = ctx.toScreen(Vec3(m * glm::vec4(lx, ly, 0, 1)));
    constexpr float eps = 1e-3f;
    const bool unturned = std::abs(corner[0].y - corner[1].y) < eps &&
                          std::abs(corner[2].y - corner[3].y) < eps &&
                          std::abs(corner[0].x - corner[2].x) < eps &&
                          std::abs(corner[1].x - corner[3].x) < eps;
    if (!unturned) return false;
    out = {std::min(corner[0].x, corner[1].x), std::min(corner[0].y, corner[2].y),
           std::max(corner[0].x, corner[1].x), std::max(corner[0].y, corner[2].y)};
    return out.x1 > out.x0 && out.y1 > out.y0;
}

// ---- Text --------------------------------------------------------------------------------

void Text::draw(DrawContext& ctx) const {
    Color c = clampColor(material.drawColor());
    if (text_.empty() || c.a <= 0.002f) return;
    Vec3 w = transform().position();
    Vec3 s = transform().lossyScale();
    Vec2 p = ctx.toScreen(w);
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::Text;
    cmd.text.text = text_;
    cmd.text.x = p.x;
    cmd.text.y = p.y;
    cmd.text.width = size.x * std::abs(s.x);
    cmd.text.height = size.y * std::abs(s.y);
    cmd.text.size = fontSize * std::abs(s.y);
    if (cmd.text.size < 1) return;
    float z = transform().eulerAngles().z;
    cmd.text.rotation = z > 180 ? z - 360 : z;
    cmd.text.align = align;
    cmd.text.color = c;
    ctx.list.commands.push_back(std::move(cmd));
}

// ---- MeshRenderer ------------------------------------------------------------------------

namespace {
// What `make` works out of a mesh, once per mesh, on the main thread that draws (each caller has
// a cache of its own). A mesh made again where a dead one was is worked out again.
template <class Facts, class Make>
const Facts& oncePerMesh(const MeshPtr& mesh, Make make) {
    struct Entry {
        std::weak_ptr<const Mesh> mesh;
        Facts facts;
    };
    static std::unordered_map<const Mesh*, Entry> cache;
    Entry& e = cache[mesh.get()];
    if (e.mesh.lock() != mesh) {
        e.mesh = mesh;
        e.facts = make(*mesh);
    }
    return e.facts;
}

// For each edge of each triangle (3 t + e joins corners e and e + 1), the triangle on its other
// side, found by position (meshes repeat a corner per face), or -1 at an open edge.
std::vector<int> neighboursOf(const Mesh& mesh) {
    const auto& pos = mesh.positions;
    const auto& idx = mesh.indices;
    std::unordered_map<std::uint64_t, int> welded;
    std::vector<int> canon(pos.size());
    for (std::size_t i = 0; i < pos.size(); ++i) {
        auto q = [](float v) { return std::uint64_t(std::int64_t(std::lround(v * 64)) & 0x1FFFFF); };
        std::uint64_t key = q(pos[i].x) | q(pos[i].y) << 21 | q(pos[i].z) << 42;
        canon[i] = welded.emplace(key, int(i)).first->second;
    }
    std::unordered_map<std::uint64_t, std::vector<int>> edges;  // both ends -> triangle edges
    for (std::size_t k = 0; k + 2 < idx.size(); k += 3)
        for (int c = 0; c < 3; ++c) {
            std::uint64_t a = std::uint64_t(canon[idx[k + c]]), b = std::uint64_t(canon[idx[k + (c + 1) % 3]]);
            edges[std::min(a, b) << 32 | std::max(a, b)].push_back(int(k) + c);
        }
    std::vector<int> across(idx.size(), -1);
    for (auto& [key, sides] : edges)
        if (sides.size() == 2) {
            across[std::size_t(sides[0])] = sides[1] / 3;
            across[std::size_t(sides[1])] = sides[0] / 3;
        }
    return across;
}
const std::vector<int>& neighbours(const MeshPtr& mesh) {
    return oncePerMesh<std::vector<int>>(mesh, neighboursOf);
}

// What a mesh drawn whole needs of it: the box of its corners and whether every corner is drawn
// opaque (a mesh without a colour per corner draws them white).
struct MeshFacts {
    Vec3 lo{0}, hi{0};
    bool opaque = true;
};
MeshFacts meshFactsOf(const Mesh& mesh) {
    MeshFacts facts;
    const auto& pos = mesh.positions;
    if (!pos.empty()) facts.lo = facts.hi = pos[0];
    for (const Vec3& p : pos) {
        facts.lo = glm::min(facts.lo, p);
        facts.hi = glm::max(facts.hi, p);
    }
    if (mesh.colors.size() == pos.size())
        for (const VertexColor& c : mesh.colors) facts.opaque = facts.opaque && c.a == 255;
    return facts;
}
const MeshFacts& factsOf(const MeshPtr& mesh) { return oncePerMesh<MeshFacts>(mesh, meshFactsOf); }
}  // namespace

// A mesh the backend draws whole: one command with its matrix, and where it can land. False when
// it is to be drawn as triangles after all (a see-through corner, a corner behind the camera).
bool MeshRenderer::drawWhole(DrawContext& ctx, const Mat4& m, const Color& mc) const {
    const MeshFacts& facts = factsOf(mesh);
    if (!facts.opaque) return false;  // its triangles are blended back to front
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p((corner & 1) ? facts.hi.x : facts.lo.x, (corner & 2) ? facts.hi.y : facts.lo.y,
                     (corner & 4) ? facts.hi.z : facts.lo.z);
        const Vec3 w = Vec3(m * glm::vec4(p, 1));
        if (w.z > ctx.cameraDistance - 1) return false;
        const Vec2 s = ctx.toScreen(w);
        minX = std::min(minX, s.x);
        maxX = std::max(maxX, s.x);
        minY = std::min(minY, s.y);
        maxY = std::max(maxY, s.y);
    }
    if (maxX < -50 || minX > kLogicalWidth + 50.0f || maxY < -50 || minY > kLogicalHeight + 50.0f)
        return true;
    if (ctx.hiddenByCovers(minX - 1, minY - 1, maxX + 1, maxY + 1)) return true;
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::Mesh;
    cmd.blend = blend;
    cmd.mesh = {mesh, m, mc, lit, ctx.cameraDistance, minX, minY, maxX, maxY};
    ctx.list.commands.push_back(std::move(cmd));
    return true;
}

void MeshRenderer::draw(DrawContext& ctx) const {
    if (!mesh || mesh->indices.empty()) return;
    Color mc = material.drawColor();
    if (mc.a <= 0.002f) return;
    Mat4 m = transform().localToWorld();
    // Drawn whole where the backend can: an opaque mesh painted over what is below. A see-through
    // one needs its triangles blended back to front, which the processor sorts.
    if (ctx.wholeMeshes && blend == BlendMode::Alpha && mc.a >= 1 && drawWhole(ctx, m, mc))
        return;
    const auto& pos = mesh->positions;
    thread_local std::vector<Vec3> world;
    thread_local std::vector<Vec2> screen;  // where each corner lands, made once per corner
    world.resize(pos.size());
    screen.resize(pos.size());
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (std::size_t i = 0; i < pos.size(); ++i) {
        world[i] = Vec3(m * glm::vec4(pos[i], 1));
        screen[i] = ctx.toScreen(world[i]);
        minX = std::min(minX, screen[i].x);
        maxX = std::max(maxX, screen[i].x);
        minY = std::min(minY, screen[i].y);
        maxY = std::max(maxY, screen[i].y);
    }
    // Whole mesh off screen, or under what is drawn after it: nothing to draw. A triangle's
    // outline band reaches a pixel past it, and one more keeps clear of the cover's own edge.
    constexpr float kFeather = 1.0f, kCoverMargin = kFeather + 1.0f;
    if (maxX < -50 || minX > kLogicalWidth + 50.0f || maxY < -50 || minY > kLogicalHeight + 50.0f)
        return;
    if (ctx.hiddenByCovers(minX - kCoverMargin, minY - kCoverMargin, maxX + kCoverMargin,
                           maxY + kCoverMargin))
        return;
    // Only a mesh that meets a cover looks at its triangles one by one.
    bool covered = false;
    for (std::size_t i = 0; i < ctx.coversAboveCount && !covered; ++i) {
        const ScreenRect& r = ctx.coversAbove[i];
        covered = minX - kCoverMargin < r.x1 && maxX + kCoverMargin > r.x0 &&
                  minY - kCoverMargin < r.y1 && maxY + kCoverMargin > r.y0;
    }

    const Vec3 light = glm::normalize(Vec3(MeshLight::kX, MeshLight::kY, MeshLight::kZ));
    const Vec3 camera(0, 0, ctx.cameraDistance);
    // A visible triangle and its light, found in the mesh's own order (its corners lie near
    // each other in memory); the sort then visits them in depth order.
    struct Tri {
        float depth;
        std::uint32_t first;  // its place in the index list
        float shade, specular;
        std::uint32_t outline;  // bit e: edge e (corners e, e + 1) is where the surface ends
    };
    const bool hasColors = mesh->colors.size() == pos.size();
    thread_local std::vector<Tri> tris;
    thread_local std::vector<char> front;
    tris.clear();
    const auto& idx = mesh->indices;
    front.assign(idx.size() / 3, 0);
    for (std::size_t k = 0; k + 2 < idx.size(); k += 3) {
        const Vec3& a = world[idx[k]];
        const Vec3& b = world[idx[k + 1]];
        const Vec3& c = world[idx[k + 2]];
        Vec3 n = glm::cross(b - a, c - a);
        // Whether it faces the viewer needs no lengths: about half the triangles end here.
        const Vec3 toCamera = camera - a;
        if (glm::dot(n, toCamera) <= 0) continue;
        const float len = glm::length(n);
        if (len <= 1e-9f) continue;
        // Facing the viewer but under a cover: its neighbours still meet a surface there.
        front[k / 3] = 1;
        if (covered) {
            const Vec2 &sa = screen[idx[k]], &sb = screen[idx[k + 1]], &sc = screen[idx[k + 2]];
            if (ctx.hiddenByCovers(std::min({sa.x, sb.x, sc.x}) - kCoverMargin,
                                   std::min({sa.y, sb.y, sc.y}) - kCoverMargin,
                                   std::max({sa.x, sb.x, sc.x}) + kCoverMargin,
                                   std::max({sa.y, sb.y, sc.y}) + kCoverMargin))
                continue;
        }
        n /= len;
        float shade = 1, specular = 0;
        if (lit) {
            float diffuse = std::max(0.0f, glm::dot(n, light));
            shade = MeshLight::kAmbient + (1 - MeshLight::kAmbient) * diffuse;
            Vec3 h = glm::normalize(light + glm::normalize(toCamera));
            const float towards = std::max(0.0f, glm::dot(n, h));
            if (towards > 0) {
                // towards^28, as 16 + 8 + 4
                static_assert(MeshLight::kShininess == 16 + 8 + 4);
                const float p2 = towards * towards, p4 = p2 * p2, p8 = p4 * p4;
                specular = MeshLight::kHighlight * (p8 * p8) * p8 * p4;
            }
        }
        tris.push_back({(a.z + b.z + c.z) / 3, std::uint32_t(k), shade, specular, 0});
    }
    // Back to front. Sorting small keys moves far less memory than sorting the triangles.
    thread_local std::vector<DepthKey> order, sortScratch;
    order.resize(tris.size());
    for (std::size_t i = 0; i < tris.size(); ++i)
        order[i] = {depthOrder(tris[i].depth), std::uint32_t(i)};
    sortByDepth(order, sortScratch);

    // Smooth outline: along every edge where the visible surface ends (the outline, and where
    // it folds away), a pixel-wide band fades from the edge's colour to clear, so the shape is
    // anti-aliased at any supersampling. Each band follows its triangle in the back-to-front
    // order, so nearer surfaces still cover it.
    const bool feather = blend == BlendMode::Alpha;
    std::size_t bands = 0;
    if (feather) {
        const std::vector<int>& across = neighbours(mesh);
        for (Tri& t : tris)
            for (int e = 0; e < 3; ++e) {
                const int other = across[t.first + std::size_t(e)];
                if (other < 0 || !front[std::size_t(other)]) {
                    t.outline |= 1u << e;
                    ++bands;
                }
            }
    }
    DrawCommand cmd;
    cmd.blend = blend;
    cmd.vertices.resize(tris.size() * 3 + bands * 6);
    DrawVertex* out = cmd.vertices.data();
    for (const DepthKey& key : order) {
        const Tri& t = tris[key.at];
        Vec2 at[3];
        Color colour[3];
        for (int e = 0; e < 3; ++e) {
            const std::uint32_t i = idx[t.first + std::size_t(e)];
            const Color vc = hasColors ? toColor(mesh->colors[i]) : Color::white();
            at[e] = screen[i];
            colour[e] = clampColor({vc.r * mc.r * t.shade + t.specular,
                                    vc.g * mc.g * t.shade + t.specular,
                                    vc.b * mc.b * t.shade + t.specular, vc.a * mc.a});
            *out++ = {at[e].x, at[e].y, 0, 0, colour[e]};
        }
        if (t.outline == 0) continue;
        for (int e = 0; e < 3; ++e) {
            if (!(t.outline & (1u << e))) continue;
            const Vec2 a = at[e], b = at[(e + 1) % 3], c = at[(e + 2) % 3];
            Vec2 d = b - a;
            float len = glm::length(d);
            if (len < 1e-4f) continue;
            Vec2 n(-d.y / len, d.x / len);
            if (glm::dot(n, c - a) > 0) n = -n;  // away from the triangle
            Color ca = colour[e], cb = colour[(e + 1) % 3], fa = ca, fb = cb;
            fa.a = 0;
            fb.a = 0;
            Vec2 a2 = a + n * kFeather, b2 = b + n * kFeather;
            *out++ = {a.x, a.y, 0, 0, ca};
            *out++ = {b.x, b.y, 0, 0, cb};
            *out++ = {b2.x, b2.y, 0, 0, fb};
            *out++ = {a.x, a.y, 0, 0, ca};
            *out++ = {b2.x, b2.y, 0, 0, fb};
            *out++ = {a2.x, a2.y, 0, 0, fa};
        }
    }
    // Bands of an edge too short to have a direction are not drawn.
    cmd.vertices.resize(std::size_t(out - cmd.vertices.data()));
    if (!cmd.vertices.empty()) ctx.list.commands.push_back(std::move(cmd));
}
