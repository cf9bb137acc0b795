// Solid 3D spinner bodies, the coin and simple shapes.
//
// A spinner is one closed surface, so that the engine's depth sort never has to order two
// overlapping layers: the flat front face has holes where the hub and the lobe bearings rise out
// of it, the bearings are surfaces of revolution attached at those holes, the back is the mirror
// image of the front, and a bevelled side wall joins the two along the outline.
//
// The front face is cut into cells, each star-shaped from the centre of its hole: the hub cell
// (a polygon around the centre) and one cell per lobe. Each cell is triangulated as a strip
// between its hole circle and its boundary, which keeps the triangles radial and local.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "assets/Cache.h"
#include "assets/Internal.h"
#include "platform/Log.h"

namespace assets {
namespace {

using detail::shade;
constexpr float kPi = 3.14159265f;

Vec2 dirOf(float a) { return {std::cos(a), std::sin(a)}; }
float cross2(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

struct Builder {
    Mesh mesh;
    std::uint32_t vert(Vec3 p, VertexColor c) {
        mesh.positions.push_back(p);
        mesh.colors.push_back(c);
        return std::uint32_t(mesh.positions.size() - 1);
    }
    std::uint32_t vert(Vec3 p, const Color& c) { return vert(p, toVertexColor(c)); }
    void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    }
    // Appends the mirror image of `front` in the plane z = 0 (windings flipped to stay outward).
    void mirrorOf(const Mesh& front) {
        std::uint32_t base = std::uint32_t(mesh.positions.size());
        for (std::size_t i = 0; i < front.positions.size(); ++i) {
            Vec3 p = front.positions[i];
            vert({p.x, p.y, -p.z}, front.colors[i]);
        }
        for (std::size_t i = 0; i < front.indices.size(); i += 3)
            tri(base + front.indices[i], base + front.indices[i + 2], base + front.indices[i + 1]);
    }
    void append(const Mesh& other) {
        std::uint32_t base = std::uint32_t(mesh.positions.size());
        mesh.positions.insert(mesh.positions.end(), other.positions.begin(), other.positions.end());
        mesh.colors.insert(mesh.colors.end(), other.colors.begin(), other.colors.end());
        for (std::uint32_t i : other.indices) mesh.indices.push_back(base + i);
    }
};

// Metal catches the light twice around a ring, like a turned bearing race.
Color sheen(const Color& metal, float angle, float amount) {
    float s = std::fabs(std::cos(angle - 0.7f));
    float k = 0.55f + 0.45f * s * s;
    float w = amount * std::pow(s, 8.0f) * 0.35f;
    return {std::min(1.0f, metal.r * k + w), std::min(1.0f, metal.g * k + w),
            std::min(1.0f, metal.b * k + w), metal.a};
}

// One band of a surface of revolution about `centre`: from (r0, z0) to (r1, z1), going over the
// surface toward the axis, so that triangles face outward. A band ending on the axis is a fan.
struct Band {
    float r0, z0, r1, z1;
    Color colour;
    float metal = 0;  // how much the colour varies around the ring like polished metal
};

// `angles` are the ring's directions (counter-clockwise); ring points are centre + dir * r, the
// same expression as the face's hole vertices, so the two meet exactly.
Vec2 ringPoint(Vec2 centre, Vec2 dir, float r) { return centre + dir * r; }

void revolve(Builder& b, Vec2 centre, const std::vector<float>& angles,
             const std::vector<Band>& bands) {
    std::size_t n = angles.size();
    for (const Band& band : bands) {
        std::vector<std::uint32_t> ring0, ring1;
        for (float a : angles) {
            Color c = band.metal > 0 ? sheen(band.colour, a, band.metal) : band.colour;
            Vec2 p = ringPoint(centre, dirOf(a), band.r0);
            ring0.push_back(b.vert({p.x, p.y, band.z0}, c));
        }
        if (band.r1 <= 0) {
            Color c = band.metal > 0 ? sheen(band.colour, 0.7f, band.metal * 0.5f) : band.colour;
            std::uint32_t apex = b.vert({centre.x, centre.y, band.z1}, c);
            for (std::size_t k = 0; k < n; ++k) b.tri(ring0[k], ring0[(k + 1) % n], apex);
            continue;
        }
        for (float a : angles) {
            Color c = band.metal > 0 ? sheen(band.colour, a, band.metal) : band.colour;
            Vec2 p = ringPoint(centre, dirOf(a), band.r1);
            ring1.push_back(b.vert({p.x, p.y, band.z1}, c));
        }
        for (std::size_t k = 0; k < n; ++k) {
            std::size_t k1 = (k + 1) % n;
            b.tri(ring0[k], ring0[k1], ring1[k1]);
            b.tri(ring0[k], ring1[k1], ring1[k]);
        }
    }
}

std::vector<float> evenAngles(int count, float phase = 0) {
    std::vector<float> a;
    for (int k = 0; k < count; ++k) a.push_back(phase + 2 * kPi * float(k) / float(count));
    return a;
}

// ---- The flat front face, cut into star-shaped cells ------------------------------------------

struct Face {
    std::vector<Vec2> pool;
    std::vector<std::array<std::uint32_t, 3>> tris;
    int bad = 0;        // cells that could not be triangulated: the layout does not fit
    int fallbacks = 0;  // cells that needed ear clipping
    bool allowEarClipping = false;

    std::uint32_t add(Vec2 p) {
        pool.push_back(p);
        return std::uint32_t(pool.size() - 1);
    }
    // Interior points of the segment a-b at about `spacing`, with both ends.
    std::vector<std::uint32_t> segment(std::uint32_t a, std::uint32_t b, float spacing) {
        Vec2 pa = pool[a], pb = pool[b];
        int steps = std::max(1, int(std::ceil(glm::length(pb - pa) / spacing)));
        std::vector<std::uint32_t> out{a};
        for (int i = 1; i < steps; ++i) out.push_back(add(pa + (pb - pa) * (float(i) / steps)));
        out.push_back(b);
        return out;
    }

    // Triangulates the ring between a hole loop and a cell's boundary loop (both counter-
    // clockwise): as a radial strip when the boundary is star-shaped as seen from the hole, else
    // by ear clipping.
    void ring(const std::vector<std::uint32_t>& inner, const std::vector<std::uint32_t>& outer,
              Vec2 centre) {
        std::vector<std::array<std::uint32_t, 3>> strip;
        if (zipper(inner, outer, centre, strip)) {
            tris.insert(tris.end(), strip.begin(), strip.end());
            return;
        }
        ++fallbacks;
        std::vector<std::array<std::uint32_t, 3>> ears;
        if (allowEarClipping && earClip(inner, outer, ears)) {
            tris.insert(tris.end(), ears.begin(), ears.end());
            return;
        }
        ++bad;
        tris.insert(tris.end(), strip.begin(), strip.end());
    }

    bool ccw(std::uint32_t a, std::uint32_t b, std::uint32_t c) const {
        return cross2(pool[b] - pool[a], pool[c] - pool[a]) > 1e-5f;
    }

    // Walks both loops in angle order around `centre`, joining them with triangles.
    bool zipper(const std::vector<std::uint32_t>& inner, const std::vector<std::uint32_t>& outer,
                Vec2 centre, std::vector<std::array<std::uint32_t, 3>>& out) {
        bool ok = true;
        auto ordered = [&](const std::vector<std::uint32_t>& loop, std::vector<std::uint32_t>& ids,
                           std::vector<float>& ang) {
            std::size_t n = loop.size(), start = 0;
            std::vector<float> raw(n);
            for (std::size_t i = 0; i < n; ++i) {
                Vec2 d = pool[loop[i]] - centre;
                raw[i] = std::atan2(d.y, d.x);
                if (raw[i] < raw[start]) start = i;
            }
            for (std::size_t i = 0; i <= n; ++i) {
                std::size_t j = (start + i) % n;
                float a = raw[j];
                if (i > 0) {
                    while (a < ang.back() - 1e-4f) a += 2 * kPi;
                    if (i == n) a = ang.front() + 2 * kPi;
                }
                ids.push_back(loop[j]);
                ang.push_back(a);
            }
            if (ang[n - 1] > ang[0] + 2 * kPi + 1e-3f) ok = false;  // not star-shaped
        };
        std::vector<std::uint32_t> in, ou;
        std::vector<float> ai, ao;
        ordered(inner, in, ai);
        ordered(outer, ou, ao);
        std::size_t i = 0, j = 0, ni = inner.size(), no = outer.size();
        while (i < ni || j < no) {
            // Advance the loop whose next vertex comes first in angle, unless that triangle
            // would fold over (a boundary stretch running nearly radially) and the other would
            // not.
            bool advanceInner = j == no || (i < ni && ai[i + 1] <= ao[j + 1]);
            if (i < ni && j < no) {
                bool innerOk = ccw(in[i], ou[j], in[i + 1]);
                bool outerOk = ccw(in[i], ou[j], ou[j + 1]);
                if (advanceInner && !innerOk && outerOk) advanceInner = false;
                if (!advanceInner && !outerOk && innerOk) advanceInner = true;
            }
            std::array<std::uint32_t, 3> t = advanceInner ? std::array{in[i], ou[j], in[i + 1]}
                                                          : std::array{in[i], ou[j], ou[j + 1]};
            (advanceInner ? i : j) += 1;
            if (!ccw(t[0], t[1], t[2])) ok = false;
            out.push_back(t);
        }
        return ok;
    }

    bool segmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) const {
        float d1 = cross2(b - a, c - a), d2 = cross2(b - a, d - a);
        float d3 = cross2(d - c, a - c), d4 = cross2(d - c, b - c);
        return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) &&
               ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
    }

    // Ear clipping of the boundary with the hole joined to it by a bridge.
    bool earClip(const std::vector<std::uint32_t>& hole, const std::vector<std::uint32_t>& outer,
                 std::vector<std::array<std::uint32_t, 3>>& out) {
        std::size_t nh = hole.size(), no = outer.size();
        auto clear = [&](Vec2 a, Vec2 b) {
            for (const auto* loop : {&hole, &outer}) {
                for (std::size_t k = 0; k < loop->size(); ++k) {
                    Vec2 c = pool[(*loop)[k]], d = pool[(*loop)[(k + 1) % loop->size()]];
                    if (segmentsCross(a, b, c, d)) return false;
                }
            }
            return true;
        };
        // The shortest bridge from a hole vertex to a boundary vertex that crosses nothing.
        std::vector<std::tuple<float, std::size_t, std::size_t>> pairs;
        for (std::size_t h = 0; h < nh; ++h)
            for (std::size_t o = 0; o < no; ++o)
                pairs.emplace_back(glm::length(pool[hole[h]] - pool[outer[o]]), h, o);
        std::sort(pairs.begin(), pairs.end());
        std::size_t bh = nh, bo = no;
        for (const auto& [len, h, o] : pairs) {
            if (clear(pool[hole[h]], pool[outer[o]])) {
                bh = h, bo = o;
                break;
            }
        }
        if (bh == nh) return false;
        std::vector<std::uint32_t> poly;
        for (std::size_t k = 0; k <= no; ++k) poly.push_back(outer[(bo + k) % no]);
        for (std::size_t k = 0; k <= nh; ++k) poly.push_back(hole[(bh + nh - k) % nh]);
        while (poly.size() > 3) {
            bool clipped = false;
            std::size_t m = poly.size();
            for (std::size_t k = 0; k < m && !clipped; ++k) {
                std::uint32_t a = poly[(k + m - 1) % m], b = poly[k], c = poly[(k + 1) % m];
                if (!ccw(a, b, c)) continue;
                bool empty = true;
                for (std::uint32_t q : poly) {
                    Vec2 p = pool[q];
                    if (p == pool[a] || p == pool[b] || p == pool[c]) continue;
                    if (cross2(pool[b] - pool[a], p - pool[a]) >= 0 &&
                        cross2(pool[c] - pool[b], p - pool[b]) >= 0 &&
                        cross2(pool[a] - pool[c], p - pool[c]) >= 0) {
                        empty = false;
                        break;
                    }
                }
                if (!empty) continue;
                out.push_back({a, b, c});
                poly.erase(poly.begin() + std::ptrdiff_t(k));
                clipped = true;
            }
            if (!clipped) return false;
        }
        if (!ccw(poly[0], poly[1], poly[2])) return false;
        out.push_back({poly[0], poly[1], poly[2]});
        return true;
    }
};

// Where the ray o + t*dir (t > 0) first crosses the closed polyline; the index of the nearer
// vertex of the crossed edge, and t. Returns t < 0 when it never does.
std::pair<int, float> firstCrossing(const std::vector<Vec2>& poly, Vec2 o, Vec2 dir) {
    int best = -1;
    float bestT = -1;
    int m = int(poly.size());
    for (int k = 0; k < m; ++k) {
        Vec2 a = poly[k], b = poly[(k + 1) % m], e = b - a;
        float den = cross2(dir, e);
        if (std::fabs(den) < 1e-9f) continue;
        float t = cross2(a - o, e) / den;
        float s = cross2(a - o, dir) / den;
        if (t <= 0 || s < 0 || s > 1) continue;
        if (best < 0 || t < bestT) {
            bestT = t;
            best = s < 0.5f ? k : (k + 1) % m;
        }
    }
    return {best, bestT};
}

// How finely a spinner is cut: the game's own spinner fills much of the screen, the shop's
// previews are a third of its size, where half the points look the same.
struct Detail {
    float maxEdge;    // longest edge along the outline
    float spacing;    // between points on the face's inner cuts
    int hubSegments;  // around the hub's bearing
    int lobeDivisor;  // fewer points around the lobes' bearings
};
constexpr Detail kFull{12.0f, 13.0f, 24, 1};
constexpr Detail kPreview{24.0f, 26.0f, 12, 2};

// The outline used for building: the traced one filled in where its points are far apart, the
// face's edge (moved inward by the bevel) and the outward normals.
struct BuildOutline {
    std::vector<Vec2> outer, face, normals;
    std::vector<int> axis, waist;  // index on lobe i's axis / on the ray between lobes i and i+1
};

BuildOutline buildOutline(const SpinnerDesign& s, const detail::SpinnerLayout& layout,
                          const Detail& level) {
    const int n = s.lobes, M0 = int(layout.outline.size());
    const detail::SpinnerShape shape(s, layout.lobeDistance);
    const float maxEdge = level.maxEdge;
    BuildOutline o;
    std::vector<Vec2>& P = o.outer;
    // The traced outline has even angles from the centre, so its points are far apart where it
    // runs nearly along a ray. New points come from rays at angles in between, so they lie on
    // the outline and rounded tips stay round (a chord across a tip would fold the bevel over);
    // a stretch that stays long even so runs along a ray and is filled in along the line.
    auto refine = [&](auto&& self, float ta, Vec2 a, float tb, Vec2 b, int depth) -> void {
        float len = glm::length(b - a);
        if (len <= maxEdge) return;
        if (depth == 0) {
            int pieces = int(std::ceil(len / maxEdge));
            for (int j = 1; j < pieces; ++j) P.push_back(a + (b - a) * (float(j) / pieces));
            return;
        }
        float tm = 0.5f * (ta + tb);
        Vec2 m = shape.castRay(tm);
        self(self, ta, a, tm, m, depth - 1);
        P.push_back(m);
        self(self, tm, m, tb, b, depth - 1);
    };
    std::vector<int> newIndex(M0);
    for (int k = 0; k < M0; ++k) {
        float ta = kPi / 2 + 2 * kPi * float(k) / float(M0), tb = ta + 2 * kPi / float(M0);
        newIndex[k] = int(P.size());
        P.push_back(layout.outline[k]);
        refine(refine, ta, layout.outline[k], tb, layout.outline[(k + 1) % M0], 4);
    }
    for (int i = 0; i < n; ++i) {
        o.axis.push_back(newIndex[i * M0 / n]);
        o.waist.push_back(newIndex[(i * M0 / n + M0 / (2 * n)) % M0]);
    }
    const int M = int(P.size());
    o.normals.resize(M);
    o.face.resize(M);
    for (int k = 0; k < M; ++k) {
        // On the true outline the shape's gradient is the exact normal, which keeps the inset of
        // a round tip round; elsewhere (along an overhang's chord) the polyline's own normal.
        Vec2 t = P[(k + 1) % M] - P[(k + M - 1) % M];
        Vec2 nrm = glm::normalize(Vec2{t.y, -t.x});
        Vec2 p = P[k];
        if (std::fabs(shape(p.x, p.y)) < 0.3f) {
            Vec2 g{shape(p.x + 0.5f, p.y) - shape(p.x - 0.5f, p.y),
                   shape(p.x, p.y + 0.5f) - shape(p.x, p.y - 0.5f)};
            float len = glm::length(g);
            if (len > 1e-6f && glm::dot(g, nrm) > 0.5f * len) nrm = g / len;
        }
        o.normals[k] = nrm;
        o.face[k] = P[k] - nrm * s.bevel;
    }
    return o;
}

// The front face cut into cells, with the directions of the hole rings.
struct CutFace {
    Face face;
    std::vector<float> hubAngles;
    std::vector<std::vector<float>> lobeAngles;
};

// The hub cell is the regular polygon whose sides lie `x0` from the centre, between the hub hole
// and the lobe holes; each side is cut short where it leaves the face. Where two sides meet
// inside the face, the neighbouring lobe cells share a spoke out to the outline.
CutFace cutFace(const SpinnerDesign& s, const detail::SpinnerLayout& layout, const BuildOutline& o,
                const Detail& level, float x0, bool final) {
    const int n = s.lobes;
    const std::vector<Vec2>& Q = o.face;
    const int M = int(Q.size());
    const float rH = s.hubRadius, rL = s.weightRadius;
    const float half = kPi / float(n), spacing = level.spacing;
    CutFace cut;
    Face& face = cut.face;
    face.allowEarClipping = final;
    for (const Vec2& q : Q) face.add(q);  // pool indices 0..M-1 are the outline
    auto fwd = [&](int from, int to) {    // outline indices from..to, counter-clockwise
        std::vector<std::uint32_t> out;
        for (int k = from;; k = (k + 1) % M) {
            out.push_back(std::uint32_t(k));
            if (k == to) break;
        }
        return out;
    };
    auto append = [](std::vector<std::uint32_t>& loop, const std::vector<std::uint32_t>& part) {
        for (std::uint32_t v : part)
            if (loop.empty() || loop.back() != v) loop.push_back(v);
    };
    auto reversed = [](const std::vector<std::uint32_t>& v) {
        return std::vector<std::uint32_t>(v.rbegin(), v.rend());
    };

    std::vector<Vec2> u(n), v(n);
    for (int i = 0; i < n; ++i) {
        float th = kPi / 2 + 2 * kPi * float(i) / float(n);
        u[i] = dirOf(th);
        v[i] = dirOf(th + kPi / 2);
    }
    std::vector<bool> meet(n, false);  // sides i and i+1 meet inside the face
    std::vector<std::pair<int, float>> exitLo(n), exitHi(n);
    for (int i = 0; i < n; ++i) {
        exitLo[i] = firstCrossing(Q, u[i] * x0, -v[i]);
        exitHi[i] = firstCrossing(Q, u[i] * x0, v[i]);
    }
    const float tCorner = n >= 3 ? x0 * std::tan(half) : 1e9f;
    const float rCorner = n >= 3 ? x0 / std::cos(half) : 1e9f;
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        meet[i] = n >= 3 && rCorner < glm::length(Q[o.waist[i]]) - 10.0f &&
                  (exitHi[i].second < 0 || exitHi[i].second > tCorner) &&
                  (exitLo[j].second < 0 || exitLo[j].second > tCorner);
        if (meet[i] || exitHi[i].first < 0 || exitLo[j].first < 0) continue;
        // Sides that leave the face on either side of a waist must not cross over it.
        auto offset = [&](int k, int lobe) { return ((k - o.axis[lobe]) % M + M) % M; };
        if (offset(exitHi[i].first, i) > offset(o.waist[i], i)) exitHi[i].first = o.waist[i];
        if (offset(exitLo[j].first, j) < offset(o.waist[i], j)) exitLo[j].first = o.waist[i];
    }
    std::vector<std::uint32_t> corner(n);
    std::vector<std::vector<std::uint32_t>> spoke(n);  // corner i out to the outline
    for (int i = 0; i < n; ++i) {
        if (!meet[i]) continue;
        corner[i] = face.add(dirOf(kPi / 2 + 2 * kPi * float(i) / float(n) + half) * rCorner);
        spoke[i] = face.segment(corner[i], std::uint32_t(o.waist[i]), spacing);
    }
    std::vector<std::vector<std::uint32_t>> side(n);  // side i, clockwise end first
    for (int i = 0; i < n; ++i) {
        int prev = (i + n - 1) % n;
        if ((!meet[prev] && exitLo[i].first < 0) || (!meet[i] && exitHi[i].first < 0)) {
            ++face.bad;
            return cut;
        }
        std::uint32_t lo = meet[prev] ? corner[prev] : std::uint32_t(exitLo[i].first);
        std::uint32_t hi = meet[i] ? corner[i] : std::uint32_t(exitHi[i].first);
        side[i] = face.segment(lo, hi, spacing);
    }

    std::vector<std::uint32_t> hubLoop;
    for (int i = 0; i < n; ++i) {
        append(hubLoop, side[i]);
        if (!meet[i]) append(hubLoop, fwd(exitHi[i].first, exitLo[(i + 1) % n].first));
    }
    if (hubLoop.size() > 1 && hubLoop.front() == hubLoop.back()) hubLoop.pop_back();
    cut.hubAngles = evenAngles(level.hubSegments, kPi / 2);
    std::vector<std::uint32_t> hubHole;
    for (float a : cut.hubAngles) hubHole.push_back(face.add(ringPoint({0, 0}, dirOf(a), rH)));
    face.ring(hubHole, hubLoop, {0, 0});

    const int lobeSegments = (n >= 5 ? 12 : (n == 4 ? 16 : 18)) / level.lobeDivisor;
    cut.lobeAngles.resize(n);
    for (int i = 0; i < n; ++i) {
        int prev = (i + n - 1) % n;
        std::vector<std::uint32_t> loop;
        append(loop, reversed(side[i]));
        int from = meet[prev] ? o.waist[prev] : exitLo[i].first;
        if (meet[prev]) append(loop, spoke[prev]);
        if (meet[i]) {
            append(loop, fwd(from, o.waist[i]));
            append(loop, reversed(spoke[i]));
        } else {
            append(loop, fwd(from, exitHi[i].first));
        }
        if (loop.size() > 1 && loop.front() == loop.back()) loop.pop_back();
        Vec2 c = layout.centres[i];
        cut.lobeAngles[i] = evenAngles(lobeSegments, kPi / 2 + 2 * kPi * float(i) / float(n));
        std::vector<std::uint32_t> hole;
        for (float a : cut.lobeAngles[i]) hole.push_back(face.add(ringPoint(c, dirOf(a), rL)));
        face.ring(hole, loop, c);
    }
    return cut;
}

// The sides' distance from the centre: halfway between the hub and the lobe holes suits most
// shapes; lobes on narrow necks need the sides further out, crowded ones further in. Takes the
// first that gives radial strips everywhere, else the one that needs the fewest ear-clipped
// cells.
CutFace bestCut(const SpinnerDesign& s, const detail::SpinnerLayout& layout,
                const BuildOutline& o, const Detail& level) {
    const float rH = s.hubRadius, rL = s.weightRadius, d = layout.lobeDistance;
    const float lowest = rH + 5.0f, highest = d - rL - 5.0f, mid = 0.5f * (rH + d - rL);
    float best = mid;
    int fewest = 1 << 30;
    for (int step = 0; step < 24 && fewest > 0; ++step) {
        float x0 = mid + 3.0f * float((step + 1) / 2) * (step % 2 ? 1.0f : -1.0f);
        if (x0 < lowest || x0 > highest) continue;
        CutFace trial = cutFace(s, layout, o, level, x0, false);
        int score = trial.face.bad ? (1 << 20) : trial.face.fallbacks;
        if (score == 0) return trial;
        if (score < fewest) fewest = score, best = x0;
    }
    CutFace cut = cutFace(s, layout, o, level, best, true);
    if (cut.face.bad) Log::warning(std::string("assets: spinner \"") + s.name + "\" does not fit");
    return cut;
}

Mesh buildSpinner(const SpinnerDesign& s, const detail::SpinnerLayout& layout,
                  const Detail& level) {
    const BuildOutline o = buildOutline(s, layout, level);
    const CutFace cut = bestCut(s, layout, o, level);
    const float T = s.thickness * 0.5f, bev = s.bevel, R = s.radius;
    const float rH = s.hubRadius, rL = s.weightRadius;

    // Front half: the face (fading to the accent colour toward the tips), hub and lobe bearings.
    Builder front;
    auto faceColour = [&](Vec2 p) {
        float w = s.tipMix * std::clamp((glm::length(p) - 0.42f * R) / (0.55f * R), 0.0f, 1.0f);
        return lerp(s.body, s.accent, w * w * (3 - 2 * w));
    };
    std::vector<std::uint32_t> faceVerts;
    for (const Vec2& p : cut.face.pool)
        faceVerts.push_back(front.vert({p.x, p.y, T}, faceColour(p)));
    for (const auto& t : cut.face.tris)
        front.tri(faceVerts[t[0]], faceVerts[t[1]], faceVerts[t[2]]);

    const Color metal = s.metal;
    const float h = 7, g = 3, cap = 5;  // hub: race height, groove depth, cap height
    revolve(front, {0, 0}, cut.hubAngles,
            {{rH, T, rH, T + h, shade(metal, 0.8f), 1},
             {rH, T + h, 0.82f * rH, T + h, metal, 1},
             {0.82f * rH, T + h, 0.7f * rH, T + h - g, shade(metal, 0.3f), 0.4f},
             {0.7f * rH, T + h - g, 0.56f * rH, T + h, shade(metal, 0.75f), 1},
             {0.56f * rH, T + h, 0.5f * rH, T + h + cap, shade(s.accent, 0.8f)},
             {0.5f * rH, T + h + cap, 0, T + h + cap + 3, s.accent}});
    const float hl = 4.5f, gl = 2.5f;  // lobe: race height, insert depth
    const bool ring = s.lobeShape == LobeShape::Ring;
    const Color insert = ring ? s.accent : shade(metal, 0.85f);
    for (int i = 0; i < s.lobes; ++i) {
        revolve(front, layout.centres[i], cut.lobeAngles[i],
                {{rL, T, rL, T + hl, shade(metal, 0.8f), 1},
                 {rL, T + hl, 0.8f * rL, T + hl, metal, 1},
                 {0.8f * rL, T + hl, 0.72f * rL, T + hl - gl, shade(metal, 0.4f), 0.5f},
                 {0.72f * rL, T + hl - gl, 0, T + hl - gl + 1.5f, insert, ring ? 0.0f : 0.8f}});
    }

    Builder all;
    all.append(front.mesh);
    all.mirrorOf(front.mesh);

    // Side wall with chamfers, from the back face's edge up to the front face's edge; the edge
    // rows reuse the face's own outline points exactly.
    const int M = int(o.face.size());
    const std::array<std::pair<float, float>, 4> profile = {
        {{0, -T}, {bev, -(T - bev)}, {bev, T - bev}, {0, T}}};  // (outward offset, z)
    const Color rim = s.accentRim ? s.accent : shade(s.body, 0.92f);
    std::vector<std::vector<std::uint32_t>> rows(profile.size());
    for (std::size_t r = 0; r < profile.size(); ++r) {
        Color c = (r == 1 || r == 2) ? shade(rim, 0.85f) : rim;
        for (int k = 0; k < M; ++k) {
            Vec2 p =
                profile[r].first == 0 ? o.face[k] : o.face[k] + o.normals[k] * profile[r].first;
            rows[r].push_back(all.vert({p.x, p.y, profile[r].second}, c));
        }
    }
    for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
        for (int k = 0; k < M; ++k) {
            int k1 = (k + 1) % M;
            all.tri(rows[r][k], rows[r][k1], rows[r + 1][k1]);
            all.tri(rows[r][k], rows[r + 1][k1], rows[r + 1][k]);
        }
    }
    return std::move(all.mesh);
}

MeshPtr generateMesh(int slot, const Detail& level, const char* name) {
    slot = detail::clampSlot(slot);
    auto mesh = std::make_shared<Mesh>(
        buildSpinner(spinnerDesign(slot), detail::spinnerLayout(slot), level));
    mesh->name = name + std::to_string(slot);
    // Grown a vertex at a time, the arrays hold up to twice what they use; thirty of them stay
    // for the whole run.
    mesh->positions.shrink_to_fit();
    mesh->colors.shrink_to_fit();
    mesh->indices.shrink_to_fit();
    return mesh;
}

}  // namespace

MeshPtr generateSpinnerMesh(int slot) { return generateMesh(slot, kFull, "spinner"); }

MeshPtr spinnerMesh(int slot) {
    static detail::SharedCache<MeshPtr> cache;
    slot = detail::clampSlot(slot);
    return cache.get(std::to_string(slot), [&] { return generateSpinnerMesh(slot); });
}

MeshPtr generateSpinnerPreviewMesh(int slot) { return generateMesh(slot, kPreview, "preview"); }

MeshPtr spinnerPreviewMesh(int slot) {
    static detail::SharedCache<MeshPtr> cache;
    slot = detail::clampSlot(slot);
    return cache.get(std::to_string(slot), [&] { return generateSpinnerPreviewMesh(slot); });
}

MeshPtr discMesh(float radius, float thickness, Color color, int segments) {
    Builder b;
    segments = std::max(segments, 3);
    float T = thickness * 0.5f;
    std::vector<float> angles = evenAngles(segments);
    revolve(b, {0, 0}, angles,
            {{radius, -T, radius, T, shade(color, 0.85f)}, {radius, T, 0, T, color}});
    Builder back;
    revolve(back, {0, 0}, angles, {{radius, T, 0, T, color}});
    b.mirrorOf(back.mesh);
    b.mesh.name = "disc";
    return std::make_shared<Mesh>(std::move(b.mesh));
}

MeshPtr boxMesh(Vec3 size, Color color) {
    Builder b;
    Vec3 h = size * 0.5f;
    // Each face: an outward normal axis and two in-plane axes ordered so the corners run
    // counter-clockwise seen from outside.
    const std::array<std::array<Vec3, 3>, 6> faces = {{
        {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}},
        {Vec3{-1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0}},
        {Vec3{0, 1, 0}, Vec3{0, 0, 1}, Vec3{1, 0, 0}},
        {Vec3{0, -1, 0}, Vec3{1, 0, 0}, Vec3{0, 0, 1}},
        {Vec3{0, 0, 1}, Vec3{1, 0, 0}, Vec3{0, 1, 0}},
        {Vec3{0, 0, -1}, Vec3{0, 1, 0}, Vec3{1, 0, 0}},
    }};
    for (const auto& f : faces) {
        Vec3 n = f[0], a = f[1], c = f[2];
        std::uint32_t v[4];
        const float sa[4] = {-1, 1, 1, -1}, sc[4] = {-1, -1, 1, 1};
        for (int i = 0; i < 4; ++i) v[i] = b.vert((n + a * sa[i] + c * sc[i]) * h, color);
        b.tri(v[0], v[1], v[2]);
        b.tri(v[0], v[2], v[3]);
    }
    b.mesh.name = "box";
    return std::make_shared<Mesh>(std::move(b.mesh));
}

MeshPtr makeCoinMesh();

MeshPtr coinMesh() {
    static const MeshPtr cached = makeCoinMesh();
    return cached;
}

MeshPtr makeCoinMesh() {
    const Color gold{1.0f, 0.78f, 0.25f}, deep{0.82f, 0.55f, 0.12f}, pale{1.0f, 0.9f, 0.55f};
    const float R = 40, T = 4;
    std::vector<float> angles = evenAngles(36);
    Builder front;
    revolve(front, {0, 0}, angles,
            {{R, 0, R, T, shade(deep, 0.9f), 0.6f},
             {R, T, 0.86f * R, T, gold, 1},
             {0.86f * R, T, 0.8f * R, T - 1.5f, deep, 0.5f},
             {0.8f * R, T - 1.5f, 0.52f * R, T - 1.5f, gold, 0.6f},
             {0.52f * R, T - 1.5f, 0.48f * R, T, pale, 1},
             {0.48f * R, T, 0, T + 0.5f, pale, 1}});
    Builder b;
    b.append(front.mesh);
    b.mirrorOf(front.mesh);
    b.mesh.name = "coin";
    return std::make_shared<Mesh>(std::move(b.mesh));
}

}  // namespace assets
